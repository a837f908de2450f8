// The Gmail, Google Calendar and GitHub sources through the real authorised
// GET of the integrations state, against recorded replies from a scripted
// service on 127.0.0.1.
#include "Modules/LiveAlerts/CalendarSource.h"
#include "Modules/LiveAlerts/GitHubSource.h"
#include "Modules/LiveAlerts/GmailSource.h"
#include "Modules/LiveAlerts/GoogleCalendarFeed.h"
#include "Modules/LiveAlerts/LiveDemo.h"

#include "AwaitTask.h"
#include "LiveHarness.h"

using corvel::test::await;
using corvel::test::LiveHarness;
using corvel::test::ScriptedServer;
using namespace std::chrono;

namespace {

// The "from" header name is lower-case while "Subject" is capitalised. internal is spliced in raw,
// so a string date must bring its own quotes; the default's 1772442000000 ms is the harness's now.
QByteArray message(const char* id, const char* labels, const char* from = "Ada Finch <ada@example.com>",
                   const char* subject = "Launch", const char* internal = "\"1772442000000\"")
{
    return QByteArray("{\"id\":\"") + id + "\",\"threadId\":\"t-" + id + "\",\"labelIds\":[" + labels +
           "],\"internalDate\":" + internal + ",\"payload\":{\"headers\":[{\"name\":\"from\",\"value\":\"" +
           from + "\"},{\"name\":\"Subject\",\"value\":\"" + subject + "\"}]}}";
}

QStringList ids(const std::vector<LiveItem>& items)
{
    QStringList out;
    for (const LiveItem& item : items)
        out.append(item.id);
    return out;
}

// Baselined at the given history id, with nothing seen yet.
LiveCursor baselinedAt(const char* history)
{
    LiveCursor cursor;
    cursor.baselined = true;
    cursor.historyId = QLatin1String(history);
    return cursor;
}

} // namespace

class Gmail : public LiveHarness {
protected:
    // An id with no entry gets a 404 from its route.
    std::map<QByteArray, QByteArray> messages; // id to metadata reply (200)
    // One page per history request; once they run out, the route answers id 900 with no records.
    QList<QByteArray> historyPages;            // answered in turn

    void SetUp() override
    {
        LiveHarness::SetUp();
        // Every baseline in these tests comes from this profile id.
        routes["/gmail/v1/users/me/profile"] = [](const auto&) { return json(R"({"historyId":"500"})"); };
        routes["/gmail/v1/users/me/history"] = [this](const auto&) {
            return historyPages.isEmpty() ? json(R"({"historyId":"900"})") : json(historyPages.takeFirst());
        };
        // Only these ids have routes; others get the harness's 404. Each lambda holds a pointer to
        // a string literal, so id stays valid after the loop.
        for (const char* id : {"m1", "m2", "m3", "m4", "m5", "m6", "m7", "read"})
            routes[QByteArray("/gmail/v1/users/me/messages/") + id] = [this, id](const auto&) {
                const auto it = messages.find(id);
                // messages is read at request time, so entries added after SetUp are served.
                return it == messages.end() ? json("{}", 404) : json(it->second);
            };
    }

    // A new source on each call, with the account alias that goes into mail links; a failed poll
    // fails the test and yields an empty LivePoll.
    LivePoll poll(const LiveCursor& cursor)
    {
        GmailSource source(QStringLiteral("mail"), QStringLiteral("ada@example.com"), *state);
        LivePollResult result = await(source.poll(cursor, now));
        EXPECT_TRUE(result.ok());
        return result.ok() ? result.value() : LivePoll{};
    }
};

TEST_F(Gmail, FirstLookTakesABaseline)
{
    LiveCursor cursor;
    cursor.seen = {QStringLiteral("old")};
    // An unbaselined cursor is baselined from the profile: no items, nothing counted, seen carried
    // over unchanged, the poll time recorded, and no history request made.
    const LivePoll first = poll(cursor);
    EXPECT_TRUE(first.items.empty());
    EXPECT_EQ(first.more, 0);
    EXPECT_TRUE(first.cursor.baselined);
    EXPECT_EQ(first.cursor.historyId, QStringLiteral("500"));
    EXPECT_EQ(first.cursor.seen, QStringList{QStringLiteral("old")});
    EXPECT_EQ(first.cursor.lastPoll, now);
    EXPECT_EQ(requestsTo("/gmail/v1/users/me/history"), 0);

    LiveCursor noHistory;
    noHistory.baselined = true;
    EXPECT_EQ(poll(noHistory).cursor.historyId, QStringLiteral("500")) << "baselined without an id: again";

    // The profile's history id arrives as a number instead of text.
    routes["/gmail/v1/users/me/profile"] = [](const auto&) { return json(R"({"historyId": 500})"); };
    GmailSource source(QStringLiteral("mail"), QString(), *state);
    const LivePollResult numeric = await(source.poll(LiveCursor{}, now));
    ASSERT_FALSE(numeric.ok());
    // A 200 reply whose body cannot be used is reported as a server failure carrying status 200.
    EXPECT_EQ(numeric.failure(), RunFailure::server(200)) << "a number where text belongs is unusable";
}

TEST_F(Gmail, NewestThreeFetchedTheRestCountedAndReadMailDropped)
{
    // Distinct added ids in order are m1, m2, m3, read, m4, m5. Record 505 removes UNREAD from
    // "read" but only STARRED from m4, so only "read" counts as read.
    historyPages = {R"({"historyId":"610","history":[
        {"id":"501","messagesAdded":[{"message":{"id":"m1","threadId":"t-m1"}}]},
        {"id":"502","messagesAdded":[{"message":{"id":"m2"}},{"message":{"id":"m1"}}]},
        {"id":"503","messagesAdded":[{"message":{"id":"m3"}},{"message":{"id":"read"}}]},
        {"id":"504","messagesAdded":[{"message":{"id":"m4"}},{"message":{"id":"m5"}}]},
        {"id":"505","labelsRemoved":[{"message":{"id":"read"},"labelIds":["UNREAD"]},
                                     {"message":{"id":"m4"},"labelIds":["STARRED"]}]}]})"};
    messages["m3"] = message("m3", R"("INBOX","UNREAD","CATEGORY_PERSONAL")", "<bob@example.com>", "   ");
    messages["m4"] = message("m4", R"("INBOX","UNREAD")", "", "Numbers", "\"soon\"");
    // m5 no longer carries UNREAD when its details are fetched, so it yields no item but stays in
    // seen.
    messages["m5"] = message("m5", R"("INBOX")"); // read before its details came

    const LivePoll p = poll(baselinedAt("500"));
    // The newest three of the five not read, m3, m4 and m5, are fetched, and m5 yields nothing; m1
    // and m2 are only counted in more.
    EXPECT_EQ(ids(p.items), (QStringList{QStringLiteral("gmail:m3"), QStringLiteral("gmail:m4")}));
    EXPECT_EQ(p.more, 2) << "m1 and m2 are counted, not fetched";
    // The mail marked read is reported by item id, so its banner can be taken away, and its
    // details are never fetched.
    EXPECT_EQ(p.dropped, QStringList{QStringLiteral("gmail:read")});
    EXPECT_EQ(p.cursor.historyId, QStringLiteral("610"));
    // All five unread ids are remembered, whether fetched, counted, or read before their details
    // came.
    EXPECT_EQ(p.cursor.seen, (QStringList{QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3"),
                                          QStringLiteral("m4"), QStringLiteral("m5")}));
    EXPECT_EQ(requestsTo("/gmail/v1/users/me/messages/m1"), 0);
    EXPECT_EQ(requestsTo("/gmail/v1/users/me/messages/read"), 0);

    const LiveItem& m3 = p.items[0];
    // CATEGORY_PERSONAL makes the type gmail.important instead of gmail.mail.
    EXPECT_EQ(m3.type, QStringLiteral("gmail.important")) << "personal counts as important";
    EXPECT_EQ(m3.title, QStringLiteral("bob@example.com"));
    EXPECT_EQ(m3.subtitle, QStringLiteral("(no subject)"));
    EXPECT_EQ(m3.date, system_clock::time_point(seconds(1'772'442'000)));
    // The link uses the account alias in the u/ path and the thread id after #inbox/.
    EXPECT_EQ(m3.url, QStringLiteral("https://mail.google.com/mail/u/ada@example.com/#inbox/t-m3"));
    const LiveItem& m4 = p.items[1];
    EXPECT_EQ(m4.type, QStringLiteral("gmail.mail"));
    // An empty From header gives the title "New email".
    EXPECT_EQ(m4.title, QStringLiteral("New email"));
    EXPECT_EQ(m4.date, now) << "an internal date that is no number";

    // The history request asked for both kinds of change in the inbox.
    const auto asked = query(server.requests().first());
    EXPECT_EQ(asked.value(1), std::pair(QStringLiteral("historyTypes"), QStringLiteral("messageAdded")));
    EXPECT_EQ(asked.value(2), std::pair(QStringLiteral("historyTypes"), QStringLiteral("labelRemoved")));
    EXPECT_EQ(asked.value(3), std::pair(QStringLiteral("labelId"), QStringLiteral("INBOX")));
}

TEST_F(Gmail, ExpiredHistoryStartsAgain)
{
    // Gmail answers 404 for a history id it no longer keeps; the poll still succeeds.
    routes["/gmail/v1/users/me/history"] = [](const auto&) { return json("{}", 404); };
    const LivePoll p = poll(baselinedAt("1"));
    EXPECT_TRUE(p.items.empty());
    EXPECT_TRUE(p.cursor.baselined);
    // The source takes a fresh baseline from the profile instead of failing.
    EXPECT_EQ(p.cursor.historyId, QStringLiteral("500"));
}

TEST_F(Gmail, HistoryBeyondThreePagesWaitsForTheNextPoll)
{
    // Four pages, each passing the token for the next; all share the mailbox id 990.
    historyPages = {
        R"({"historyId":"990","nextPageToken":"p2","history":[{"id":"601","messagesAdded":[{"message":{"id":"m1"}}]}]})",
        R"({"historyId":"990","nextPageToken":"p3","history":[{"id":"602","messagesAdded":[{"message":{"id":"m2"}}]}]})",
        R"({"historyId":"990","nextPageToken":"p4","history":[{"id":"603","messagesAdded":[{"message":{"id":"m3"}}]}]})",
        R"({"historyId":"990","history":[{"id":"604","messagesAdded":[{"message":{"id":"m4"}}]}]})"};
    for (const char* id : {"m1", "m2", "m3", "m4"})
        messages[id] = message(id, R"("INBOX","UNREAD")");
    const LivePoll first = poll(baselinedAt("600"));
    // The first three pages each bring one message, so the poll fetches all three of them.
    EXPECT_EQ(requestsTo("/gmail/v1/users/me/history"), 3) << "a fourth page is not read in the same poll";
    EXPECT_EQ(first.items.size(), 3u);
    EXPECT_EQ(first.cursor.historyId, QStringLiteral("603"))
        << "the cursor stays at the last record read, not the mailbox's newest id";
    const QList<std::pair<QString, QString>> third = query(server.requests()[2]);
    // Each page request repeats the start id 600 and carries the token from the page before, so
    // the third carries p3.
    EXPECT_EQ(third.value(0).second, QStringLiteral("600")) << "every page starts at the same id";
    EXPECT_EQ(third.value(5), std::pair(QStringLiteral("pageToken"), QStringLiteral("p3")));

    // Starting from record 603, the one page left is served and the cursor reaches the mailbox id.
    const LivePoll second = poll(first.cursor);
    EXPECT_EQ(ids(second.items), QStringList{QStringLiteral("gmail:m4")}) << "announced by the next poll";
    EXPECT_EQ(second.cursor.historyId, QStringLiteral("990"));
}

TEST_F(Gmail, MailWhoseDetailsFailedIsAnnouncedLater)
{
    routes["/gmail/v1/users/me/history"] = [](const auto&) {
        // One record, 650, adds m1 and m2; the mailbox is at 700.
        return json(R"({"historyId":"700","history":[{"id":"650","messagesAdded":[{"message":{"id":"m1"}},
                                                                                {"message":{"id":"m2"}}]}]})");
    };
    messages["m1"] = message("m1", R"("INBOX","UNREAD")");
    // Details of m2 fail with 400, while m1's are served.
    routes["/gmail/v1/users/me/messages/m2"] = [](const auto&) { return json("{\"error\":1}", 400); };
    const LivePoll first = poll(baselinedAt("640"));
    EXPECT_EQ(ids(first.items), QStringList{QStringLiteral("gmail:m1")});
    EXPECT_EQ(first.cursor.seen, QStringList{QStringLiteral("m1")}) << "m2 is not passed over";
    // Because m2 still waits, the cursor stays at the start id 640, so the next poll reads record
    // 650 again.
    EXPECT_EQ(first.cursor.historyId, QStringLiteral("640")) << "the cursor stays behind m2";

    messages["m2"] = message("m2", R"("INBOX","UNREAD")", "Lee <lee@example.com>", "Thursday");
    // Replaces the failing route, so the next poll can fetch m2's details.
    routes["/gmail/v1/users/me/messages/m2"] = [this](const auto&) { return json(messages["m2"]); };
    const LivePoll second = poll(first.cursor);
    // Reading record 650 again brings up m1 as well, but it is already in seen.
    EXPECT_EQ(ids(second.items), QStringList{QStringLiteral("gmail:m2")}) << "m1 is not repeated";
    EXPECT_EQ(second.items[0].title, QStringLiteral("Lee"));
    EXPECT_EQ(second.cursor.historyId, QStringLiteral("700"));
}

TEST_F(Gmail, ServerErrorsFailThePoll)
{
    // A 503 from history fails the poll with that status.
    routes["/gmail/v1/users/me/history"] = [](const auto&) { return json("{}", 503); };
    GmailSource source(QStringLiteral("mail"), QString(), *state);
    const LivePollResult failed = await(source.poll(baselinedAt("1"), now));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.failure(), RunFailure::server(503));
    // A 401 fails the poll as a rejection instead of a server error.
    routes["/gmail/v1/users/me/history"] = [](const auto&) { return json("{}", 401); };
    const LivePollResult refused = await(source.poll(baselinedAt("1"), now));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure(), RunFailure::rejected());
}

TEST(GmailItem, EmptyAccountLinksToTheFirstInbox)
{
    // A LiveHTTP whose get always fails as offline; item builds from the JSON it is given and
    // makes no request.
    struct NoHTTP : LiveHTTP {
        QCoro::Task<Outcome<HTTPReply, RunFailure>> get(QString, QString, QList<QueryItem>,
                                                        QMap<QString, QString>) override
        {
            co_return RunFailure::offline();
        }
    } http;
    const GmailSource source(QStringLiteral("c"), QString(), http);
    const auto item = source.item(corvel::Json::parse(R"({"labelIds":["INBOX","UNREAD"]})"),
                                  QStringLiteral("x"), QStringLiteral("tx"), LiveTime{});
    ASSERT_TRUE(item);
    // With no account alias, the link uses mailbox 0.
    EXPECT_EQ(item->url, QStringLiteral("https://mail.google.com/mail/u/0/#inbox/tx"));
    EXPECT_EQ(item->id, QStringLiteral("gmail:x"));
}

// ---- Google Calendar ----

namespace {

// The title is "Sync " plus the id, and the link is under calendar.example; extra is spliced in
// raw, so it must start with a comma.
QByteArray event(const char* id, const char* start, const char* end, const char* extra = "")
{
    return QByteArray("{\"id\":\"") + id + "\",\"summary\":\"Sync " + id + "\",\"start\":{\"dateTime\":\"" +
           start + "\"},\"end\":{\"dateTime\":\"" + end + "\"},\"htmlLink\":\"https://calendar.example/" +
           id + "\"" + extra + "}";
}

corvel::Calendar newYork()
{
    return *corvel::Calendar::make("America/New_York", "en_US");
}

} // namespace

TEST(GoogleEvents, ParserKeepsWhatCanBeShown)
{
    // Seven events in all: a cancelled one, one with no id, an all-day one, one the user declined,
    // and three that can be shown.
    const QByteArray body =
        "{\"items\":[" +
        event("cancelled", "2026-03-02T15:00:00Z", "2026-03-02T16:00:00Z", ",\"status\":\"cancelled\"") +
        ",{\"summary\":\"no id\",\"start\":{\"dateTime\":\"2026-03-02T15:00:00Z\"},\"end\":{"
        "\"dateTime\":\"2026-03-02T16:00:00Z\"}}," +
        "{\"id\":\"allday\",\"start\":{\"date\":\"2026-03-02\"},\"end\":{\"date\":\"2026-03-03\"}}," +
        event("declined", "2026-03-02T15:00:00Z", "2026-03-02T16:00:00Z",
              ",\"attendees\":[{\"self\":true,\"responseStatus\":\"declined\"}]") +
        "," +
        event("both", "2026-03-02T15:00:00Z", "2026-03-02T16:00:00Z",
              ",\"hangoutLink\":\"https://meet.google.com/aaa-bbbb-ccc\",\"conferenceData\":{"
              "\"entryPoints\":[{\"entryPointType\":\"video\",\"uri\":\"https://zoom.us/j/1\"}]},"
              "\"attendees\":[{\"email\":\"x\"},{\"self\":true,\"responseStatus\":\"needsAction\"}],"
              "\"organizer\":{\"displayName\":\"Ada\",\"email\":\"ada@example.com\"}") +
        "," +
        event("phone", "2026-03-02T17:00:00.500Z", "2026-03-02T18:00:00Z",
              ",\"conferenceData\":{\"entryPoints\":[{\"entryPointType\":\"phone\",\"uri\":\"tel:+1\"}]},"
              "\"location\":\"Room 2 https://acme.zoom.us/j/9?pwd=x, then lunch\","
              "\"organizer\":{\"self\":true,\"displayName\":\"Me\"}") +
        ",{\"id\":\"untitled\",\"start\":{\"dateTime\":\"2026-03-02T19:00:00Z\"},\"end\":{"
        "\"dateTime\":\"2026-03-02T19:30:00Z\"},\"organizer\":{\"email\":\"bo@example.com\"}}]}";
    const auto events = GoogleEventParser::parse(body);
    ASSERT_TRUE(events);
    // The cancelled, id-less, all-day and declined events are dropped; the other three keep their
    // order.
    ASSERT_EQ(events->size(), 3u);
    const GoogleEvent& both = (*events)[0];
    EXPECT_EQ(both.id, QStringLiteral("both"));
    // The hangout link is taken over a video entry point that points elsewhere.
    EXPECT_EQ(both.link, QUrl(QStringLiteral("https://meet.google.com/aaa-bbbb-ccc")))
        << "the hangout link wins";
    // The response is the self attendee's, whatever the other attendees say.
    EXPECT_EQ(both.response, QStringLiteral("needsAction"));
    EXPECT_EQ(both.organizer, QStringLiteral("Ada"));
    const GoogleEvent& phone = (*events)[1];
    // A phone entry point gives no link, so the link is taken from the first URL in the location,
    // up to the white space, with its trailing comma.
    EXPECT_EQ(phone.link, QUrl(QStringLiteral("https://acme.zoom.us/j/9?pwd=x,"))) << "up to the white space";
    // An organizer marked self gives an empty name, even with a display name.
    EXPECT_EQ(phone.organizer, QString()) << "organized by the user";
    EXPECT_FALSE(phone.response);
    const GoogleEvent& untitled = (*events)[2];
    // With no summary the title is "Event", and with no display name the organizer is the email.
    EXPECT_EQ(untitled.title, QStringLiteral("Event"));
    EXPECT_EQ(untitled.organizer, QStringLiteral("bo@example.com"));
    EXPECT_FALSE(untitled.htmlLink);

    // An object without items gives an empty list; text that is not JSON, or an array, gives an
    // empty optional.
    EXPECT_EQ(GoogleEventParser::parse("{}"), std::vector<GoogleEvent>{});
    EXPECT_FALSE(GoogleEventParser::parse("not json"));
    EXPECT_FALSE(GoogleEventParser::parse("[]"));
}

class Calendar : public LiveHarness {
protected:
    QByteArray items = R"({"items":[]})";
    std::unique_ptr<GoogleCalendarFeed> feed;

    void SetUp() override
    {
        LiveHarness::SetUp();
        routes["/calendar/v3/calendars/primary/events"] = [this](const auto&) { return json(items); };
        // The feed reads now directly, so tests age its cache by changing now.
        feed = std::make_unique<GoogleCalendarFeed>(*state, [this] { return now; });
    }

    int fetches() const { return requestsTo("/calendar/v3/calendars/primary/events"); }
};

TEST_F(Calendar, FeedReusesOneAnswerForAMinute)
{
    ASSERT_TRUE(await(feed->events(QStringLiteral("cal"))).ok());
    const auto asked = query(server.requests().first());
    // The window runs from now to 36 hours later, 09:00 on the 2nd to 21:00 on the 3rd, and asks
    // for at most 25 events.
    EXPECT_EQ(asked.value(0), std::pair(QStringLiteral("timeMin"), QStringLiteral("2026-03-02T09:00:00Z")));
    EXPECT_EQ(asked.value(1), std::pair(QStringLiteral("timeMax"), QStringLiteral("2026-03-03T21:00:00Z")));
    EXPECT_EQ(asked.value(4), std::pair(QStringLiteral("maxResults"), QStringLiteral("25")));
    now += seconds(30);
    // 30 s after the fetch the cached answer is reused; 61 s after, it is fetched again.
    ASSERT_TRUE(await(feed->events(QStringLiteral("cal"))).ok());
    EXPECT_EQ(fetches(), 1);
    now += seconds(31);
    ASSERT_TRUE(await(feed->events(QStringLiteral("cal"))).ok());
    EXPECT_EQ(fetches(), 2);
    // The clock set back an hour: the cached answer is not fresh for ever.
    now -= hours(1);
    ASSERT_TRUE(await(feed->events(QStringLiteral("cal"))).ok());
    EXPECT_EQ(fetches(), 3);
    now += seconds(10);
    ASSERT_TRUE(await(feed->events(QStringLiteral("cal"))).ok());
    EXPECT_EQ(fetches(), 3) << "fresh again after the new fetch";

    // Five minutes on, the cache is stale and the new body cannot be parsed, which comes back as a
    // server failure with status 200.
    items = "not json";
    now += minutes(5);
    const auto failed = await(feed->events(QStringLiteral("cal")));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.failure(), RunFailure::server(200));
}

TEST_F(Calendar, InvitationsAndMovesAcrossTheDaylightChange)
{
    // Saturday 2026-03-07, 09:00 in New York; the clocks go forward on Sunday the 8th.
    now = newYork().date({2026, 3, 7, 9, 0, 0}).value();
    // Saturday is still on EST, UTC-5, so now is 14:00Z. The standup on Monday at 14:00Z is 10:00
    // EDT; the invitation at 20:00Z is Saturday 3:00 PM.
    items = "{\"items\":[" + event("standup", "2026-03-09T14:00:00Z", "2026-03-09T14:30:00Z") + "," +
            event("invite", "2026-03-07T20:00:00Z", "2026-03-07T21:00:00Z",
                  ",\"attendees\":[{\"self\":true,\"responseStatus\":\"needsAction\"}]") +
            "]}";
    CalendarSource source(QStringLiteral("cal"), *feed, newYork());
    const LivePollResult first = await(source.poll(LiveCursor{}, now));
    ASSERT_TRUE(first.ok());
    // The first look remembers both starts in known and the pending invitation in seen, and
    // reports neither.
    EXPECT_TRUE(first.value().items.empty()) << "the first look reports nothing";
    EXPECT_EQ(first.value().cursor.known.size(), 2);
    EXPECT_EQ(first.value().cursor.seen, QStringList{QStringLiteral("inv:invite")});

    // Monday's standup moves from 10:00 EDT to 11:00 EDT; a new invitation arrives for Monday,
    // at 9:30 in the morning the day after the change.
    items = "{\"items\":[" + event("standup", "2026-03-09T15:00:00Z", "2026-03-09T15:30:00Z") + "," +
            event("invite", "2026-03-07T20:00:00Z", "2026-03-07T21:00:00Z",
                  ",\"attendees\":[{\"self\":true,\"responseStatus\":\"needsAction\"}]") +
            "," +
            event("review", "2026-03-09T13:30:00Z", "2026-03-09T17:00:00Z",
                  ",\"attendees\":[{\"self\":true,\"responseStatus\":\"needsAction\"}],\"organizer\":{"
                  "\"displayName\":"
                  "\"Ada\"},\"hangoutLink\":\"https://meet.google.com/x-y-z\"") +
            "]}";
    now += minutes(2);
    const LivePollResult second = await(source.poll(first.value().cursor, now));
    ASSERT_TRUE(second.ok());
    const std::vector<LiveItem>& found = second.value().items;
    ASSERT_EQ(found.size(), 2u);
    // A move's id carries the event id and the new start in UTC, and its subtitle the new local
    // time: 15:00Z on Monday is 11:00 EDT.
    EXPECT_EQ(found[0].id, QStringLiteral("cal:mv:standup:2026-03-09T15:00:00Z"));
    EXPECT_EQ(found[0].type, QStringLiteral("calendar.moved"));
    EXPECT_EQ(found[0].subtitle, QStringLiteral("Moved to Mon 11:00 to 11:30 AM"));
    EXPECT_EQ(found[0].url, QStringLiteral("https://calendar.example/standup"));
    // An invitation's id carries only the event id, and the invitation already in seen is not
    // reported again; 13:30Z to 17:00Z reads as 9:30 AM to 1:00 PM EDT, with the organizer's name
    // after.
    EXPECT_EQ(found[1].id, QStringLiteral("cal:inv:review"));
    EXPECT_EQ(found[1].subtitle, QStringLiteral("Mon 9:30 AM to 1:00 PM, from Ada"));
    // The join link comes from the hangout link.
    EXPECT_EQ(found[1].join, QStringLiteral("https://meet.google.com/x-y-z"));

    now += minutes(2);
    const LivePollResult third = await(source.poll(second.value().cursor, now));
    ASSERT_TRUE(third.ok());
    // The same events a third time bring no items.
    EXPECT_TRUE(third.value().items.empty()) << "each change once";
}

TEST(CalendarDiff, MovesStartedEventsAndForgottenOnes)
{
    const corvel::Calendar calendar = newYork();
    // Now is noon in New York on Monday the 2nd.
    const LiveTime now = calendar.date({2026, 3, 2, 12, 0, 0}).value();
    const auto at = [&](int day, int hour, int minute = 0) {
        return calendar.date({2026, 3, day, hour, minute, 0}).value();
    };
    const auto make = [](const char* id, LiveTime start, LiveTime end, const char* response = nullptr) {
        GoogleEvent e;
        e.id = QLatin1String(id);
        e.title = QLatin1String(id);
        e.start = start;
        e.end = end;
        if (response)
            e.response = QLatin1String(response);
        return e;
    };
    LiveCursor cursor;
    cursor.baselined = true;
    // started was known at 11:00 and both at 14:00; back is not known yet.
    cursor.known = {{QStringLiteral("started"), LiveParse::format(at(2, 11))},
                    {QStringLiteral("both"), LiveParse::format(at(2, 14))}};
    const LivePoll p = CalendarSource::diff({make("started", at(2, 11, 30), at(2, 13)),
                                             make("both", at(2, 15), at(2, 16), "needsAction"),
                                             make("back", at(3, 10), at(3, 11))},
                                            cursor, QStringLiteral("cal"), now, calendar);
    // started was due at 11:00 and moves to 11:30, both before now, and yields nothing; back is
    // new but no invitation and yields nothing; both moved and is an unanswered invitation.
    ASSERT_EQ(p.items.size(), 1u);
    EXPECT_EQ(p.items[0].id, QStringLiteral("cal:inv:both"))
        << "a new invitation that also moved is one item";
    // The invitation's subtitle has no ", from" part because this event has no organizer.
    EXPECT_EQ(p.items[0].subtitle, QStringLiteral("Today 3:00 to 4:00 PM"));
    EXPECT_EQ(p.cursor.known.value(QStringLiteral("started")), LiveParse::format(at(2, 11, 30)));
    // Every event's current start is recorded, back's included.
    EXPECT_EQ(p.cursor.known.size(), 3);

    // Moving back and again: each distinct start once while remembered.
    LiveCursor moved = p.cursor;
    // Runs one diff with back at the given start, keeps the cursor it returns, and counts the
    // items.
    const auto movedTo = [&](LiveTime start) {
        const LivePoll next = CalendarSource::diff({make("back", start, start + hours(1))}, moved,
                                                   QStringLiteral("cal"), now, calendar);
        moved = next.cursor;
        return next.items.size();
    };
    EXPECT_EQ(movedTo(at(3, 11)), 1u);
    EXPECT_EQ(movedTo(at(3, 10)), 1u);
    // 11:00 on the 3rd was announced by the first move, so coming back to it raises nothing.
    EXPECT_EQ(movedTo(at(3, 11)), 0u);
}

TEST(CalendarWhen, FollowsTheLocalesClock)
{
    struct Row {
        const char* locale;
        int startHour, startMinute, endHour, endMinute, day;
        const char* text;
    };
    // Now is 8:00 on Monday the 2nd, so the 2nd reads Today, the 3rd Tomorrow and the 6th its
    // weekday. In en_US a period both times share is written once, and 11:30 AM to 12:30 PM keeps
    // both; en_GB pads the hour to two digits.
    const Row rows[] = {
        {"en_US", 15, 0, 16, 0, 2, "Today 3:00 to 4:00 PM"},
        {"en_US", 11, 30, 12, 30, 3, "Tomorrow 11:30 AM to 12:30 PM"},
        {"en_US", 9, 0, 9, 45, 6, "Fri 9:00 to 9:45 AM"},
        // A 24-hour locale has no day-period words to share or drop.
        {"de_DE", 15, 0, 16, 0, 2, "Today 15:00 to 16:00"},
        {"en_GB", 9, 0, 9, 45, 6, "Fri 09:00 to 09:45"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const corvel::Calendar calendar = *corvel::Calendar::make("America/New_York", row.locale);
        GoogleEvent e;
        e.start = *calendar.date({2026, 3, row.day, row.startHour, row.startMinute, 0});
        e.end = *calendar.date({2026, 3, row.day, row.endHour, row.endMinute, 0});
        const LiveTime now = *calendar.date({2026, 3, 2, 8, 0, 0});
        const QString text = CalendarSource::whenText(e, calendar, now);
        EXPECT_EQ(text, QString::fromUtf8(row.text));
    }
}

// ---- GitHub ----

class GitHub : public LiveHarness {
protected:
    // Served in turn; once they run out, the route answers an empty list.
    QList<ScriptedServer::Reply> replies;
    void SetUp() override
    {
        LiveHarness::SetUp();
        routes["/notifications"] = [this](const auto&) {
            return replies.isEmpty() ? json("[]") : replies.takeFirst();
        };
    }
};

TEST_F(GitHub, ConditionalPollsAndThePollInterval)
{
    // Notification 1 is unread and has a time; 2 is read; 3 has no updated_at.
    const QByteArray list = R"([
        {"id":"1","updated_at":"2026-03-02T08:00:00Z","reason":"review_requested","unread":true,
         "subject":{"title":"Add shield rules","url":"https://api.github.com/repos/o/r/pulls/42"},
         "repository":{"full_name":"o/r","html_url":"https://github.com/o/r"}},
        {"id":"2","updated_at":"2026-03-02T08:10:00Z","reason":"comment","unread":false,"subject":{},"repository":{}},
        {"id":"3","reason":"mention"}])";
    ScriptedServer::Reply firstReply{
        200,
        list,
        {{"Content-Type", "application/json"}, {"Last-Modified", "Mon, 02 Mar 2026 08:10:00 GMT"}}};
    replies = {firstReply};
    GitHubSource source(QStringLiteral("gh"), *state);
    LiveCursor stale;
    // A cursor that has a Last-Modified but was never baselined still gets a first look.
    stale.lastModified = QStringLiteral("Sun, 01 Mar 2026 00:00:00 GMT");
    const LivePollResult first = await(source.poll(stale, now));
    ASSERT_TRUE(first.ok());
    EXPECT_TRUE(first.value().items.empty()) << "a first look";
    EXPECT_TRUE(server.requests().last().header("if-modified-since").isEmpty())
        << "no condition on a first look";
    EXPECT_EQ(query(server.requests().last()),
              (QList<std::pair<QString, QString>>{{QStringLiteral("participating"), QStringLiteral("true")},
                                                  {QStringLiteral("per_page"), QStringLiteral("10")}}));
    // A notification's key joins its id and updated_at with '|', so the same notification with a
    // later time counts as new.
    EXPECT_EQ(first.value().cursor.seen, QStringList{QStringLiteral("1|2026-03-02T08:00:00Z")})
        << "read notifications and ones without a time are not remembered";
    EXPECT_EQ(first.value().cursor.lastModified, QStringLiteral("Mon, 02 Mar 2026 08:10:00 GMT"));

    // A 304 with a numeric X-Poll-Interval of 60.
    replies = {ScriptedServer::Reply{304, {}, {{"X-Poll-Interval", "60"}}}};
    const LivePollResult unchanged = await(source.poll(first.value().cursor, now + seconds(60)));
    ASSERT_TRUE(unchanged.ok());
    // The condition sends the Last-Modified stored from the first reply.
    EXPECT_EQ(server.requests().last().header("if-modified-since"), "Mon, 02 Mar 2026 08:10:00 GMT");
    EXPECT_EQ(unchanged.value().minInterval, 60);
    EXPECT_TRUE(unchanged.value().items.empty());
    LiveCursor expected = first.value().cursor;
    expected.lastPoll = now + seconds(60);
    EXPECT_EQ(unchanged.value().cursor, expected) << "a 304 changes only the poll time";

    // Notification 1 is updated to 09:00 and now names an issue with an empty full_name; 4 has an
    // unparseable time, no repository page and no subject URL.
    const QByteArray later = R"([
        {"id":"1","updated_at":"2026-03-02T09:00:00Z","reason":"team_mention",
         "subject":{"title":"Add shield rules","url":"https://api.github.com/repos/o/r/issues/7"},
         "repository":{"full_name":"","html_url":"https://github.com/o/r"}},
        {"id":"4","updated_at":"later","reason":"subscribed","subject":{"title":"Docs"},"repository":{"full_name":"o/d"}}])";
    replies = {ScriptedServer::Reply{200, later, {{"X-Poll-Interval", "soon"}}}};
    const LivePollResult news = await(source.poll(unchanged.value().cursor, now + seconds(120)));
    ASSERT_TRUE(news.ok());
    // The 60 from the 304 is not carried over: a reply with an interval that is no number gives
    // none.
    EXPECT_FALSE(news.value().minInterval) << "an interval that is no number";
    // A wait no date could be moved by is no interval either.
    for (const char* wait : {"1e300", "-5", "inf"}) {
        SCOPED_TRACE(wait);
        replies = {ScriptedServer::Reply{304, {}, {{"X-Poll-Interval", wait}}}};
        const LivePollResult odd = await(source.poll(news.value().cursor, now + seconds(180)));
        ASSERT_TRUE(odd.ok());
        EXPECT_FALSE(odd.value().minInterval);
    }
    ASSERT_EQ(news.value().items.size(), 2u);
    const LiveItem& mention = news.value().items[0];
    // team_mention maps to the github.mention type.
    EXPECT_EQ(mention.id, QStringLiteral("gh:1|2026-03-02T09:00:00Z")) << "new activity is a new item";
    EXPECT_EQ(mention.type, QStringLiteral("github.mention"));
    EXPECT_EQ(mention.title, QStringLiteral("Your team was mentioned"));
    // With an empty full_name the subtitle is the subject title alone.
    EXPECT_EQ(mention.subtitle, QStringLiteral("Add shield rules"));
    // The issue's API URL becomes its web page.
    EXPECT_EQ(mention.url, QStringLiteral("https://github.com/o/r/issues/7"));
    const LiveItem& other = news.value().items[1];
    // subscribed maps to github.other, which the source still returns although that type starts
    // off in the preferences.
    EXPECT_EQ(other.type, QStringLiteral("github.other"));
    EXPECT_EQ(other.title, QStringLiteral("GitHub"));
    EXPECT_EQ(other.subtitle, QStringLiteral("o/d: Docs"));
    // A time that cannot be parsed falls back to the poll's time.
    EXPECT_EQ(other.date, now + seconds(120));
    // With no subject URL and no repository page there is no link.
    EXPECT_FALSE(other.url);

    // A JSON object where a list belongs fails as a server failure with status 200.
    replies = {ScriptedServer::Reply{200, R"({"message":"x"})"}};
    const LivePollResult odd = await(source.poll(news.value().cursor, now));
    ASSERT_FALSE(odd.ok());
    EXPECT_EQ(odd.failure(), RunFailure::server(200));
}

TEST(GitHubLinks, WebPagesOfSubjects)
{
    const std::optional<QString> repo = QStringLiteral("https://github.com/o/r");
    struct Row {
        const char* api;
        const char* web; // nullptr: the repository's page
    };
    // pulls becomes pull and commits becomes commit, issues stay issues; any other kind, a host
    // other than api.github.com, or a bare repository URL falls back to the repository page.
    const Row rows[] = {
        {"https://api.github.com/repos/o/r/pulls/42", "https://github.com/o/r/pull/42"},
        {"https://api.github.com/repos/o/r/issues/7", "https://github.com/o/r/issues/7"},
        {"https://api.github.com/repos/o/r/commits/abc123", "https://github.com/o/r/commit/abc123"},
        {"https://api.github.com/repos/o/r/releases/5", nullptr},
        {"https://example.org/repos/o/r/pulls/42", nullptr},
        {"https://api.github.com/repos/o/r", nullptr},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GitHubSource::webURL(QString::fromUtf8(row.api), repo),
                  row.web ? QString::fromUtf8(row.web) : repo)
            << row.api;
    EXPECT_EQ(GitHubSource::webURL(std::nullopt, repo), repo);
    // With neither a subject URL nor a repository page there is no link.
    EXPECT_FALSE(GitHubSource::webURL(std::nullopt, std::nullopt));
    // A reason becomes a type by adding "github." in front.
    EXPECT_EQ(GitHubSource::type(QStringLiteral("assign")), QStringLiteral("github.assign"));
    EXPECT_EQ(GitHubSource::heading(QStringLiteral("ci_activity")), QStringLiteral("CI activity"));
}

// ---- Demonstration ----

TEST(LiveDemoMode, LaunchOptionAndScript)
{
    using Args = std::vector<std::string>;
    // Without the flag there is no mode.
    EXPECT_FALSE(LiveDemo::mode(Args{"quelby"}));
    // A bare flag or an empty value gives "default"; everything after the first '=' is kept, and a
    // longer word that only starts with the flag is not taken.
    EXPECT_EQ(LiveDemo::mode(Args{"q", "--live-demo"}), QStringLiteral("default"));
    EXPECT_EQ(LiveDemo::mode(Args{"q", "--live-demo=burst"}), QStringLiteral("burst"));
    EXPECT_EQ(LiveDemo::mode(Args{"q", "--live-demo="}), QStringLiteral("default"));
    EXPECT_EQ(LiveDemo::mode(Args{"q", "--live-demo=a=b"}), QStringLiteral("a=b"));
    EXPECT_FALSE(LiveDemo::mode(Args{"q", "--live-demox"}));

    const LiveTime start{seconds(1'772'442'000)};
    // Three demo connections; only the third is checked for device authorisation.
    const QList<Connection> connections = LiveDemo::connections(start);
    ASSERT_EQ(connections.size(), 3);
    EXPECT_EQ(connections[2].auth, QStringLiteral("device"));
    const auto script = LiveDemo::schedule(false, start);
    // The calendar connection gets a calendar source; an app with no source gets a null pointer.
    std::unique_ptr<LiveSource> calendar = LiveDemo::source(connections[1], start, script);
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->kind(), LiveKind::calendar);
    Connection other = connections[0];
    other.app = QStringLiteral("slack");
    EXPECT_FALSE(LiveDemo::source(other, start, script));

    // A demo source is built from the script entries under its id and polled synchronously through
    // pollNow.
    DemoSource gmail(QStringLiteral("demo-gmail"), LiveKind::gmail, start,
                     script.value(QStringLiteral("demo-gmail")));
    // The first poll only takes a baseline; the one at ten seconds brings one scripted item, and
    // the one at twenty nothing, because each item is reported once.
    const LivePoll first = gmail.pollNow(LiveCursor{}, start + seconds(1));
    EXPECT_TRUE(first.items.empty());
    EXPECT_TRUE(first.cursor.baselined);
    const LivePoll second = gmail.pollNow(first.cursor, start + seconds(10));
    ASSERT_EQ(second.items.size(), 1u);
    EXPECT_EQ(second.items[0].title, QStringLiteral("Ada Finch"));
    EXPECT_TRUE(gmail.pollNow(second.cursor, start + seconds(20)).items.empty()) << "each item once";
    // The true flag gives a script with four entries for demo-gmail.
    EXPECT_EQ(LiveDemo::schedule(true, start).value(QStringLiteral("demo-gmail")).size(), 4u);
}

TEST(LiveDemoMode, RunnerAnswersEveryRequestHere)
{
    const ConnectionCatalog& catalog = LiveHarness::catalog();
    // The demo runner answers the Gmail profile path itself, with no scripted server: status 200,
    // a body of "{}" and a JSON content type.
    std::unique_ptr<ConnectionRunner> runner = LiveDemo::runner();
    const Connection gmail = LiveDemo::connections(LiveTime{})[0];
    const AppSpec* app = catalog.app(QStringLiteral("gmail"));
    ASSERT_TRUE(app);
    const auto reply =
        await(runner->reply(*app, gmail, QStringLiteral("/gmail/v1/users/me/profile"), {}, {}));
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply.value().status, 200);
    EXPECT_EQ(reply.value().body, QByteArray("{}"));
    EXPECT_EQ(reply.value().header(QStringLiteral("content-type")), QStringLiteral("application/json"));
}
