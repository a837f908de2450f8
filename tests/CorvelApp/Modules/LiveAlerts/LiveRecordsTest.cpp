// The live-alert values and their document: tolerant reading key by key,
// the cursor's and the feed's bounds, the type switches, and the store's
// statuses on real files (damaged set aside, newer never overwritten).
#include "Modules/LiveAlerts/LiveRecords.h"
#include "Modules/LiveAlerts/LiveSource.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// Parses the text and converts through the Json conversion to LiveBook; these tests depend on odd
// input not throwing.
LiveBook bookOf(const char* payload)
{
    return corvel::Json::parse(payload).get<LiveBook>();
}

// Dates are offsets from 1'750'000'000 s, which is written as 2025-06-15T15:06:40Z (checked
// below), so a larger secondsAfter is a newer item.
LiveItem item(const QString& id, int secondsAfter)
{
    LiveItem i;
    i.id = id;
    i.connection = QStringLiteral("c");
    i.type = QStringLiteral("gmail.mail");
    i.date = LiveTime(seconds(1'750'000'000 + secondsAfter));
    return i;
}

// A file that cannot be opened gives an empty string.
std::string slurp(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(const fs::path& file, const std::string& text)
{
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next line opens the file.
    std::ofstream(file) << text;
}

} // namespace

TEST(LiveDocument, ReadsEachKeyOnItsOwn)
{
    // With no keys, every preference takes its default and the cursors and feed are empty.
    const LiveBook empty = bookOf("{}");
    EXPECT_TRUE(empty.prefs.on);
    EXPECT_EQ(empty.prefs.quietStart, 1320);
    EXPECT_EQ(empty.prefs.quietEnd, 420);
    EXPECT_TRUE(empty.prefs.holdDuringFocus);
    EXPECT_TRUE(empty.prefs.sound);
    EXPECT_TRUE(empty.cursors.isEmpty());
    EXPECT_TRUE(empty.feed.empty());

    // Null and a wrong type are handled apart: null clears the optional quietStart, while a string
    // where a bool belongs leaves on at its default.
    const LiveBook nullQuiet = bookOf(R"({"prefs": {"quietStart": null, "quietEnd": 400, "on": "yes"}})");
    EXPECT_FALSE(nullQuiet.prefs.quietStart) << "null switches quiet hours off";
    EXPECT_EQ(nullQuiet.prefs.quietEnd, 400);
    EXPECT_TRUE(nullQuiet.prefs.on) << "a wrong type takes the default";

    // Cursor "a" is an empty object; in the feed, "two" has a numeric title, "three" an unknown
    // kind and "four" no kind at all.
    const LiveBook book =
        bookOf(R"({"cursors": {"a": {}, "b": {"baselined": true, "seen": ["x"], "failures": 2,
        "backoffUntil": "2026-03-02T09:30:00Z", "known": {"e": "2026-03-02T09:30:00Z"}}},
        "feed": [{"id": "one", "kind": "github", "date": "2026-03-02T09:30:00Z"}, {"id": "two", "title": 5},
                 {"id": "three", "kind": "fax"}, {"id": "four"}]})");
    ASSERT_EQ(book.cursors.size(), 2);
    EXPECT_EQ(book.cursors[QStringLiteral("a")], LiveCursor{}) << "an empty cursor is an unbaselined one";
    EXPECT_TRUE(book.cursors[QStringLiteral("b")].baselined);
    EXPECT_EQ(book.cursors[QStringLiteral("b")].failures, 2);
    EXPECT_EQ(book.cursors[QStringLiteral("b")].known.value(QStringLiteral("e")),
              QStringLiteral("2026-03-02T09:30:00Z"));
    ASSERT_TRUE(book.cursors[QStringLiteral("b")].backoffUntil);
    ASSERT_EQ(book.feed.size(), 2u) << "a title that is a number and an unknown kind drop their entry only";
    EXPECT_EQ(book.feed[0].id, QStringLiteral("one"));
    EXPECT_EQ(book.feed[0].kind, LiveKind::github);
    EXPECT_EQ(book.feed[1].id, QStringLiteral("four"));
    // An entry with no kind is read as gmail.
    EXPECT_EQ(book.feed[1].kind, LiveKind::gmail);
}

TEST(LiveDocument, WritesTheFixedShapeAndReadsItBack)
{
    LiveBook book;
    // Clearing quietStart makes it appear in the JSON as null rather than be left out.
    book.prefs.quietStart.reset();
    book.prefs.types.insert(QStringLiteral("github.other"), true);
    LiveCursor cursor;
    cursor.baselined = true;
    cursor.seen = {QStringLiteral("s")};
    book.cursors.insert(QStringLiteral("c1"), cursor);
    LiveItem withLink = item(QStringLiteral("gmail:1"), 0);
    withLink.url = QStringLiteral("https://example.org/x");
    // The second item is five seconds older than the first; the feed is set directly here, so its
    // order is kept as given.
    book.feed = {withLink, item(QStringLiteral("gmail:2"), -5)};

    const corvel::Json json = book;
    EXPECT_TRUE(json["prefs"]["quietStart"].is_null()) << "always written, null when off";
    EXPECT_EQ(json["prefs"]["quietEnd"], 420);
    EXPECT_FALSE(json["cursors"]["c1"].contains("historyId")) << "absent optionals are left out";
    EXPECT_FALSE(json["cursors"]["c1"].contains("lastPoll"));
    EXPECT_EQ(json["feed"][0]["url"], "https://example.org/x");
    EXPECT_FALSE(json["feed"][1].contains("url"));
    EXPECT_FALSE(json["feed"][1].contains("join"));
    EXPECT_EQ(json["feed"][0]["date"], "2025-06-15T15:06:40Z");
    // Writing then reading gives back an equal book, prefs, cursors and feed included.
    EXPECT_EQ(json.get<LiveBook>(), book);
}

TEST(LiveCursor, RemembersTheNewest200Once)
{
    LiveCursor cursor;
    // 199 ids, "0" to "198", one short of the limit.
    for (int i = 0; i < 199; ++i)
        cursor.seen.append(QString::number(i));
    // Of these five, the second "a" and the "5" already present are skipped, so three are added to
    // make 202 and the two oldest, "0" and "1", are trimmed to leave 200.
    cursor.remember({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c"),
                     QStringLiteral("5")});
    ASSERT_EQ(cursor.seen.size(), 200);
    EXPECT_EQ(cursor.seen.front(), QStringLiteral("2")) << "the two oldest went";
    EXPECT_EQ(cursor.seen.mid(197),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST(LiveBook, FeedKeepsThe30NewestOnce)
{
    LiveBook book;
    // x has date offset 10; the second call adds another x with offset 99 and a y with offset 10.
    book.addToFeed({item(QStringLiteral("x"), 10)});
    LiveItem changed = item(QStringLiteral("x"), 99);
    changed.title = QStringLiteral("changed");
    book.addToFeed({changed, item(QStringLiteral("y"), 10)});
    ASSERT_EQ(book.feed.size(), 2u);
    // The feed is ordered newest first; y and the first x share a date, and the later insert, y,
    // comes first.
    EXPECT_EQ(book.feed[0].id, QStringLiteral("y")) << "equal dates: the later insert stays first";
    EXPECT_EQ(book.feed[1].title, QString()) << "a known id is not updated";

    std::vector<LiveItem> many;
    // 31 items with date offsets 100 to 130; only the 30 newest are kept, so n0 goes.
    for (int i = 0; i < 31; ++i)
        many.push_back(item(QStringLiteral("n%1").arg(i), 100 + i));
    LiveBook full;
    full.addToFeed(many);
    ASSERT_EQ(full.feed.size(), 30u);
    EXPECT_EQ(full.feed.front().id, QStringLiteral("n30"));
    EXPECT_EQ(full.feed.back().id, QStringLiteral("n1")) << "the oldest went";
}

TEST(LivePrefs, TypeSwitchesAndKinds)
{
    LivePrefs prefs;
    // github.other is the only type here that starts off; an explicit entry in types overrides the
    // default either way.
    EXPECT_FALSE(prefs.typeOn(QStringLiteral("github.other")));
    EXPECT_TRUE(prefs.typeOn(QStringLiteral("github.review")));
    EXPECT_TRUE(prefs.typeOn(QStringLiteral("something.new"))) << "unknown types are on";
    prefs.types.insert(QStringLiteral("github.other"), true);
    prefs.types.insert(QStringLiteral("github.review"), false);
    EXPECT_TRUE(prefs.typeOn(QStringLiteral("github.other")));
    EXPECT_FALSE(prefs.typeOn(QStringLiteral("github.review")));

    // Only the exact app ids map to a kind; "calendar" and an app with no source give an empty
    // optional.
    EXPECT_EQ(LiveKinds::of(QStringLiteral("google-calendar")), LiveKind::calendar);
    EXPECT_EQ(LiveKinds::of(QStringLiteral("gmail")), LiveKind::gmail);
    EXPECT_EQ(LiveKinds::of(QStringLiteral("github")), LiveKind::github);
    EXPECT_FALSE(LiveKinds::of(QStringLiteral("calendar")));
    EXPECT_FALSE(LiveKinds::of(QStringLiteral("slack")));
}

TEST(LiveStore, StatusesOnRealFiles)
{
    corvel::test::TempDir dir;
    // The file lives in the temporary folder, so every store below shares it.
    const fs::path file = LiveStore::fileIn(dir.path());
    LiveBook book;
    book.feed = {item(QStringLiteral("gmail:1"), 0)};

    // With no file on disk, load gives an empty book and status fresh; status becomes ok once a
    // save has been flushed, and a second store then reads the same book.
    LiveStore fresh(file);
    EXPECT_EQ(fresh.load(), LiveBook{});
    EXPECT_EQ(fresh.status(), LoadStatus::fresh);
    fresh.save(book);
    fresh.flush();
    EXPECT_EQ(fresh.status(), LoadStatus::ok);
    LiveStore again(file);
    EXPECT_EQ(again.load(), book);

    // A damaged document is set aside and the feed starts empty.
    write(file, "{\"version\": 1, \"payload\": ");
    LiveStore damaged(file);
    EXPECT_EQ(damaged.load(), LiveBook{});
    EXPECT_EQ(damaged.status(), LoadStatus::damaged);
    // Counts files in the folder whose names start with "live-alerts.damaged-": the damaged
    // document was set aside exactly once.
    int asides = 0;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        asides += entry.path().filename().string().find("live-alerts.damaged-") == 0;
    EXPECT_EQ(asides, 1);
    // Saving over a damaged document works and turns its status to ok.
    damaged.save(book);
    damaged.flush();
    EXPECT_EQ(damaged.status(), LoadStatus::ok);
    EXPECT_EQ(LiveStore(file).load(), book);

    // A newer document is kept read-only.
    const std::string newer = R"({"payload": {"feed": []}, "version": 2})";
    write(file, newer);
    LiveStore held(file);
    EXPECT_EQ(held.load(), LiveBook{});
    EXPECT_EQ(held.status(), LoadStatus::newer);
    held.save(book);
    held.flush();
    EXPECT_EQ(slurp(file), newer);
}

TEST(LiveParse, DatesAndSenders)
{
    // No text, a date with no time, and empty text are all rejected.
    EXPECT_FALSE(LiveParse::date(std::nullopt));
    EXPECT_FALSE(LiveParse::date(QStringLiteral("2026-03-02")));
    EXPECT_FALSE(LiveParse::date(QString()));
    EXPECT_EQ(LiveParse::format(*LiveParse::date(QStringLiteral("2026-03-02T09:30:00Z"))),
              QStringLiteral("2026-03-02T09:30:00Z"));
    // The +01:00 offset and the 250 ms fraction are both kept: 09:30:00.250+01:00 is 08:30:00Z
    // plus 250 ms.
    const std::optional<LiveTime> fraction = LiveParse::date(QStringLiteral("2026-03-02T09:30:00.250+01:00"));
    ASSERT_TRUE(fraction);
    EXPECT_EQ(*fraction, *LiveParse::date(QStringLiteral("2026-03-02T08:30:00Z")) + milliseconds(250));

    struct Row {
        const char* from;
        const char* name;
    };
    // A display name wins, a quoted name loses its quotes but keeps its comma, a bare angle
    // address gives the address, and empty input stays empty.
    const Row rows[] = {
        {"Ada Finch <ada@example.com>", "Ada Finch"},
        {"\"Finch, Ada\" <ada@example.com>", "Finch, Ada"},
        {"<ada@example.com>", "ada@example.com"},
        {"ada@example.com", "ada@example.com"},
        {"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LiveParse::senderName(QString::fromUtf8(row.from)), QString::fromUtf8(row.name))
            << row.from;

    // The header is stored lower-case and looked up in mixed case; a header that is not there
    // gives an empty optional.
    HTTPReply reply;
    reply.headers.insert(QStringLiteral("x-poll-interval"), QStringLiteral("60"));
    EXPECT_EQ(reply.header(QStringLiteral("X-Poll-Interval")), QStringLiteral("60"));
    EXPECT_FALSE(reply.header(QStringLiteral("last-modified")));

    // Copies compare equal, and minInterval takes part in the comparison.
    LivePoll poll;
    LivePoll copy = poll;
    EXPECT_EQ(poll, copy);
    copy.minInterval = 60;
    EXPECT_NE(poll, copy);
}
