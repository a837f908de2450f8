// Do Not Disturb through the desktop's switch: checking, turning on and off
// with ownership, leaving the user's own Do Not Disturb alone, failures with
// their sentences, and the set-up's wait.
#include "Modules/Shield/FocusModeHelper.h"

#include "ShieldFakes.h"

#include <QCoroTask>
#include <QCoroTimer>

#include <gtest/gtest.h>

namespace {

using corvel::test::FakeDnd;
using Kind = DndSwitch::Kind;
using State = FocusModeHelper::State;

// A pause that returns at once and counts.
struct Pauses {
    // The pause counts its calls and returns at once, so set-up's waiting loop runs without real
    // time passing.
    int count = 0;
    FocusModeHelper::Pause pause()
    {
        return [this](double) -> QCoro::Task<> {
            ++count;
            co_return;
        };
    }
};

} // namespace

TEST(FocusModeHelper, ChecksWhetherTheDesktopHasASwitch)
{
    FakeDnd dnd;
    FocusModeHelper helper(dnd);
    // Before any refresh the state is off, whatever switch the desktop has.
    EXPECT_EQ(helper.state(), State::off);
    QCoro::waitFor(helper.refresh());
    EXPECT_EQ(helper.state(), State::ready);
    dnd.kind = Kind::none;
    // When the switch kind is none, a refresh reports missing instead of ready.
    QCoro::waitFor(helper.refresh());
    EXPECT_EQ(helper.state(), State::missing);
}

TEST(FocusModeHelper, TurnsOnAndOffWhatItOwns)
{
    FakeDnd dnd;
    FocusModeHelper helper(dnd);
    std::vector<bool> changes;
    helper.onOwnedChange = [&](bool owned) { changes.push_back(owned); };

    QCoro::waitFor(helper.engage());
    EXPECT_TRUE(helper.owned);
    EXPECT_EQ(helper.state(), State::ready);
    // A second engage while the switch is already owned sends on again but does not repeat the
    // ownership notice.
    QCoro::waitFor(helper.engage());
    EXPECT_EQ(dnd.calls, (QStringList{QStringLiteral("on"), QStringLiteral("on")})) << "turned on again";
    EXPECT_EQ(changes, std::vector<bool>{true}) << "but told once";

    QCoro::waitFor(helper.release());
    EXPECT_FALSE(helper.owned);
    EXPECT_FALSE(dnd.on);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));

    dnd.calls.clear();
    // Release turns off only a Do Not Disturb the helper owns, so after the first release a second
    // one sends nothing.
    QCoro::waitFor(helper.release());
    EXPECT_TRUE(dnd.calls.isEmpty()) << "nothing of ours to turn off";
}

TEST(FocusModeHelper, TheUsersOwnDoNotDisturbStaysTheirs)
{
    FakeDnd dnd;
    dnd.on = true;
    FocusModeHelper helper(dnd);
    // A Do Not Disturb that was already on is never taken as owned. Engage sends nothing, and the
    // later release keeps it on.
    QCoro::waitFor(helper.engage());
    EXPECT_FALSE(helper.owned);
    EXPECT_TRUE(dnd.calls.isEmpty());
    QCoro::waitFor(helper.release());
    EXPECT_TRUE(dnd.on) << "never turned off";
}

TEST(FocusModeHelper, FailuresSayWhatHappened)
{
    FakeDnd dnd;
    FocusModeHelper helper(dnd);
    // A nonzero code from turning on sets failed and a message that names the code. Ownership is
    // not taken.
    dnd.onCode = 4;
    QCoro::waitFor(helper.engage());
    EXPECT_EQ(helper.state(), State::failed);
    EXPECT_EQ(helper.message(),
              QStringLiteral("Do Not Disturb did not turn on (code 4). Only Quelby alerts are paused."));
    EXPECT_FALSE(helper.owned);

    dnd.onCode = 0;
    QCoro::waitFor(helper.engage());
    // After a failed turn-off the message names the code, and ownership is kept.
    dnd.offCode = 1;
    QCoro::waitFor(helper.release());
    EXPECT_EQ(helper.message(), QStringLiteral("Do Not Disturb did not turn off (code 1). Turn Do Not Disturb off "
                                               "in your notification settings."));
    EXPECT_TRUE(helper.owned) << "kept, so a later release tries again";

    dnd.kind = Kind::none;
    dnd.calls.clear();
    // With no switch, engage reports missing without calling the switch.
    FocusModeHelper none(dnd);
    QCoro::waitFor(none.engage());
    EXPECT_EQ(none.state(), State::missing);
    EXPECT_TRUE(dnd.calls.isEmpty()) << "nothing runs without a switch";

    // turnedOff resets both the state and the manual-instructions flag.
    none.setShowManual(true);
    none.turnedOff();
    EXPECT_EQ(none.state(), State::off);
    EXPECT_FALSE(none.showManual());
}

TEST(FocusModeHelper, SetUpOpensTheSettingsAndWaitsForASwitch)
{
    Pauses pauses;
    FakeDnd dnd;
    dnd.kind = Kind::none;
    // The pause and the {2, 6} pair shape the set-up wait. With this pair the wait pauses four
    // times, then ends as missing with manual instructions shown, after opening settings once.
    FocusModeHelper helper(dnd, pauses.pause(), {2, 6});

    // The wait runs out: checks at 0, 2, 4 and 6 seconds.
    QCoro::waitFor(helper.setUp());
    EXPECT_EQ(helper.state(), State::missing);
    EXPECT_TRUE(helper.showManual());
    EXPECT_EQ(pauses.count, 4);
    EXPECT_EQ(dnd.calls, QStringList{QStringLiteral("settings")});

    // A switch appears while it waits.
    pauses.count = 0;
    // Each pause here makes a switch appear. The check after the first pause finds it, so set-up
    // ends ready without manual instructions.
    FocusModeHelper waiting(dnd, [&](double) -> QCoro::Task<> {
        dnd.kind = Kind::xfce;
        co_return;
    });
    QCoro::waitFor(waiting.setUp());
    EXPECT_EQ(waiting.state(), State::ready);
    EXPECT_FALSE(waiting.showManual());

    // No settings to open.
    dnd.kind = Kind::none;
    // When the settings cannot be opened, set-up fails at once and never pauses.
    dnd.settingsOpen = false;
    FocusModeHelper nowhere(dnd, pauses.pause());
    QCoro::waitFor(nowhere.setUp());
    EXPECT_EQ(nowhere.state(), State::failed);
    EXPECT_EQ(nowhere.message(), QStringLiteral("There are no notification settings to open here."));
    EXPECT_TRUE(nowhere.showManual());
    EXPECT_EQ(pauses.count, 0);
}

TEST(FocusModeHelper, ASecondSetUpReturnsAtOnce)
{
    FakeDnd dnd;
    dnd.kind = Kind::none;
    bool resume = false;
    // This pause polls every five milliseconds until the test sets resume, which holds the first
    // set-up in settingUp.
    FocusModeHelper helper(dnd, [&](double) -> QCoro::Task<> {
        while (!resume)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        dnd.kind = Kind::gnome;
    });
    auto first = helper.setUp();
    EXPECT_EQ(helper.state(), State::settingUp);
    // While one set-up is under way, a second returns at once without opening the settings again.
    QCoro::waitFor(helper.setUp());
    EXPECT_EQ(dnd.calls, QStringList{QStringLiteral("settings")}) << "the second set-up did nothing";
    resume = true;
    // Releasing the pause lets the first set-up find the switch that has now appeared.
    QCoro::waitFor(first);
    EXPECT_EQ(helper.state(), State::ready);
}
