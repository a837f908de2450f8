// The site shield with a browser layer whose answers the test holds or gives,
// on a hand-driven clock and hand-driven delays.
#include "Modules/Shield/SiteShield.h"

#include "ManualDelays.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <coroutine>

namespace {

using namespace std::chrono;

// Where a held question waits until the test opens it.
struct Gate {
    // Handles of coroutines parked by co_await; await_ready returns false, so every co_await on a
    // gate suspends and lands here until open().
    std::vector<std::coroutine_handle<>> waiting;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { waiting.push_back(handle); }
    void await_resume() const noexcept {}
    void open()
    {
        // std::exchange empties the list before any resume, so a coroutine that awaits the same
        // gate again while resuming joins a fresh list and is not resumed by this same open().
        for (auto handle : std::exchange(waiting, {}))
            handle.resume();
    }
};

// Scripted browser layer: frontURL answers url, permission answers state, and holdReads or
// holdConsent park those calls on their gate until the test opens it; navigate only records
// "browser address".
class FakeBrowsers final : public BrowserScripting {
public:
    std::optional<QUrl> url;
    AutomationState state = AutomationState::allowed;
    bool holdReads = false;
    bool holdConsent = false;
    Gate reads;
    Gate consent;
    QStringList navigations;
    int readCount = 0;

    QCoro::Task<std::optional<QUrl>> frontURL(QString) override
    {
        // Counted before any hold, so a read that is still parked already shows as one read; the
        // busy test relies on this to see that a second poll starts no read.
        ++readCount;
        if (holdReads)
            co_await reads;
        // A copy: this compiler moves from a member named in co_return.
        const std::optional<QUrl> answer = url;
        co_return answer;
    }
    QCoro::Task<> navigate(QString browser, QString address) override
    {
        navigations.push_back(browser + QLatin1Char(' ') + address);
        co_return;
    }
    // Both arguments are ignored; state is read only after the consent gate opens, so the value
    // set at that moment is the answer.
    QCoro::Task<AutomationState> permission(QString, bool) override
    {
        if (holdConsent)
            co_await consent;
        co_return state;
    }
};

ShieldRule newsList()
{
    ShieldRule rule;
    rule.name = QStringLiteral("News");
    rule.sites = {QStringLiteral("news.localhost")};
    return rule;
}

struct SiteHarness {
    FakeBrowsers browsers;
    std::shared_ptr<corvel::test::ManualDelays> delays = std::make_shared<corvel::test::ManualDelays>();
    // A fixed start on the system clock that only the tests move forward; the shield reads it
    // through the lambda below at each call.
    system_clock::time_point now = system_clock::time_point(hours(24 * 20000));
    // Declared after browsers and now, so both exist before the shield is built; the clock lambda
    // captures this and so reads the current value of now.
    SiteShield shield{browsers, [this] { return now; }, [] { return true; }};
    std::vector<SiteBlock> blocks;
    std::vector<std::pair<QString, AutomationState>> states;

    SiteHarness()
    {
        // Set after construction and before any update, so every timeout the shield starts runs on
        // the hand-driven delays.
        shield.delays = delays;
        shield.onBlock = [this](const SiteBlock& block) { blocks.push_back(block); };
        shield.onState = [this](const QString& browser, AutomationState state) {
            states.emplace_back(browser, state);
        };
    }
};

const QString chromium = QStringLiteral("chromium");

} // namespace

// With the first poll run from update at t, the block is reported at t but not at t+5 s, and is
// reported again at t+20 s, while the tab is sent to about:blank on every poll.
TEST(SiteShield, SendsABlockedTabAwayAndReportsItOnceEvery20Seconds)
{
    SiteHarness h;
    h.browsers.url = QUrl(QStringLiteral("https://www.news.localhost/today"));
    h.shield.update(chromium, std::vector{newsList()});
    ASSERT_TRUE(h.shield.polling());
    EXPECT_EQ(h.browsers.navigations, QStringList{QStringLiteral("chromium about:blank")})
        << "the first poll runs at once";
    ASSERT_EQ(h.blocks.size(), 1u);
    EXPECT_EQ(h.blocks[0].host, QStringLiteral("news.localhost"));
    // The reported browser is the display name, not the identifier passed to update.
    EXPECT_EQ(h.blocks[0].browser, QStringLiteral("Chromium"));
    EXPECT_EQ(h.blocks[0].address, QStringLiteral("https://www.news.localhost/today"));

    h.now += seconds(5);
    EXPECT_FALSE(h.shield.busy());
    h.shield.poll();
    EXPECT_EQ(h.browsers.navigations.size(), 2) << "sent away again";
    EXPECT_EQ(h.blocks.size(), 1u) << "without a second report";
    h.now += seconds(15);
    h.shield.poll();
    EXPECT_EQ(h.blocks.size(), 2u);

    // Two updates with the same browser in front: one timer, no second poll.
    const int reads = h.browsers.readCount;
    h.shield.update(chromium, std::nullopt);
    EXPECT_EQ(h.browsers.readCount, reads);
}

TEST(SiteShield, ALookupWithoutAnAnswerCountsAsUnknownForThatRound)
{
    SiteHarness h;
    h.browsers.url = QUrl(QStringLiteral("https://news.localhost/"));
    h.browsers.holdReads = true;
    h.shield.update(chromium, std::vector{newsList()});
    EXPECT_TRUE(h.shield.busy());
    h.shield.poll();
    EXPECT_EQ(h.browsers.readCount, 1) << "polls stay one at a time";

    // The held read is given up once the manual delays reach 1.0 in total, not at 0.999;
    // processEvents lets the shield see the timeout.
    h.delays->advance(0.999);
    QCoreApplication::processEvents();
    EXPECT_TRUE(h.shield.busy());
    h.delays->advance(0.001);
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.shield.busy()) << "the shield is never busy for good";
    EXPECT_TRUE(h.browsers.navigations.isEmpty());
    EXPECT_TRUE(h.states.empty()) << "no address in time is not a missing consent";
    EXPECT_TRUE(h.shield.polling());

    // The next round answers; the late answer of the first is dropped.
    h.browsers.holdReads = false;
    h.shield.poll();
    EXPECT_EQ(h.browsers.navigations.size(), 1);
    // Opening the gate resumes the first round's read; its answer causes no second navigation and
    // no second report.
    h.browsers.reads.open();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.browsers.navigations.size(), 1);
    EXPECT_EQ(h.blocks.size(), 1u);
}

TEST(SiteShield, AConsentCheckWithoutAnAnswerIsBoundedToo)
{
    SiteHarness h;
    h.browsers.holdConsent = true;
    h.browsers.state = AutomationState::needsConsent;
    h.shield.update(chromium, std::vector{newsList()});
    EXPECT_TRUE(h.shield.busy());
    // The same one-unit bound applies to a held consent check, after which the browser is neither
    // reported nor marked denied.
    h.delays->advance(1.0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.shield.busy());
    EXPECT_TRUE(h.states.empty());
    EXPECT_FALSE(h.shield.denied.contains(chromium));

    h.browsers.holdConsent = false;
    h.shield.poll();
    // An answered needsConsent is reported once, puts the browser in denied and stops polling.
    ASSERT_EQ(h.states.size(), 1u);
    EXPECT_EQ(h.states[0].second, AutomationState::needsConsent);
    EXPECT_TRUE(h.shield.denied.contains(chromium));
    EXPECT_FALSE(h.shield.polling());
    h.shield.update(chromium, std::nullopt);
    EXPECT_FALSE(h.shield.polling()) << "left out until the engine checks again";
}

TEST(SiteShield, ReadsOnlyKnownBrowsersWithSiteLists)
{
    struct Row {
        const char* name;
        std::optional<QString> front;
        std::vector<ShieldRule> rules;
        AutomationState state = AutomationState::allowed;
        bool polling;
    };
    ShieldRule appsOnly;
    appsOnly.apps = {QStringLiteral("slack")};
    // Polling is expected only when a known browser identifier is in front and some rule lists
    // sites; notRunning still polls.
    const std::vector<Row> rows{
        {"a known browser with a site list", chromium, {newsList()}, AutomationState::allowed, true},
        {"firefox esr", QStringLiteral("firefox-esr"), {newsList()}, AutomationState::allowed, true},
        {"an unknown app", QStringLiteral("org.gnome.gedit"), {newsList()}, AutomationState::allowed, false},
        {"nothing in front", std::nullopt, {newsList()}, AutomationState::allowed, false},
        {"lists without sites", chromium, {appsOnly}, AutomationState::allowed, false},
        // Not running reads as nothing to do, never as refused.
        {"not running", chromium, {newsList()}, AutomationState::notRunning, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SiteHarness h;
        h.browsers.state = row.state;
        h.shield.update(row.front, row.rules);
        EXPECT_EQ(h.shield.polling(), row.polling);
        // One read when polling shows that update itself runs the first poll; no read at all
        // otherwise.
        EXPECT_EQ(h.browsers.readCount, row.polling ? 1 : 0);
        EXPECT_TRUE(h.blocks.empty());
    }
}
