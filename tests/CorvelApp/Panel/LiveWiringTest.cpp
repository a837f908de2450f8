// The live-alert centre wired into the panel: the demonstration's scripted
// mail reaching the alert queue with working buttons, held while a focus
// session runs and released 300 ms after it ends, and the banners' link rule.
#include "Panel/LiveWiring.h"

#include "Base/Defaults.h"
#include "Modules/Features.h"
#include "Panel/CorvelController.h"
#include "Platform/DemoCaptureDevices.h"
#include "Platform/GlobalInput.h"

#include "ManualDelays.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using TimePoint = std::chrono::system_clock::time_point;

// The zone is named here, so the fixture's 9:00 on 7 March is the same instant on any machine.
TimePoint wiringLocal(int y, int m, int d, int hour)
{
    const QDateTime at(QDate(y, m, d), QTime(hour, 0), QTimeZone(QByteArrayLiteral("America/New_York")));
    return TimePoint(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
}

// Features, the controller and the live wiring all read the one hand-driven clock in now and share
// the manual delays. Features are not started by the controller, and install() wires the live
// centre later so each test chooses its own arguments and pinning.
class Wiring : public ::testing::Test {
protected:
    corvel::test::TempDir dir;
    TimePoint now = wiringLocal(2025, 3, 7, 9);
    DemoCaptureDevices devices;
    std::unique_ptr<Features> features;
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    ManualGlobalInput input;
    corvel::test::ManualDelays delays;
    std::unique_ptr<CorvelController> controller;
    std::unique_ptr<LiveHandle> handle;

    void SetUp() override
    {
        Features::Environment environment{devices, dir.path()};
        environment.clock = [this] { return now; };
        features = std::make_unique<Features>(environment);
        CorvelController::Services services{*features, *defaults, input, delays};
        services.clock = [this] { return now; };
        services.startsFeatures = false;
        controller =
            std::make_unique<CorvelController>(LaunchOptions::parse({"quelby"}), std::move(services));
    }

    void install(std::vector<std::string> arguments, bool pinned = false)
    {
        LiveWiring::Inputs inputs{*features, controller->model(), delays};
        inputs.clock = [this] { return now; };
        inputs.arguments = std::move(arguments);
        inputs.pinned = pinned;
        // The midpoint of every range turns any random spacing into a fixed one that the timings
        // below can count on.
        inputs.jitter = [](double low, double high) { return (low + high) / 2; };
        handle = LiveWiring::install(std::move(inputs));
    }

    void advance(double seconds)
    {
        // Moves in 100 ms steps and runs queued Qt events after each one, so work that a delay
        // posts is handled near its own time and not all at once at the end.
        for (double done = 0; done < seconds; done += 0.1) {
            now += std::chrono::milliseconds(100);
            delays.advance(0.1);
            QCoreApplication::processEvents();
        }
    }

    // Looks an alert up by its dedupe key; nullopt when none matches.
    std::optional<CorvelAlert> queued(const QString& key) const
    {
        for (const CorvelAlert& alert : controller->model().alerts().items())
            if (alert.dedupeKey == key)
                return alert;
        return std::nullopt;
    }
};

} // namespace

TEST_F(Wiring, DemonstrationMailReachesTheQueue)
{
    install({"quelby", "--live-demo"});
    LiveAlertCenter* live = features->live();
    ASSERT_TRUE(live);
    EXPECT_TRUE(live->running());
    EXPECT_EQ(live->intervalOverride, 1.0);
    EXPECT_FALSE(live->store()) << "a demonstration keeps no document";

    // With the 1 s interval override, the first scripted mail is still absent at 2.5 s and queued
    // by 4.5 s.
    advance(2.5);
    EXPECT_FALSE(queued(QStringLiteral("live:gmail:demo1")));
    advance(2);
    const std::optional<CorvelAlert> mail = queued(QStringLiteral("live:gmail:demo1"));
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->kind, CorvelAlert::Kind::liveMail);
    EXPECT_EQ(mail->title, QStringLiteral("Ada Finch"));
    EXPECT_EQ(mail->glyph, AlertGlyph::logo(QStringLiteral("gmail")));
    EXPECT_EQ(mail->sound, SoundKit::Cue::tap);
    EXPECT_TRUE(mail->ignoresFocusHold);
    ASSERT_EQ(mail->actions.size(), 2);
    // The second action turns the mail into a planner task; the checks below read its title, notes
    // and due date.
    mail->actions[1].run();
    ASSERT_EQ(features->planner().count(), 1);
    const PlannerStore::Task& task = features->planner().tasks().front();
    EXPECT_EQ(task.title, QStringLiteral("Re: Launch checklist")) << "the day word dates the task";
    EXPECT_EQ(task.notes, QStringLiteral("From Ada Finch"));
    EXPECT_TRUE(task.due.has_value());
    // No live store file exists in the folder after the run.
    EXPECT_FALSE(std::filesystem::exists(LiveStore::fileIn(dir.path())));
}

TEST_F(Wiring, FocusHoldsUntilItHasEnded)
{
    install({"quelby", "--live-demo"});
    features->focus().startFocus();
    EXPECT_TRUE(features->live()->environment().focusing());
    // The same 4.5 s that queues the mail in the previous test now leaves it among the held items,
    // not in the queue.
    advance(4.5);
    EXPECT_FALSE(queued(QStringLiteral("live:gmail:demo1")));
    ASSERT_EQ(features->live()->heldItems().size(), 1u);

    features->focus().stop();
    // After the stop, 0.2 s is too soon and 0.4 s is enough: the digest appears only once the 300
    // ms settle has passed, and it counts the held item as "1 email".
    advance(0.2);
    EXPECT_FALSE(queued(QStringLiteral("live-digest"))) << "changes settle for 300 ms first";
    advance(0.2);
    const std::optional<CorvelAlert> digest = queued(QStringLiteral("live-digest"));
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->title, QStringLiteral("While you focused"));
    EXPECT_EQ(digest->subtitle, QStringLiteral("1 email"));
}

TEST_F(Wiring, APinnedPanelNeverHolds)
{
    install({"quelby"}, true);
    features->focus().startFocus();
    // A pinned panel's environment reports neither focusing nor the microphone, even with a focus
    // session running, so nothing is held.
    EXPECT_FALSE(features->live()->environment().focusing());
    EXPECT_FALSE(features->live()->environment().micOn());
}

// Only http and https addresses with a host open. Other schemes, and an https address without a
// host, are refused.
TEST(LiveLinks, OnlyWebAddressesOpen)
{
    struct Row {
        const char* url;
        bool opens;
    };
    const Row rows[] = {
        {"https://mail.google.com/mail/u/0/#inbox", true},
        {"http://example.org/x", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"zoommtg://zoom.us/join", false},
        {"https:///nohost", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LiveWiring::opens(QUrl(QString::fromUtf8(row.url))), row.opens) << row.url;
}
