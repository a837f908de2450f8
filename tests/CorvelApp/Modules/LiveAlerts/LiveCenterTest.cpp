// The live-alert centre on a fake clock with scripted sources: when each
// account is due, one poll at a time, back-off, power, network and heat,
// delivery as banners or a digest, quiet hours, holds and withdrawals.
#include "Base/QueuedWrites.h"
#include "Modules/LiveAlerts/LiveAlertCenter.h"

#include "ManualDelays.h"
#include "TempDir.h"

#include <QSignalSpy>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// Opens the polls that were held.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // Emitted by a test to resume every FakeSource poll that is waiting on this script's hold.
    void opened();
};

// Scripted answers and a record of calls for one connection id. The fixture keeps one per id in a
// std::map, so the reference each FakeSource holds stays valid as more ids are added.
struct Script {
    std::deque<LivePollResult> results; // none left: a quiet poll that baselines
    QList<LiveCursor> cursors;          // as each poll got them
    QList<LiveTime> times;
    // When set, each poll records its inputs and then waits for gate.opened before answering,
    // which keeps a poll in flight for as long as a test needs.
    bool hold = false;
    Gate gate;
};

class FakeSource final : public LiveSource {
public:
    FakeSource(LiveKind kind, Script& script) : m_kind(kind), m_script(script) {}
    LiveKind kind() const override { return m_kind; }
    // Records the cursor and time before any hold, so a held poll already shows in cursors and
    // times. It answers with the next scripted result. When the queue is empty it answers with a
    // success that has no items and no extra count, and it returns the passed cursor marked
    // baselined with lastPoll set to now.
    QCoro::Task<LivePollResult> poll(LiveCursor cursor, LiveTime now) override
    {
        Script& script = m_script;
        script.cursors.append(cursor);
        script.times.append(now);
        if (script.hold)
            co_await qCoro(&script.gate, &Gate::opened);
        if (script.results.empty()) {
            cursor.baselined = true;
            cursor.lastPoll = now;
            co_return LivePoll{{}, 0, cursor, std::nullopt, {}};
        }
        LivePollResult result = std::move(script.results.front());
        script.results.pop_front();
        co_return result;
    }

private:
    LiveKind m_kind;
    Script& m_script;
};

// Builds a connection whose alias equals its id. Auth defaults to "google"; the fixture passes
// "device" and "token" to tell the two GitHub connections apart.
Connection account(const char* id, const char* app, const char* auth = "google")
{
    Connection c;
    c.id = QLatin1String(id);
    c.app = QLatin1String(app);
    c.alias = QLatin1String(id);
    c.auth = QLatin1String(auth);
    return c;
}

// Builds a Gmail item whose id is "gmail:" plus the given id, so withdrawals in tests name it
// "gmail:<id>" and the banner key becomes "live:gmail:<id>". The subtitle "Subject <id>" and the
// url ending in the id are what the button and tap checks compare against.
LiveItem mail(const QString& id, const QString& sender = QStringLiteral("Ada"),
              const QString& type = QStringLiteral("gmail.mail"))
{
    LiveItem item;
    item.id = QStringLiteral("gmail:") + id;
    item.connection = QStringLiteral("mail");
    item.kind = LiveKind::gmail;
    item.type = type;
    item.title = sender;
    item.subtitle = QStringLiteral("Subject ") + id;
    item.date = LiveTime(seconds(1'772'000'000));
    item.url = QStringLiteral("https://mail.example/") + id;
    return item;
}

// A successful poll with a baselined cursor and no requested minimum interval. more counts items
// beyond those listed, and dropped lists ids withdrawn at the source.
LivePoll found(std::vector<LiveItem> items, int more = 0, QStringList dropped = {})
{
    LiveCursor cursor;
    cursor.baselined = true;
    return LivePoll{std::move(items), more, cursor, std::nullopt, std::move(dropped)};
}

} // namespace

// A manual clock drives every armed delay, and each environment reading is a plain field that
// tests change between ticks.
class Center : public ::testing::Test {
protected:
    corvel::test::ManualDelays delays;
    corvel::test::TempDir dir;
    corvel::Calendar calendar = *corvel::Calendar::make("America/New_York", "en_US");
    LiveTime start = calendar.date({2026, 3, 2, 12, 0, 0}).value(); // a Monday at noon
    double jitterAt = 0.5;                                          // where in each range the jitter falls
    bool awake = true, hot = false, online = true, constrained = false, low = false, focusing = false,
         mic = false;
    double idle = 0;
    std::optional<int> battery;
    QList<Connection> connections{account("mail", "gmail"), account("cal", "google-calendar"),
                                  account("gh", "github", "device"), account("pat", "github", "token"),
                                  account("notes", "notion")};
    std::map<std::string, Script> scripts;
    QList<LiveBanner> posted;
    QStringList removed, opened, rejected, log;
    QList<QStringList> tasks;
    int feeds = 0, starts = 0, stops = 0;
    std::unique_ptr<LiveAlertCenter> center;

    // Wall time is start plus the manual clock's seconds, so advancing delays moves both the armed
    // timers and what env.now reports.
    LiveTime now() const { return start + duration_cast<LiveTime::duration>(duration<double>(delays.now())); }

    // Builds a fresh centre. With withStore it reads and writes a store file in the temp dir,
    // which lets tests seed a book beforehand and check saves afterwards.
    void make(bool withStore = false)
    {
        LiveAlertCenter::Setup setup;
        if (withStore)
            setup.store = std::make_unique<LiveStore>(LiveStore::fileIn(dir.path()));
        LiveEnvironment& env = setup.environment;
        env.now = [this] { return now(); };
        env.calendar = calendar;
        env.awake = [this] { return awake; };
        env.idleSeconds = [this] { return idle; };
        env.lowPower = [this] { return low; };
        env.batteryPercent = [this] { return battery; };
        env.thermalHot = [this] { return hot; };
        env.networkOK = [this] { return online; };
        env.networkConstrained = [this] { return constrained; };
        env.focusing = [this] { return focusing; };
        env.micOn = [this] { return mic; };
        // With the default 0.5 the jitter lands at the centre of any range, e.g. ±10 % around 120
        // s gives exactly 120 s.
        env.jitter = [this](double low, double high) { return low + (high - low) * jitterAt; };
        env.log = [this](const QString& line) { log.append(line); };
        setup.alerts.post = [this](LiveBanner banner) { posted.append(std::move(banner)); };
        setup.alerts.remove = [this](const QString& key) { removed.append(key); };
        setup.actions.open = [this](const QString& url) { opened.append(url); };
        setup.actions.addTask = [this](const QString& title, const QString& notes,
                                       const std::optional<QString>& link) {
            tasks.append({title, notes, link.value_or(QStringLiteral("-"))});
        };
        setup.actions.showFeed = [this] { ++feeds; };
        setup.connections = [this] { return connections; };
        // Apps that LiveKinds does not know get no source. Known ones share the script for their
        // id, which operator[] creates on first use.
        setup.makeSource = [this](const Connection& c) -> std::unique_ptr<LiveSource> {
            const std::optional<LiveKind> kind = LiveKinds::of(c.app);
            if (!kind)
                return nullptr;
            return std::make_unique<FakeSource>(*kind, scripts[c.id.toStdString()]);
        };
        setup.delays = &delays;
        center = std::make_unique<LiveAlertCenter>(std::move(setup));
        center->onStart = [this] { ++starts; };
        center->onStop = [this] { ++stops; };
        // Flags the connection as needing reconnect, so later reads of connections by the centre
        // see the flag.
        center->onRejected = [this](const QString& id) {
            rejected.append(id);
            for (Connection& c : connections)
                if (c.id == id)
                    c.needsReconnect = true;
        };
    }

    // Polls each eligible account once for its baseline.
    void baseline()
    {
        center->evaluate();
        // The tick at which mail first falls due is used for all accounts;
        // EligibleAccountsAndFirstDueTimes shows all three polled at that same instant, so one
        // advance baselines every eligible account.
        delays.advance(secondsUntilDue("mail"));
    }

    // dueAt must hold a value, so call this only for accounts the centre has scheduled.
    double secondsUntilDue(const char* id) const
    {
        return duration<double>(*center->dueAt(QLatin1String(id)) - now()).count();
    }
};

TEST_F(Center, EligibleAccountsAndFirstDueTimes)
{
    make();
    QStringList ids;
    for (const Connection& c : center->eligible())
        ids.append(c.id);
    // Order follows the connections list; the token GitHub account and the Notion one are left
    // out.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("mail"), QStringLiteral("cal"), QStringLiteral("gh")}))
        << "a GitHub token connection and other apps are never polled";

    // At the top of the jitter range a new account is due at 3 s; the 2.9 s and 3.1 s steps below
    // bracket that instant.
    jitterAt = 1;
    center->evaluate();
    EXPECT_TRUE(center->running());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(log.value(0), QStringLiteral("start accounts=3"));
    EXPECT_DOUBLE_EQ(secondsUntilDue("mail"), 3) << "a new account within 3 s";
    center->evaluate();
    EXPECT_EQ(starts, 1) << "starting is announced once";

    delays.advance(2.9);
    EXPECT_TRUE(scripts["mail"].times.isEmpty());
    delays.advance(0.2);
    EXPECT_EQ(scripts["mail"].times.size(), 1);
    EXPECT_EQ(scripts["cal"].times.size(), 1);
    EXPECT_EQ(scripts["gh"].times.size(), 1);
    EXPECT_EQ(center->statuses().value(QStringLiteral("mail")), LiveStatus::ok(start + seconds(3)));
    // The first poll baselines mail and logs kind, alias, new item count and the next interval,
    // 120 s at middle jitter.
    EXPECT_EQ(log.value(1), QStringLiteral("poll gmail alias=mail new=0 next=120s"));
}

TEST_F(Center, RestartedAccountsKeepTheirInterval)
{
    make();
    LiveBook book;
    LiveCursor cursor;
    cursor.baselined = true;
    // Last polled 100 s before start; with mail's 120 s interval the next poll may come 20 s after
    // start.
    cursor.lastPoll = start - seconds(100);
    LiveCursor backedOff = cursor;
    backedOff.backoffUntil = start + seconds(500);
    // A centre is made from its store's book; here the book is put in through a store file.
    {
        // Loading first and then saving writes the seeded cursors to the file that make(true)
        // reads.
        LiveStore store(LiveStore::fileIn(dir.path()));
        store.load();
        book.cursors.insert(QStringLiteral("mail"), cursor);
        book.cursors.insert(QStringLiteral("gh"), backedOff);
        store.save(book);
    }
    make(true);
    jitterAt = 1;
    center->evaluate();
    EXPECT_DOUBLE_EQ(secondsUntilDue("mail"), 20) << "never before the last poll plus the interval";
    EXPECT_DOUBLE_EQ(secondsUntilDue("gh"), 500) << "a stored back-off holds";
    EXPECT_DOUBLE_EQ(secondsUntilDue("cal"), 3);
}

TEST_F(Center, IntervalsByKindAndConditions)
{
    make();
    struct Row {
        const char* name;
        LiveKind kind;
        std::optional<double> min;
        double idle;
        std::optional<int> battery;
        bool low, constrained, fast;
        double seconds;
    };
    // Each row sets idle, battery, low power, metering and fast mail, then asks for the interval
    // in seconds. Idle past 300 s triples mail's 120 s to 360, a battery under 20 % raises
    // calendar from 600 to 1800, and a GitHub minimum of 300 s is kept while 90 s is raised to the
    // 120 s base.
    const Row rows[] = {
        {"mail", LiveKind::gmail, {}, 0, {}, false, false, false, 120},
        {"mail while the list shows", LiveKind::gmail, {}, 0, {}, false, false, true, 60},
        {"mail, idle 301 s", LiveKind::gmail, {}, 301, {}, false, false, false, 360},
        {"calendar", LiveKind::calendar, {}, 0, {}, false, false, false, 600},
        {"calendar on 19 %", LiveKind::calendar, {}, 0, 19, false, false, false, 1800},
        {"calendar on 20 %", LiveKind::calendar, {}, 0, 20, false, false, false, 600},
        {"github asks 300 s", LiveKind::github, 300.0, 0, {}, false, false, false, 300},
        {"github asks 90 s", LiveKind::github, 90.0, 0, {}, false, false, false, 120},
        {"github low power and metered: once", LiveKind::github, {}, 0, {}, true, true, false, 360},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        idle = row.idle;
        battery = row.battery;
        low = row.low;
        constrained = row.constrained;
        center->fastMail = row.fast;
        EXPECT_DOUBLE_EQ(center->interval(row.kind, row.min), row.seconds);
    }
    // The override wins even over the idle scaling that 1000 s would otherwise trigger.
    center->intervalOverride = 1.0;
    idle = 1000;
    EXPECT_DOUBLE_EQ(center->interval(LiveKind::calendar, std::nullopt), 1.0);
}

TEST_F(Center, NextPollFollowsTheIntervalWithJitter)
{
    make();
    baseline();
    EXPECT_DOUBLE_EQ(secondsUntilDue("mail"), 120) << "jitter in the middle of ±10 %";
    // jitterAt 0 picks the bottom of each range.
    jitterAt = 0;
    idle = 301;
    // The fourth field is the minimum interval GitHub asked for, here 300 s.
    scripts["gh"].results.push_back(LivePoll{{}, 0, found({}).cursor, 300.0, {}});
    delays.advance(120);
    // 120 s × 3 = 360 s, less 10 % = 324 s; for GitHub 300 s × 3 = 900 s, less 10 % = 810 s.
    EXPECT_DOUBLE_EQ(secondsUntilDue("mail"), 324) << "idle: three times 120 s, less 10 %";
    EXPECT_DOUBLE_EQ(secondsUntilDue("gh"), 810) << "GitHub asked for 300 s; idle triples it";
}

TEST_F(Center, OnePollAtATime)
{
    make();
    scripts["mail"].hold = true;
    center->evaluate();
    delays.advance(3);
    EXPECT_TRUE(center->polling());
    EXPECT_EQ(delays.pending(), 0) << "nothing is armed while a tick polls";
    EXPECT_TRUE(scripts["cal"].times.isEmpty()) << "the next account waits for the first";
    // While mail's poll waits, time passing starts no other poll and no second mail poll.
    delays.advance(600);
    EXPECT_EQ(scripts["mail"].times.size(), 1);

    scripts["mail"].hold = false;
    QSignalSpy polled(center.get(), &LiveAlertCenter::polled);
    // Resuming the held coroutine finishes the tick. The spy may already have caught polled, or it
    // waits on the event loop for it.
    Q_EMIT scripts["mail"].gate.opened();
    ASSERT_TRUE(polled.count() >= 1 || polled.wait(1000));
    EXPECT_FALSE(center->polling());
    EXPECT_EQ(scripts["cal"].times.size(), 1);
    EXPECT_EQ(scripts["gh"].times.size(), 1);
    EXPECT_EQ(delays.pending(), 1) << "armed again";
}

TEST_F(Center, FailuresBackOffExponentially)
{
    make(true);
    baseline();
    // Back-off doubles from 60 s per failure and stops at 1800 s. At middle jitter the due time
    // equals these values.
    const double expected[] = {60, 120, 240, 480, 960, 1800, 1800};
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        scripts["mail"].results.push_back(RunFailure::server(503));
        delays.advance(secondsUntilDue("mail"));
        // Read from the live book so each step sees the failure count the last poll stored.
        const LiveCursor cursor = center->book().cursors.value(QStringLiteral("mail"));
        EXPECT_EQ(cursor.failures, n);
        EXPECT_DOUBLE_EQ(secondsUntilDue("mail"), expected[n - 1]);
        EXPECT_EQ(center->statuses().value(QStringLiteral("mail")),
                  LiveStatus::retrying(*cursor.backoffUntil));
    }
    EXPECT_TRUE(log.contains(QStringLiteral("error gmail alias=mail failures=3 retry=240s")));
    QueuedWrites::waitForAll(); // the saves are made off the GUI thread
    EXPECT_EQ(LiveStore(LiveStore::fileIn(dir.path())).load().cursors.value(QStringLiteral("mail")).failures,
              7)
        << "the back-off survives a restart";
    // An offline failure at the top of the jitter range: 1800 s plus 20 % is 2160 s.
    jitterAt = 1;
    scripts["mail"].results.push_back(RunFailure::offline());
    delays.advance(secondsUntilDue("mail"));
    EXPECT_DOUBLE_EQ(secondsUntilDue("mail"), 2160) << "1800 s plus 20 %";

    // The script is empty now, so this poll succeeds and clears both the failure count and the
    // back-off.
    delays.advance(secondsUntilDue("mail"));
    const LiveCursor recovered = center->book().cursors.value(QStringLiteral("mail"));
    EXPECT_EQ(recovered.failures, 0);
    EXPECT_FALSE(recovered.backoffUntil);
}

TEST_F(Center, RejectedAccountsLeaveAndTheLastStopsPolling)
{
    // A single connection, so rejecting it leaves no eligible account and stops the centre.
    connections = {account("mail", "gmail")};
    make();
    baseline();
    scripts["mail"].results.push_back(RunFailure::rejected());
    delays.advance(120);
    EXPECT_EQ(rejected, QStringList{QStringLiteral("mail")});
    EXPECT_FALSE(center->statuses().contains(QStringLiteral("mail")));
    EXPECT_TRUE(center->book().cursors.value(QStringLiteral("mail")).baselined) << "the cursor stays";
    EXPECT_FALSE(center->running());
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("rejected gmail alias=mail: needs reconnect")));
    EXPECT_EQ(log.last(), QStringLiteral("stop"));
}

TEST_F(Center, OfflineWaitsTenSecondsWithoutCountingAFailure)
{
    make();
    online = false;
    center->evaluate();
    // 1.5 s is the first due time at middle jitter. Offline, the centre puts the poll off by 10 s
    // instead of polling.
    delays.advance(1.5);
    EXPECT_TRUE(scripts["mail"].times.isEmpty());
    EXPECT_DOUBLE_EQ(secondsUntilDue("mail"), 10);
    EXPECT_EQ(center->book().cursors.value(QStringLiteral("mail")).failures, 0);
    EXPECT_TRUE(center->statuses().isEmpty());
    online = true;
    delays.advance(10);
    EXPECT_EQ(scripts["mail"].times.size(), 1);
}

TEST_F(Center, SleepAndWake)
{
    make();
    baseline();
    // Both the field and the notification change, since the centre is told of the change and also
    // reads awake on its own.
    awake = false;
    center->awakeChanged(false);
    delays.advance(1000);
    EXPECT_EQ(scripts["mail"].times.size(), 1) << "nothing while asleep";
    awake = true;
    jitterAt = 1;
    // On wake each account is due within 15 s at the top of the jitter range, calendar included,
    // despite its 600 s interval.
    center->awakeChanged(true);
    EXPECT_DOUBLE_EQ(secondsUntilDue("mail"), 15);
    EXPECT_DOUBLE_EQ(secondsUntilDue("cal"), 15);
    delays.advance(15);
    EXPECT_EQ(scripts["mail"].times.size(), 2);
}

TEST_F(Center, AHotMachineLooksAgainEveryMinute)
{
    make();
    hot = true;
    center->evaluate();
    delays.advance(600);
    EXPECT_TRUE(scripts["mail"].times.isEmpty());
    // While hot, one delay stays armed for the next heat check and no poll runs.
    EXPECT_EQ(delays.pending(), 1) << "the heat check stays armed";
    hot = false;
    // Within the minute after cooling the heat check runs again, and mail, long overdue, is
    // polled.
    delays.advance(60);
    EXPECT_EQ(scripts["mail"].times.size(), 1) << "polling comes back once the machine cools";
}

TEST_F(Center, BannersOrOneDigest)
{
    make();
    baseline();
    // Two new mails after the baseline come as two separate banners.
    scripts["mail"].results.push_back(
        found({mail(QStringLiteral("1")), mail(QStringLiteral("2"), QStringLiteral("Theo"))}));
    delays.advance(120);
    ASSERT_EQ(posted.size(), 2);
    const LiveBanner& first = posted[0];
    EXPECT_EQ(first.kind, LiveBanner::Kind::liveMail);
    EXPECT_EQ(first.dedupeKey, QStringLiteral("live:gmail:1"));
    EXPECT_EQ(first.tag, QStringLiteral("now"));
    EXPECT_EQ(first.glyph, QStringLiteral("gmail"));
    EXPECT_TRUE(first.ignoresFocusHold);
    EXPECT_TRUE(first.sound);
    EXPECT_DOUBLE_EQ(first.dwell, 5);
    EXPECT_DOUBLE_EQ(first.ttl, 900);
    ASSERT_EQ(first.buttons.size(), 2);
    EXPECT_EQ(first.buttons[0].title, QStringLiteral("Open"));
    // Runs Open, the second button and tap. Open and tap each open the mail's url. The second
    // button adds a task with the subject as title, "From <sender>" as notes and the url as link.
    first.buttons[0].run();
    first.buttons[1].run();
    first.tap();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("https://mail.example/1"),
                                   QStringLiteral("https://mail.example/1")}));
    EXPECT_EQ(tasks.value(0), (QStringList{QStringLiteral("Subject 1"), QStringLiteral("From Ada"),
                                           QStringLiteral("https://mail.example/1")}));
    EXPECT_EQ(center->book().feed.size(), 2u);

    posted.clear();
    // Three new mails fold into one digest titled by count, with the last item's sender shown as
    // Latest.
    scripts["mail"].results.push_back(found({mail(QStringLiteral("3")), mail(QStringLiteral("4")),
                                             mail(QStringLiteral("5"), QStringLiteral("Lee"))}));
    delays.advance(120);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].kind, LiveBanner::Kind::digest);
    EXPECT_EQ(posted[0].title, QStringLiteral("3 new emails"));
    EXPECT_EQ(posted[0].subtitle, QStringLiteral("Latest: Lee"));
    EXPECT_EQ(posted[0].tag, QStringLiteral("3"));
    EXPECT_EQ(posted[0].dedupeKey, QStringLiteral("live-digest"));
    EXPECT_FALSE(posted[0].sound) << "digests never play the cue";
    // The digest's first button shows the feed.
    posted[0].buttons[0].run();
    EXPECT_EQ(feeds, 1);

    posted.clear();
    // One listed mail plus 4 uncounted ones gives 5 in the digest title.
    scripts["mail"].results.push_back(found({mail(QStringLiteral("6"))}, 4));
    delays.advance(120);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].title, QStringLiteral("5 new emails"));
    posted.clear();
    scripts["mail"].results.push_back(found({mail(QStringLiteral("7"))}, 1));
    delays.advance(120);
    ASSERT_EQ(posted.size(), 1) << "one banner; the uncounted extra gets none";
    EXPECT_EQ(posted[0].dedupeKey, QStringLiteral("live:gmail:7"));
    // 2 + 3 + 1 + 1 listed mails make 7; the extras counted through more add nothing to the feed.
    EXPECT_EQ(center->book().feed.size(), 7u) << "counted mail never enters the feed";
}

TEST_F(Center, CalendarAndGitHubBanners)
{
    make();
    // The invite has a join link but no url, which decides which buttons act.
    LiveItem invite;
    invite.id = QStringLiteral("cal:inv:e");
    invite.kind = LiveKind::calendar;
    invite.type = QStringLiteral("calendar.invite");
    invite.title = QStringLiteral("Design sync");
    invite.join = QStringLiteral("https://meet.google.com/abc");
    LiveItem moved = invite;
    moved.id = QStringLiteral("cal:mv:e:x");
    moved.type = QStringLiteral("calendar.moved");
    // A join that is not a link gives the moved banner no Join button, so it has one button.
    moved.join = QStringLiteral("not a link");
    const LiveBanner inviteBanner = center->banner(invite);
    EXPECT_EQ(inviteBanner.kind, LiveBanner::Kind::liveCalendar);
    EXPECT_EQ(inviteBanner.tag, QStringLiteral("Invite"));
    ASSERT_EQ(inviteBanner.buttons.size(), 2);
    EXPECT_EQ(inviteBanner.buttons[1].title, QStringLiteral("Join"));
    inviteBanner.buttons[1].run();
    inviteBanner.buttons[0].run();
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://meet.google.com/abc")})
        << "no url: Open does nothing";
    const LiveBanner movedBanner = center->banner(moved);
    EXPECT_EQ(movedBanner.tag, QStringLiteral("Moved"));
    EXPECT_EQ(movedBanner.buttons.size(), 1);

    LiveItem review;
    review.kind = LiveKind::github;
    review.title = QStringLiteral("Review requested");
    review.subtitle = QStringLiteral("o/r: Add rules");
    const LiveBanner github = center->banner(review);
    EXPECT_EQ(github.glyph, QStringLiteral("github"));
    // GitHub's second button adds a task with the subtitle as title and the title as notes; with
    // no link the fixture records "-".
    github.buttons[1].run();
    EXPECT_EQ(tasks.value(0), (QStringList{QStringLiteral("o/r: Add rules"),
                                           QStringLiteral("Review requested"), QStringLiteral("-")}));

    // Three listed items and a total of 5: the two unlisted ones are counted as emails, so one
    // listed mail becomes 3 emails.
    const LiveBanner mixed = center->digest({mail(QStringLiteral("1")), invite, review}, 5, false);
    EXPECT_EQ(mixed.title, QStringLiteral("5 new updates"));
    EXPECT_EQ(mixed.subtitle, QStringLiteral("3 emails, 1 invite or change, 1 GitHub update"));
    EXPECT_EQ(mixed.glyph, QStringLiteral("leaf.fill"));
    // Only calendar items give calendar wording, and a repeated invite still counts toward the 3.
    EXPECT_EQ(center->digest({invite, moved, invite}, 3, false).title,
              QStringLiteral("3 new calendar updates"));
    EXPECT_EQ(center->digest({}, 4, false).subtitle, QStringLiteral("Open the feed to see them."));
    EXPECT_EQ(LiveAlertCenter::summary({}, 0), QString());
}

TEST_F(Center, FirstPollDeliversNothingButWithdraws)
{
    make();
    // The first poll's item, its extra and its withdrawal all arrive before any baseline exists.
    scripts["mail"].results.push_back(found({mail(QStringLiteral("1"))}, 2, {QStringLiteral("gmail:old")}));
    center->evaluate();
    delays.advance(3);
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_TRUE(center->book().feed.empty());
    // Withdrawals carry the "live:" prefix, matching the keys banners are posted under.
    EXPECT_EQ(removed, QStringList{QStringLiteral("live:gmail:old")});
}

TEST_F(Center, TypeSwitchesAndImportantOnly)
{
    make();
    baseline();
    center->setType(QStringLiteral("gmail.importantOnly"), true);
    // One plain mail, one important mail and four uncounted extras while only important mail is
    // on.
    scripts["mail"].results.push_back(
        found({mail(QStringLiteral("1")),
               mail(QStringLiteral("2"), QStringLiteral("Boss"), QStringLiteral("gmail.important"))},
              4));
    delays.advance(120);
    ASSERT_EQ(posted.size(), 1) << "only important mail, and nothing counted";
    EXPECT_EQ(posted[0].title, QStringLiteral("Boss"));
    // Turning gmail.mail off overrides the important-only setting for every kind of mail.
    center->setType(QStringLiteral("gmail.mail"), false);
    posted.clear();
    scripts["mail"].results.push_back(
        found({mail(QStringLiteral("3"), QStringLiteral("Boss"), QStringLiteral("gmail.important"))}));
    delays.advance(120);
    EXPECT_TRUE(posted.isEmpty()) << "New email off silences all mail";
    EXPECT_EQ(center->book().feed.size(), 1u);
}

TEST_F(Center, QuietHoursAcrossMidnight)
{
    struct Row {
        int hour, minute;
        bool banner;
    };
    // Rows on either side of 22:00 and 07:00: quiet runs from 22:00 through 06:59.
    const Row rows[] = {{23, 0, false}, {6, 59, false}, {7, 0, true}, {21, 59, true}, {22, 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1:%2").arg(row.hour).arg(row.minute).toStdString());
        posted.clear();
        // Cleared so each row's mail starts with an empty queue and a fresh record.
        scripts.clear();
        // Baselined so that the next poll falls on the minute under test.
        start = calendar.date({2026, 3, 3, row.hour, row.minute, 0}).value() - milliseconds(121'500);
        // The clock restarts at zero so that start alone sets the wall time for the rebuilt
        // centre.
        delays = {};
        make();
        baseline();
        scripts["mail"].results.push_back(found({mail(QStringLiteral("q"))}));
        delays.advance(120);
        EXPECT_EQ(center->book().feed.size(), 1u) << "quiet hours still keep the feed";
        EXPECT_EQ(posted.size(), row.banner ? 1 : 0);
        EXPECT_TRUE(center->heldItems().empty()) << "nor are they held for later";
    }
    make();
    // Start and end both at 600 minutes into the day.
    center->setQuiet(600, 600);
    EXPECT_FALSE(center->quietNow()) << "equal start and end mean no quiet hours";
}

TEST_F(Center, HoldsWhileFocusingOrTalking)
{
    make();
    baseline();
    focusing = true;
    // One mail plus one uncounted extra, both held while focusing.
    scripts["mail"].results.push_back(found({mail(QStringLiteral("1"))}, 1));
    delays.advance(120);
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(center->heldItems().size(), 1u);
    EXPECT_EQ(center->heldMore(), 1);
    // Re-checking the hold while focus continues delivers nothing.
    center->holdChanged();
    EXPECT_TRUE(posted.isEmpty()) << "still focusing";

    // Mail read elsewhere leaves the held list too.
    scripts["mail"].results.push_back(found({mail(QStringLiteral("2"))}, 0, {QStringLiteral("gmail:2")}));
    delays.advance(120);
    EXPECT_EQ(center->heldItems().size(), 2u) << "withdrawn before this poll's item was held";
    // This poll lists no items and withdraws gmail:2, which was held by the last poll, so it
    // leaves the held list.
    scripts["mail"].results.push_back(found({}, 0, {QStringLiteral("gmail:2")}));
    delays.advance(120);
    EXPECT_EQ(center->heldItems().size(), 1u);
    EXPECT_TRUE(removed.contains(QStringLiteral("live:gmail:2")));
    EXPECT_EQ(center->book().feed.size(), 2u) << "the feed keeps withdrawn mail";

    focusing = false;
    // Ending the hold sends one digest. It counts the held item plus the held extra, giving 2.
    center->holdChanged();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].title, QStringLiteral("While you focused"));
    EXPECT_EQ(posted[0].subtitle, QStringLiteral("2 emails"));
    EXPECT_EQ(posted[0].tag, QStringLiteral("2"));
    EXPECT_TRUE(center->heldItems().empty());

    // The microphone holds even with the focus hold off.
    posted.clear();
    // Turning the focus hold off leaves focusing with no effect, so only the microphone holds
    // here.
    center->setHold(false);
    focusing = true;
    mic = true;
    scripts["mail"].results.push_back(found({mail(QStringLiteral("3"))}));
    delays.advance(120);
    EXPECT_TRUE(posted.isEmpty());
    mic = false;
    center->holdChanged();
    ASSERT_EQ(posted.size(), 1) << "one held item is still a digest";
    EXPECT_EQ(posted[0].kind, LiveBanner::Kind::digest);
}

TEST_F(Center, HeldItemsEndingInQuietHoursAreDropped)
{
    // Monday at 21:00, an hour before quiet hours begin.
    start = calendar.date({2026, 3, 2, 21, 0, 0}).value();
    make();
    baseline();
    focusing = true;
    std::vector<LiveItem> many;
    // Seventy mails: only the newest 60, ids 10 to 69, stay held.
    for (int i = 0; i < 70; ++i)
        many.push_back(mail(QString::number(i)));
    scripts["mail"].results.push_back(found(many));
    delays.advance(120);
    EXPECT_EQ(center->heldItems().size(), 60u) << "the newest 60";
    EXPECT_EQ(center->heldItems().front().id, QStringLiteral("gmail:10"));
    // Two and a half hours later, about 23:32, inside quiet hours.
    delays.advance(double(duration_cast<seconds>(hours(2) + minutes(30)).count()));
    focusing = false;
    center->holdChanged();
    EXPECT_TRUE(posted.isEmpty()) << "focus ended at 23:30";
    EXPECT_TRUE(center->heldItems().empty());
}

TEST_F(Center, SettingsAndConnectionChangesAreSaved)
{
    make(true);
    baseline();
    const fs::path file = LiveStore::fileIn(dir.path());
    // Waits for queued saves, then reads the file afresh so the check sees what is on disk.
    const auto stored = [&] {
        QueuedWrites::waitForAll();
        return LiveStore(file).load();
    };
    center->setMaster(false);
    EXPECT_FALSE(center->running());
    EXPECT_FALSE(stored().prefs.on);
    // The file's write time is compared, to show that setting an unchanged value writes nothing.
    const auto before = fs::last_write_time(file);
    center->setMaster(false);
    EXPECT_EQ(fs::last_write_time(file), before) << "the same value saves nothing";
    center->setMaster(true);
    EXPECT_FALSE(stored().cursors.value(QStringLiteral("mail")).baselined)
        << "a fresh baseline after a pause";
    EXPECT_TRUE(stored().cursors.contains(QStringLiteral("notes"))) << "every connection gets a cursor";

    // A start of -1 clears the quiet start.
    center->setQuietMinutes(-1, 300);
    EXPECT_FALSE(stored().prefs.quietStart);
    center->setSound(false);
    EXPECT_FALSE(stored().prefs.sound);

    // Drops mail from the list the centre reads, so its cursor and due time go away.
    connections.removeFirst();
    center->connectionsChanged();
    EXPECT_FALSE(stored().cursors.contains(QStringLiteral("mail")));
    EXPECT_FALSE(center->dueAt(QStringLiteral("mail")));
}

TEST(LiveReadings, HeatFromTheKernelsThermalZones)
{
    corvel::test::TempDir root;
    EXPECT_FALSE(LiveEnvironment::thermalHotIn(root.path() / "missing")) << "no zones: not hot";
    // Writes a zone directory with a temp file and numbered trip_point_N_type and
    // trip_point_N_temp files in the layout of the Linux thermal sysfs, where values are in
    // millidegrees Celsius.
    const auto zone = [&](const char* name, const char* temp,
                          std::vector<std::pair<const char*, const char*>> trips) {
        const fs::path dir = root.path() / name;
        fs::create_directories(dir);
        std::ofstream(dir / "temp") << temp << "\n";
        for (std::size_t i = 0; i < trips.size(); ++i) {
            std::ofstream(dir / ("trip_point_" + std::to_string(i) + "_type")) << trips[i].first << "\n";
            std::ofstream(dir / ("trip_point_" + std::to_string(i) + "_temp")) << trips[i].second << "\n";
        }
    };
    // 61 °C is over the active trip at 50 °C but under the passive trip at 95 °C.
    zone("thermal_zone0", "61000", {{"active", "50000"}, {"passive", "95000"}, {"critical", "105000"}});
    // A directory named cooling_device0 at 99 °C with no trip points.
    zone("cooling_device0", "99000", {});
    EXPECT_FALSE(LiveEnvironment::thermalHotIn(root.path())) << "a fan's trip point is not heat";
    zone("thermal_zone1", "40000", {});
    EXPECT_FALSE(LiveEnvironment::thermalHotIn(root.path())) << "a zone without trip points";
    // 96 °C over a 95 °C passive trip is the first case reported hot.
    zone("thermal_zone2", "96000", {{"passive", "95000"}});
    EXPECT_TRUE(LiveEnvironment::thermalHotIn(root.path()));
}

TEST(LiveReadings, NetworkBeforeAndAfterTheFirstReport)
{
    NetworkWatch watch;
    EXPECT_TRUE(watch.satisfied()) << "optimistic before anything is known";
    EXPECT_FALSE(watch.constrained());
    // The first field is whether the network is satisfied, the second whether it is constrained.
    watch.report({false, false});
    EXPECT_FALSE(watch.satisfied());
    watch.report({true, true});
    EXPECT_TRUE(watch.satisfied());
    EXPECT_TRUE(watch.constrained()) << "a metered network counts as constrained";

    LiveEnvironment env;
    env.calendar = *corvel::Calendar::make("America/New_York", "en_US");
    // 23 × 60 + 59 = 1439, and local midnight wraps to 0.
    EXPECT_EQ(env.minutesOfDay(env.calendar.date({2026, 3, 8, 23, 59, 0}).value()), 1439);
    EXPECT_EQ(env.minutesOfDay(env.calendar.date({2026, 3, 9, 0, 0, 0}).value()), 0);
}

#include "LiveCenterTest.moc"
