// The app shield on a hand-driven clock and delay: hiding, the return of the
// app before, the quit rule on the third attempt, the alert throttle and the
// apps it leaves alone.
#include "Modules/Shield/AppShield.h"

#include "ShieldFakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace std::chrono;
using corvel::test::FakeControl;

// The shield reads the clock through a lambda over now and hands its delayed steps to a lambda
// that only queues them. A test moves time by changing now and runs a delayed step only when it
// calls runLater. The delay lambda also fails the test if the shield asks for any wait other than
// 0.3 seconds.
struct Harness {
    FakeControl control;
    AppActivations center;
    AppShield::TimePoint now = AppShield::TimePoint(seconds(1'700'000'000));
    std::vector<std::function<void()>> later; // steps waiting for their 0.3 s
    // The last argument is the shield's own bundle id. The third test shows it is never hidden and
    // never becomes the last allowed app.
    AppShield shield{control, center, [this] { return now; },
                     [this](double seconds, std::function<void()> step) {
                         EXPECT_DOUBLE_EQ(seconds, 0.3);
                         later.push_back(std::move(step));
                     },
                     QStringLiteral("com.ferrolin.quelby")};
    std::vector<QString> blocks;

    Harness()
    {
        // Only the bundle is recorded, so tests can count alerts and see which app raised them.
        // The rule argument is ignored.
        shield.onBlock = [this](const ShieldApp& app, const ShieldRule&) { blocks.push_back(app.bundle); };
    }
    void runLater()
    {
        // The queue is moved out before it runs. A step that schedules another delay therefore
        // lands in the emptied member and waits for the next runLater, instead of growing the
        // vector being looped over. The clear puts the moved-from member into a known empty state.
        auto steps = std::move(later);
        later.clear();
        for (auto& step : steps)
            step();
    }
    static ShieldApp app(const char* bundle, qint32 pid = 10, bool regular = true)
    {
        // The bundle string fills both text fields. The pid defaults to 10 and regular to true, so
        // only the third test builds a non-regular app.
        return ShieldApp{pid, QString::fromUtf8(bundle), QString::fromUtf8(bundle), regular, 0};
    }
};

// One rule that lists only the chat app, with hide as its default action. The quit test passes
// quit instead.
ShieldRule chat(AppAction action = AppAction::hide)
{
    ShieldRule rule;
    rule.name = QStringLiteral("Chat");
    rule.apps = {QStringLiteral("org.telegram.desktop")};
    rule.appAction = action;
    return rule;
}

} // namespace

TEST(AppShield, HidesABlockedAppAndBringsBackTheOneBefore)
{
    Harness h;
    h.shield.rules = {chat()};
    // An app that no rule lists passes, and it is remembered as the app to bring back after a
    // hide.
    h.shield.handle(Harness::app("firefox-esr", 5));
    EXPECT_EQ(h.shield.lastAllowed(), QStringLiteral("firefox-esr"));

    // The blocked app is also made the front app, as the window manager reports right after
    // activating it.
    h.control.front = Harness::app("org.telegram.desktop");
    h.shield.handle(Harness::app("org.telegram.desktop"));
    EXPECT_EQ(h.control.calls, QStringList{QStringLiteral("hide org.telegram.desktop")});
    EXPECT_EQ(h.blocks, std::vector<QString>{QStringLiteral("org.telegram.desktop")});
    // The queued step runs 0.3 s later and finds the hidden app still in front, so the remembered
    // app is activated.
    h.runLater();
    EXPECT_EQ(h.control.calls.last(), QStringLiteral("activate firefox-esr"));

    // Nothing in front after the hide (the window manager focused nothing): the app before comes back too.
    h.control.calls.clear();
    h.control.front.reset();
    h.now += seconds(30);
    h.shield.handle(Harness::app("org.telegram.desktop"));
    h.runLater();
    EXPECT_EQ(h.control.calls, (QStringList{QStringLiteral("hide org.telegram.desktop"),
                                            QStringLiteral("activate firefox-esr")}));

    // The user switched elsewhere within 0.3 s: left alone.
    h.control.calls.clear();
    h.shield.handle(Harness::app("org.telegram.desktop"));
    // The front app changes between the hide and the delayed step. The step then sees an app that
    // is neither blocked nor absent, so it does nothing.
    h.control.front = Harness::app("org.gnome.TextEditor", 7);
    h.runLater();
    EXPECT_EQ(h.control.calls, QStringList{QStringLiteral("hide org.telegram.desktop")});
}

TEST(AppShield, WithoutAnAppBeforeTheWindowManagerKeepsTheFocus)
{
    Harness h;
    h.shield.rules = {chat()};
    h.control.front = Harness::app("org.telegram.desktop");
    h.shield.handle(Harness::app("org.telegram.desktop"));
    // No app was allowed before this one, so no delayed step is queued at all.
    EXPECT_TRUE(h.later.empty());
    EXPECT_EQ(h.control.calls, QStringList{QStringLiteral("hide org.telegram.desktop")});
}

TEST(AppShield, LeavesThisAppNonRegularAppsAndAllowancesAlone)
{
    Harness h;
    h.shield.rules = {chat()};
    std::vector<std::optional<QString>> fronts;
    h.shield.onFront = [&](const std::optional<QString>& bundle) { fronts.push_back(bundle); };

    // The three handles are an ordinary app, the shield's own id, and the chat app marked
    // non-regular. None of them is hidden, and only the first one updates lastAllowed.
    h.shield.handle(Harness::app("firefox-esr"));
    h.shield.handle(Harness::app("com.ferrolin.quelby"));
    h.shield.handle(Harness::app("org.telegram.desktop", 10, false));
    EXPECT_EQ(h.shield.lastAllowed(), QStringLiteral("firefox-esr")) << "neither this app nor a dock changes it";
    EXPECT_TRUE(h.control.calls.isEmpty());
    EXPECT_EQ(fronts.size(), 3u) << "every app is told to the site shield";

    // A listed app that isAllowed accepts is neither hidden nor reported, and it becomes the last
    // allowed app.
    h.shield.isAllowed = [](const QString& id) { return id == QLatin1String("org.telegram.desktop"); };
    h.shield.handle(Harness::app("org.telegram.desktop"));
    EXPECT_TRUE(h.control.calls.isEmpty());
    EXPECT_EQ(h.shield.lastAllowed(), QStringLiteral("org.telegram.desktop"));
}

// A quit happens when the current attempt is the third within a window that still includes an
// attempt exactly ten seconds old. The fourth-try row shows that the quit clears the recorded
// attempts: at 11 the tries at 4 and 9 would otherwise make three.
TEST(AppShield, QuitsOnTheThirdTryWithinTenSeconds)
{
    struct Row {
        const char* why;
        std::vector<int> at; // seconds of each attempt
        QStringList calls;
    } rows[] = {
        {"0, 4, 9: hidden, hidden, asked to quit and hidden all the same",
         {0, 4, 9},
         {QStringLiteral("hide"), QStringLiteral("hide"), QStringLiteral("quit"), QStringLiteral("hide")}},
        {"a fourth try at 11 counts afresh", {0, 4, 9, 11},
         {QStringLiteral("hide"), QStringLiteral("hide"), QStringLiteral("quit"), QStringLiteral("hide"),
          QStringLiteral("hide")}},
        {"0, 6, 12: the third sees one try within ten seconds", {0, 6, 12},
         {QStringLiteral("hide"), QStringLiteral("hide"), QStringLiteral("hide")}},
        {"a try exactly ten seconds old still counts", {0, 5, 10},
         {QStringLiteral("hide"), QStringLiteral("hide"), QStringLiteral("quit"), QStringLiteral("hide")}},
    };
    // A fresh harness per row keeps one row's attempts out of the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        Harness h;
        h.shield.rules = {chat(AppAction::quit)};
        const AppShield::TimePoint start = h.now;
        for (const int s : row.at) {
            h.now = start + seconds(s);
            h.shield.handle(Harness::app("org.telegram.desktop"));
        }
        QStringList verbs;
        // Only the first space-separated word of each call is compared, so the rows can name verbs
        // without the bundle.
        for (const QString& call : std::as_const(h.control.calls))
            verbs.push_back(call.section(QLatin1Char(' '), 0, 0));
        EXPECT_EQ(verbs, row.calls);
    }
}

TEST(AppShield, TellsOfABlockAtMostEveryTwentySeconds)
{
    Harness h;
    h.shield.rules = {chat()};
    const AppShield::TimePoint start = h.now;
    // Alerts come only at 0 and 20. The tries at 5 and 19 come less than twenty seconds after the
    // alert at 0, and 20 is exactly twenty seconds, which is enough.
    for (const int s : {0, 5, 19, 20}) {
        h.now = start + seconds(s);
        h.shield.handle(Harness::app("org.telegram.desktop"));
    }
    EXPECT_EQ(h.blocks.size(), 2u) << "at 0 and at 20";
    EXPECT_EQ(h.control.calls.size(), 4) << "hidden every time";

    // Stopping forgets the attempts but not the alert times.
    h.shield.rules = {chat(AppAction::quit)};
    // Stop clears the recorded attempts, so under the quit rule the try at 25 counts as a first
    // try and is only hidden. Its alert stays suppressed because the last alert was only five
    // seconds earlier, at 20.
    h.shield.start();
    h.shield.stop();
    h.now = start + seconds(25);
    h.control.calls.clear();
    h.shield.handle(Harness::app("org.telegram.desktop"));
    EXPECT_EQ(h.control.calls, QStringList{QStringLiteral("hide org.telegram.desktop")});
    EXPECT_EQ(h.blocks.size(), 2u);
}

TEST(AppShield, FollowsTheCenterOnlyWhileStarted)
{
    Harness h;
    h.shield.rules = {chat()};
    h.control.front = Harness::app("org.telegram.desktop");
    // The second start neither hides again nor adds a second pair of signal connections, as the
    // counts that follow show.
    h.shield.start();
    h.shield.start();
    EXPECT_EQ(h.control.calls.size(), 1) << "the app in front is decided at once, once";
    h.now += seconds(60);
    Q_EMIT h.center.activated(Harness::app("org.telegram.desktop"));
    EXPECT_EQ(h.control.calls.size(), 2) << "one pair of observers";
    // A launch is handled like an activation, and each one hides the blocked app once.
    Q_EMIT h.center.launched(Harness::app("org.telegram.desktop"));
    EXPECT_EQ(h.control.calls.size(), 3);
    h.shield.stop();
    // After stop the shield no longer reacts to the center's signals.
    Q_EMIT h.center.activated(Harness::app("org.telegram.desktop"));
    EXPECT_EQ(h.control.calls.size(), 3);
}
