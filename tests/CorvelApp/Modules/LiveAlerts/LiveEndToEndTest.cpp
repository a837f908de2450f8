// The centre with its real sources, through the integrations state's
// authorised GET, against a scripted Gmail, Google Calendar and GitHub on
// 127.0.0.1: a new message and a moved meeting raise the right banners.
#include "Modules/LiveAlerts/GoogleCalendarFeed.h"
#include "Modules/LiveAlerts/LiveAlertCenter.h"

#include "LiveHarness.h"

#include <QSignalSpy>
#include <QTest>

using corvel::test::LiveHarness;
using namespace std::chrono;

// Wires a GoogleCalendarFeed and a LiveAlertCenter over the harness state; every banner the centre
// posts lands in posted, in order.
class EndToEnd : public LiveHarness {
protected:
    // Read by the history route at request time, so reassigning it in the test changes the next
    // reply; its id matches the profile's, so at first there is nothing new.
    QByteArray history = R"({"historyId":"100"})";
    // The standup runs 15:00 to 15:15 UTC on the harness day until the test moves it.
    QByteArray events =
        R"({"items":[{"id":"standup","summary":"Standup","start":{"dateTime":"2026-03-02T15:00:00Z"},
                                      "end":{"dateTime":"2026-03-02T15:15:00Z"}}]})";
    std::unique_ptr<GoogleCalendarFeed> feed;
    std::unique_ptr<LiveAlertCenter> center;
    // Banners in the order post was called; remove does nothing, so nothing is ever taken out.
    QList<LiveBanner> posted;

    // The harness's fixed now plus the seconds the manual delays have advanced (duration<double>
    // counts seconds), so the centre and the feed see time move only when advance moves the
    // delays; after advance(1.5) the clock reads 09:00:01.5 UTC.
    LiveTime clock() const { return now + duration_cast<LiveTime::duration>(duration<double>(delays.now())); }

    void SetUp() override
    {
        // Runs first because it creates state and the persisted connections that the feed, the
        // centre and the routes below rely on.
        LiveHarness::SetUp();
        routes["/gmail/v1/users/me/profile"] = [](const auto&) { return json(R"({"historyId":"100"})"); };
        routes["/gmail/v1/users/me/history"] = [this](const auto&) { return json(history); };
        // m1 is in the inbox and unread; its internalDate, in milliseconds, is 1772442600 s, ten
        // minutes after the harness's 09:00.
        routes["/gmail/v1/users/me/messages/m1"] = [](const auto&) {
            return json(
                R"({"id":"m1","threadId":"t1","labelIds":["INBOX","UNREAD"],"internalDate":"1772442600000",
                "payload":{"headers":[{"name":"From","value":"Ada Finch <ada@example.com>"},
                                      {"name":"Subject","value":"Launch checklist"}]}})");
        };
        routes["/calendar/v3/calendars/primary/events"] = [this](const auto&) { return json(events); };
        // An empty notification list, so GitHub polls never yield a banner in this test.
        routes["/notifications"] = [](const auto&) { return json("[]"); };
        // Built over the same clock, so the feed's cached calendar answer ages along with the
        // manual delays.
        feed = std::make_unique<GoogleCalendarFeed>(*state, [this] { return clock(); });

        LiveAlertCenter::Setup setup;
        setup.http = state.get();
        setup.environment.now = [this] { return clock(); };
        // A UTC calendar, so the start of 16:00Z reads as 4:00 PM on the harness day.
        setup.environment.calendar = *corvel::Calendar::make("UTC", "en_US");
        // Always the midpoint of the range, so poll timing is the same on every run.
        setup.environment.jitter = [](double low, double high) { return (low + high) / 2; };
        setup.alerts.post = [this](LiveBanner banner) { posted.append(std::move(banner)); };
        setup.alerts.remove = [](const QString&) {};
        // Read from the store on each call, so the centre always sees the three persisted
        // connections.
        setup.connections = [this] { return state->store().connections(); };
        // feed is declared before center, so it is destroyed after the centre and the raw pointer
        // this returns outlives every use the centre can make of it.
        setup.feed = [this] { return feed.get(); };
        // The same ManualDelays the state uses, so advance fires the centre's timers and the
        // state's together.
        setup.delays = &delays;
        center = std::make_unique<LiveAlertCenter>(std::move(setup));
    }

    // Moves the clock on a second at a time, letting each poll that fell due
    // finish before the next second (replies come back over the loopback).
    void advance(double seconds, int polls)
    {
        // Counts polled signals over the whole advance, across all steps.
        QSignalSpy spy(center.get(), &LiveAlertCenter::polled);
        // Steps of half a second, with the last one cut short so the total equals seconds exactly;
        // advance(1.5, 3) takes three steps of 0.5.
        for (double done = 0; done < seconds; done += 0.5) {
            delays.advance(std::min(0.5, seconds - done));
            // Waits up to ten seconds of real time for the loopback replies; the ASSERT returns
            // only from advance, so the test carries on after a timeout.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !center->polling(); }, 10000));
        }
        // At least, not exactly, polls: extra polls falling due within the span do not fail the
        // test.
        EXPECT_GE(spy.count(), polls);
    }
};

TEST_F(EndToEnd, ANewMessageAndAMovedMeetingRaiseTheirBanners)
{
    center->evaluate();
    // The first poll of each of the three connections only sets a baseline, so no banner is
    // posted.
    advance(1.5, 3); // the first look at each account
    EXPECT_TRUE(posted.isEmpty());
    // The mail cursor now holds the profile's history id, which the next history request starts
    // from.
    EXPECT_EQ(center->book().cursors.value(QStringLiteral("mail")).historyId, QStringLiteral("100"));

    // The next history reply reports m1 added in record 110 and moves the mailbox to id 120.
    history =
        R"({"historyId":"120","history":[{"id":"110","messagesAdded":[{"message":{"id":"m1","threadId":"t1"}}]}]})";
    advance(120, 2); // Gmail and GitHub are due again
    // Exactly one banner: the Gmail item for m1, whose key is the item id "gmail:m1" behind
    // "live:", titled with the name from the From header.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].dedupeKey, QStringLiteral("live:gmail:m1"));
    EXPECT_EQ(posted[0].title, QStringLiteral("Ada Finch"));
    EXPECT_EQ(posted[0].subtitle, QStringLiteral("Launch checklist"));
    EXPECT_EQ(posted[0].kind, LiveBanner::Kind::liveMail);

    // The standup moves an hour later, to 16:00 to 16:15 UTC, and gains a calendar link.
    events = R"({"items":[{"id":"standup","summary":"Standup","start":{"dateTime":"2026-03-02T16:00:00Z"},
                          "end":{"dateTime":"2026-03-02T16:15:00Z"},"htmlLink":"https://calendar.example/s"}]})";
    // Back to the same id with no records, so further Gmail polls bring nothing new.
    history = R"({"historyId":"120"})";
    // 1.5 + 120 + 480 puts the clock at 601.5 s, just past the calendar's second poll, which falls
    // due 600 s after its first.
    advance(480, 5); // the calendar, 600 s after its first look
    ASSERT_EQ(posted.size(), 2);
    // The key carries the new start, so each distinct move of the same event gets its own banner.
    EXPECT_EQ(posted[1].dedupeKey, QStringLiteral("live:cal:mv:standup:2026-03-02T16:00:00Z"));
    EXPECT_EQ(posted[1].tag, QStringLiteral("Moved"));
    EXPECT_EQ(posted[1].subtitle, QStringLiteral("Moved to Today 4:00 to 4:15 PM"));
    // The feed holds the mail item and the moved meeting.
    EXPECT_EQ(center->book().feed.size(), 2u);
}
