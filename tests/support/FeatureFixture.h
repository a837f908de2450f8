#pragma once

#include "Modules/Features.h"
#include "Platform/DemoCaptureDevices.h"

#include "TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <optional>

namespace corvel::test {

// Every feature state of the app in a temporary support folder, with
// demonstration capture devices, and short names for the states tests set
// most. A test fixture derives from it first, so the states outlive the
// model and views the fixture makes of them.
class FeatureFixture {
protected:
    // The account's launch-time restore (a read of the empty vault) is over
    // before a test begins, so it changes nothing under the test.
    // `shieldDemo`: the blocking demonstration's word, as "--shield-demo" gives it.
    // `voiceDelays`: the assistant's waits, made before the fixture and gone after it; none: Qt timers.
    explicit FeatureFixture(std::optional<QString> shieldDemo = std::nullopt, Delays* voiceDelays = nullptr)
        : features(environment(std::move(shieldDemo), voiceDelays))
    {
        const QDeadlineTimer deadline(5000);
        while (account.restoring() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }

    TempDir dir;
    // Claude Code's settings file, which the palette reads: none, in the test's folder.
    ScopedEnv claudeSettings{"CORVEL_CLAUDE_SETTINGS", (dir.path() / "claude-settings.json").string()};
    DemoCaptureDevices devices;
    Features features;
    MediaState& media = features.media();
    SystemState& system = features.system();
    AgentsState& agents = features.agents();
    TimerState& timer = features.timer();
    CommandState& command = features.command();
    AccountState& account = features.account();

private:
    Features::Environment environment(std::optional<QString> shieldDemo, Delays* voiceDelays)
    {
        Features::Environment environment{devices, dir.path()};
        environment.shieldDemo = std::move(shieldDemo);
        environment.voiceDelays = voiceDelays;
        return environment;
    }
};

} // namespace corvel::test
