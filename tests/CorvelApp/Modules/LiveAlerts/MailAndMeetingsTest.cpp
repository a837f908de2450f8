// The mail page's unread list and the next-meeting calendar through the real
// authorised GET against a scripted Gmail and Google Calendar on 127.0.0.1,
// and the desktop's calendar file merged with the Google events.
#include "Modules/Integrations/CalendarNext.h"
#include "Modules/LiveAlerts/GoogleCalendarFeed.h"
#include "Modules/Mail/MailState.h"
#include "Platform/LinuxEventStore.h"

#include "LiveHarness.h"

#include <CorvelCore/AtomicFile.h>

#include <QSignalSpy>
#include <QTest>

using corvel::test::LiveHarness;
using corvel::test::ScriptedServer;
using namespace std::chrono;

namespace {

QByteArray metadata(const char* id, const char* labels, const char* snippet = "Hello")
{
    return QByteArray("{\"id\":\"") + id + "\",\"threadId\":\"t" + id + "\",\"labelIds\":[" + labels +
           "],\"snippet\":\"" + snippet +
           "\",\"payload\":{\"headers\":[{\"name\":\"From\",\"value\":\"Ada <ada@example.com>\"},"
           "{\"name\":\"Subject\",\"value\":\"Note " +
           id + "\"}]}}";
}

} // namespace

class Mail : public LiveHarness {
protected:
    MailState mail;
    GoogleCalendarFeed* noFeed = nullptr;
    QByteArray list = R"({"messages":[{"id":"a"},{"id":"b"},{"nothing":1},{"id":"c"}]})";
    int labelStatus = 200;
    QByteArray label = R"({"messagesUnread": 57})";
    bool holdMessages = false;

    void SetUp() override
    {
        LiveHarness::SetUp();
        routes["/gmail/v1/users/me/messages"] = [this](const auto&) { return json(list); };
        routes["/gmail/v1/users/me/labels/INBOX"] = [this](const auto&) { return json(label, labelStatus); };
        routes["/gmail/v1/users/me/messages/a"] = [](const auto&) {
            return json(metadata("a", R"("INBOX","UNREAD")", "two\\t words\\n\\n here "));
        };
        routes["/gmail/v1/users/me/messages/b"] = [](const auto&) {
            return json(metadata("b", R"("INBOX")"));
        };
        routes["/gmail/v1/users/me/messages/c"] = [](const auto&) {
            return json(metadata("c", R"("INBOX","UNREAD")"));
        };
        mail.setClock([this] { return now; });
        mail.setDelays(&delays);
        mail.link = [this] {
            GoogleLink link;
            link.http = state.get();
            link.connections = [this] { return state->store().connections(); };
            link.rejected = [this](const QString& id) { state->markNeedsReconnect(id); };
            link.feed = noFeed;
            return std::optional(link);
        };
    }

    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !mail.fetching(); }));
    }
};

TEST_F(Mail, ListsTheUnreadInbox)
{
    mail.refresh();
    EXPECT_EQ(mail.status(), MailState::Status::loading);
    mail.refresh(); // dropped while the first runs
    settle();
    ASSERT_EQ(mail.status(), MailState::Status::ready);
    ASSERT_EQ(mail.unread().size(), 2u) << "b lost its unread label before its details came";
    EXPECT_EQ(mail.unread()[0].id, QStringLiteral("a"));
    EXPECT_EQ(mail.unread()[0].thread, QStringLiteral("ta"));
    EXPECT_EQ(mail.unread()[0].sender, QStringLiteral("Ada"));
    EXPECT_EQ(mail.unread()[0].subject, QStringLiteral("Note a"));
    EXPECT_EQ(mail.unread()[0].preview, QStringLiteral("two words here "));
    EXPECT_EQ(mail.unread()[0].link,
              QStringLiteral("https://mail.google.com/mail/u/ada@example.com/#inbox/ta"));
    EXPECT_EQ(mail.total(), 57);
    EXPECT_EQ(mail.updated(), now);
    EXPECT_EQ(requestsTo("/gmail/v1/users/me/messages"), 1) << "a refresh while one runs makes no request";
    const auto asked = query(server.requests().first());
    EXPECT_EQ(asked.value(2), std::pair(QStringLiteral("maxResults"), QStringLiteral("8")));

    // A refresh with the list on show keeps it while it runs; a failing label falls back to the count.
    label = R"({"messagesUnread": 1})";
    mail.refresh();
    EXPECT_EQ(mail.status(), MailState::Status::ready);
    settle();
    EXPECT_EQ(mail.total(), 3) << "never fewer than listed";
    labelStatus = 500;
    mail.refresh();
    settle();
    EXPECT_EQ(mail.total(), 3);
    EXPECT_EQ(mail.status(), MailState::Status::ready);
    // A count of another kind, or beyond what a count can be, is no count
    // (2^32 + 57 once wrapped round to 57).
    labelStatus = 200;
    for (const char* count : {R"("57")", "4294967353", "1e300", "57.5"}) {
        SCOPED_TRACE(count);
        label = QByteArray(R"({"messagesUnread": )") + count + "}";
        mail.refresh();
        settle();
        EXPECT_EQ(mail.total(), 3);
    }
}

TEST_F(Mail, FailuresAndRefusals)
{
    mail.refresh();
    settle();
    ASSERT_EQ(mail.unread().size(), 2u);
    routes["/gmail/v1/users/me/messages/c"] = [](const auto&) { return json("{}", 502); };
    mail.refresh();
    settle();
    EXPECT_EQ(mail.status(), MailState::Status::failed);
    EXPECT_EQ(mail.unread().size(), 2u) << "the old list stays";

    routes["/gmail/v1/users/me/messages"] = [](const auto&) { return json("{}", 401); };
    mail.refresh();
    settle();
    EXPECT_EQ(mail.status(), MailState::Status::reconnect);
    EXPECT_TRUE(mail.unread().empty());
    EXPECT_EQ(mail.total(), 0);
    EXPECT_TRUE(state->store().connection(QStringLiteral("mail"))->needsReconnect);
    mail.refresh();
    EXPECT_EQ(mail.status(), MailState::Status::reconnect) << "no usable account left";

    MailState unlinked;
    unlinked.refresh();
    EXPECT_EQ(unlinked.status(), MailState::Status::notConnected);
}

TEST_F(Mail, FetchesOnlyWhileShownAndWhenStale)
{
    mail.setActive(true);
    settle();
    EXPECT_EQ(requestsTo("/gmail/v1/users/me/messages"), 1);
    mail.setActive(false);
    now += seconds(100);
    mail.setActive(true);
    QTest::qWait(50);
    EXPECT_EQ(requestsTo("/gmail/v1/users/me/messages"), 1) << "100 s old is fresh enough";
    delays.advance(300);
    settle();
    EXPECT_EQ(requestsTo("/gmail/v1/users/me/messages"), 2) << "every 300 s while shown";
    mail.setActive(false);
    delays.advance(900);
    QTest::qWait(50);
    EXPECT_EQ(requestsTo("/gmail/v1/users/me/messages"), 2);
    now += seconds(121);
    mail.setActive(true);
    settle();
    EXPECT_EQ(requestsTo("/gmail/v1/users/me/messages"), 3);

    mail.loadDemo(now);
    mail.setActive(true);
    mail.refresh();
    EXPECT_EQ(mail.unread().size(), 4u);
    EXPECT_EQ(delays.pending(), 0) << "a demonstration starts no timer";
}

TEST(MailPreview, SpacesAndLength)
{
    EXPECT_EQ(MailState::preview(QStringLiteral("\ta\n\nb  c ")), QStringLiteral(" a b c "));
    EXPECT_EQ(MailState::preview(QString(200, QLatin1Char('x'))).size(), 140);
    MailState::Mail m;
    m.thread = QStringLiteral("t1");
    EXPECT_EQ(m.webLink(), QStringLiteral("https://mail.google.com/mail/u/0/#inbox/t1"));
}

// ---- The next meeting ----

namespace {

CalendarNext::Event ev(const char* title, int startMinutes, int endMinutes, const char* id = "x")
{
    const CalendarNext::TimePoint base{seconds(1'772'442'000)};
    CalendarNext::Event e;
    e.id = QLatin1String(id);
    e.title = QLatin1String(title);
    e.start = base + minutes(startMinutes);
    e.end = base + minutes(endMinutes);
    return e;
}

QStringList titles(const QList<CalendarNext::Event>& events)
{
    QStringList out;
    for (const auto& e : events)
        out.append(e.title);
    return out;
}

} // namespace

TEST(MeetingMerge, TwinsEndsAndTheDay)
{
    const CalendarNext::TimePoint now{seconds(1'772'442'000)};
    const CalendarNext::TimePoint end = now + hours(10);
    CalendarNext::Event twin59 = ev("Sync", 30, 60, "g:1");
    twin59.start += seconds(59);
    CalendarNext::Event apart60 = ev("Sync", 30, 60, "g:2");
    apart60.start -= seconds(60);
    const QList<CalendarNext::Event> merged = CalendarNext::merge(
        {ev("Sync", 30, 60, "l"), ev("Lunch", 120, 150, "l2")},
        {twin59, apart60, ev("sync", 30, 60, "g:3"), ev("Over", -60, 0, "g:4"), ev("Late", 600, 660, "g:5"),
         ev("Early", 10, 20, "g:6"), ev("Early", 10, 21, "g:7")},
        now, end);
    EXPECT_EQ(titles(merged),
              (QStringList{QStringLiteral("Early"), QStringLiteral("Sync"), QStringLiteral("Sync"),
                           QStringLiteral("sync"), QStringLiteral("Lunch")}));
    EXPECT_EQ(merged[1].id, QStringLiteral("g:2")) << "60 s apart is another meeting";
    EXPECT_EQ(merged[2].id, QStringLiteral("l")) << "59 s apart is the same one";
}

class Meetings : public LiveHarness {
protected:
    CalendarNext calendar;
    std::unique_ptr<GoogleCalendarFeed> feed;
    std::unique_ptr<LinuxEventStore> store;
    corvel::Calendar newYork = *corvel::Calendar::make("America/New_York", "en_US");

    void SetUp() override
    {
        LiveHarness::SetUp();
        now = newYork.date({2026, 3, 2, 9, 0, 0}).value();
        routes["/calendar/v3/calendars/primary/events"] = [](const auto&) {
            return json(R"({"items":[
              {"id":"g1","summary":"Design review","start":{"dateTime":"2026-03-02T15:00:00Z"},
               "end":{"dateTime":"2026-03-02T16:00:00Z"},"hangoutLink":"https://meet.google.com/a-b-c"},
              {"id":"g2","summary":"Standup","start":{"dateTime":"2026-03-02T14:00:20Z"},
               "end":{"dateTime":"2026-03-02T14:15:00Z"}}]})");
        };
        feed = std::make_unique<GoogleCalendarFeed>(*state, [this] { return now; });
        const std::string ics =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
            "BEGIN:VEVENT\r\nUID:standup\r\nSUMMARY:Standup\r\nDTSTART:20260302T140000Z\r\n"
            "DTEND:20260302T141500Z\r\nLOCATION:https://acme.zoom.us/j/5 room 2\r\nEND:VEVENT\r\n"
            "BEGIN:VEVENT\r\nUID:lunch\r\nSUMMARY:Lunch\r\nDTSTART:20260302T170000Z\r\n"
            "DTEND:20260302T180000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        ASSERT_FALSE(corvel::AtomicFile::write(dir / "calendar.ics", ics));
    }

    void linkGoogle(QList<Connection> keep)
    {
        ASSERT_TRUE(state->store().persist(keep));
        calendar.setClock([this] { return now; }, [this] { return newYork; });
        calendar.link = [this] {
            GoogleLink link;
            link.http = state.get();
            link.connections = [this] { return state->store().connections(); };
            link.rejected = [this](const QString& id) { state->markNeedsReconnect(id); };
            link.feed = feed.get();
            return std::optional(link);
        };
    }

    void watchFile()
    {
        store = std::make_unique<LinuxEventStore>(LinuxEventStore::Sources{
            {{dir / "calendar.ics", QStringLiteral("Work"), QColor(Qt::blue)}}, {}, {}});
        calendar.watch(
            *store, [this] { return now; }, [this] { return newYork; });
    }

    bool waitForTitles(const QStringList& want)
    {
        return QTest::qWaitFor([&] { return titles(calendar.events()) == want; }, 5000);
    }
};

TEST_F(Meetings, FileAndGoogleTogether)
{
    linkGoogle({corvel::test::liveConnection("cal", "google-calendar", "google")});
    watchFile();
    ASSERT_TRUE(
        waitForTitles({QStringLiteral("Standup"), QStringLiteral("Design review"), QStringLiteral("Lunch")}))
        << titles(calendar.events()).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(calendar.googleState(), CalendarNext::GoogleState::ready);
    EXPECT_TRUE(calendar.googleConnected());
    EXPECT_TRUE(calendar.allowed());
    const QList<CalendarNext::Event> events = calendar.events();
    EXPECT_EQ(events[0].calendar, QStringLiteral("Work"))
        << "the desktop's standup; Google's twin is left out";
    EXPECT_EQ(events[0].link, QUrl(QStringLiteral("https://acme.zoom.us/j/5")));
    EXPECT_EQ(events[1].id, QStringLiteral("g:g1"));
    EXPECT_EQ(events[1].calendar, QStringLiteral("Google"));
    EXPECT_EQ(events[1].link, QUrl(QStringLiteral("https://meet.google.com/a-b-c")));
    EXPECT_EQ(calendar.next()->title, QStringLiteral("Standup"));
    now = newYork.date({2026, 3, 2, 9, 5, 0}).value();
    EXPECT_EQ(calendar.upcoming(now)->title, QStringLiteral("Design review")) << "the standup is under way";
}

TEST_F(Meetings, GoogleWithoutTheDesktopsCalendar)
{
    linkGoogle({corvel::test::liveConnection("cal", "google-calendar", "google")});
    calendar.refreshGoogle();
    ASSERT_TRUE(waitForTitles({QStringLiteral("Standup"), QStringLiteral("Design review")}));
    EXPECT_TRUE(calendar.allowed()) << "Google alone is a calendar";

    // The credential refused: marked, emptied, reconnect.
    routes["/calendar/v3/calendars/primary/events"] = [](const auto&) { return json("{}", 401); };
    now += minutes(2);
    calendar.refreshGoogle();
    ASSERT_TRUE(waitForTitles({}));
    EXPECT_EQ(calendar.googleState(), CalendarNext::GoogleState::reconnect);
    EXPECT_TRUE(state->store().connection(QStringLiteral("cal"))->needsReconnect);
    EXPECT_FALSE(calendar.allowed());
}

TEST_F(Meetings, TheDesktopsCalendarWithoutGoogle)
{
    linkGoogle({corvel::test::liveConnection("mail", "gmail", "google")});
    watchFile();
    calendar.refreshGoogle();
    ASSERT_TRUE(waitForTitles({QStringLiteral("Standup"), QStringLiteral("Lunch")}));
    EXPECT_EQ(calendar.googleState(), CalendarNext::GoogleState::notConnected);
    EXPECT_EQ(requestsTo("/calendar/v3/calendars/primary/events"), 0);

    // A server error keeps what Google said last.
    CalendarNext other;
    linkGoogle({corvel::test::liveConnection("cal", "google-calendar", "google")});
    other.link = calendar.link;
    other.setClock([this] { return now; }, [this] { return newYork; });
    other.refreshGoogle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.events().size() == 2; }, 5000));
    routes["/calendar/v3/calendars/primary/events"] = [](const auto&) { return json("{}", 500); };
    now += minutes(2);
    other.refreshGoogle();
    QTest::qWait(200);
    EXPECT_EQ(other.events().size(), 2);
    EXPECT_EQ(other.googleState(), CalendarNext::GoogleState::ready);
}
