// The blocking book and "shield.json": tolerant reading field by field, the
// first-run book, and the store's saving, pruning and read-only cases on real
// files.
#include "Base/QueuedWrites.h"
#include "Modules/Shield/ShieldStore.h"

#include "TempDir.h"

#include <QSet>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

using corvel::Json;
using corvel::test::TempDir;

// The store takes this calendar to find day boundaries when it prunes block counts. The same
// calendar is used in every test here.
const corvel::Calendar bookBerlin = *corvel::Calendar::make("Europe/Berlin", "en_US");

// Parses a bare book without the store's version envelope, so field-level reading is tested apart
// from file handling.
ShieldBook read(const char* payload)
{
    return Json::parse(payload).get<ShieldBook>();
}

void write(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream(file) << text;
}

std::string contents(const std::filesystem::path& file)
{
    QueuedWrites::waitForAll(); // the saves asked for so far are made off the GUI thread
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts the files whose name carries the set-aside prefix, so a test can tell whether a damaged
// file was moved out of the way.
int damagedCopies(const std::filesystem::path& folder)
{
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        n += entry.path().filename().string().starts_with("shield.damaged-") ? 1 : 0;
    return n;
}

} // namespace

TEST(ShieldBook, ReadsWhatItCanFieldByField)
{
    const ShieldBook book = read(R"({
        "rules": [
            42,
            {"name": "Only a name"},
            {"id": "6F9619FF-8B86-D011-B42D-00CF4FC964FF", "name": "Work", "mode": "sometimes", "apps": ["a", 3],
             "sites": ["x.com"], "schedule": {"weekdays": [0, 8, 3, 3], "start": 2000, "end": -5},
             "strict": "yes", "appAction": "quit", "enabled": false},
            {"name": "Default days", "schedule": {}},
            {"name": "Unreadable days", "schedule": {"weekdays": [2, "Monday"]}}
        ],
        "prefs": {"silence": true, "onName": 7, "deepRuleID": "6F9619FF-8B86-D011-B42D-00CF4FC964FF",
                  "blockNow": true},
        "blocks": {"2024-03-09": 3, "2024-03-10": "many"}
    })");
    // Of the five entries only the bare number is dropped. Each object becomes a rule, even the
    // one that holds only a name.
    ASSERT_EQ(book.rules.size(), 4u) << "the number is dropped";

    // A rule with only a name gets a fresh id and the defaults: block mode, enabled, hide, and no
    // schedule.
    const ShieldRule& named = book.rules[0];
    EXPECT_EQ(named.name, QStringLiteral("Only a name"));
    EXPECT_FALSE(named.id.isNull()) << "a fresh id";
    EXPECT_EQ(named.mode, ShieldMode::block);
    EXPECT_TRUE(named.enabled);
    EXPECT_EQ(named.appAction, AppAction::hide);
    EXPECT_FALSE(named.schedule);

    const ShieldRule& work = book.rules[1];
    EXPECT_EQ(work.id, QUuid(QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF")));
    EXPECT_EQ(work.mode, ShieldMode::block) << "an unknown mode reads as block, the rest is still read";
    EXPECT_TRUE(work.apps.isEmpty()) << "a list with a number in it is unreadable";
    EXPECT_EQ(work.sites, QStringList{QStringLiteral("x.com")});
    ASSERT_TRUE(work.schedule);
    // Weekdays 0 and 8 are out of range and dropped. The duplicate 3 is kept, so the list becomes
    // {3, 3}.
    EXPECT_EQ(work.schedule->weekdays, (std::vector<int>{3, 3}));
    // A start of 2000 clamps to 1439 and an end of -5 clamps to 0, which keeps both within the
    // minutes of one day.
    EXPECT_EQ(work.schedule->start, 1439);
    EXPECT_EQ(work.schedule->end, 0);
    // A strict value that is not a boolean reads as false.
    EXPECT_FALSE(work.strict);
    EXPECT_EQ(work.appAction, AppAction::quit);
    EXPECT_FALSE(work.enabled);

    // An empty schedule object reads as the default schedule: weekdays 2 to 6, from minute 540 to
    // 1020.
    EXPECT_EQ(book.rules[2].schedule, (ShieldSchedule{{2, 3, 4, 5, 6}, 540, 1020}));
    // A weekday list that holds a string falls back to the default days. The apps list in the same
    // case becomes empty instead.
    EXPECT_EQ(book.rules[3].schedule->weekdays, (std::vector<int>{2, 3, 4, 5, 6}));

    EXPECT_TRUE(book.prefs.silence);
    // An onName that is not a string falls back to the default name.
    EXPECT_EQ(book.prefs.onName, QStringLiteral("Quelby Focus On"));
    EXPECT_TRUE(book.prefs.blockNow);
    // deepRule() finds the rule whose id matches deepRuleID, which here is the Work rule.
    ASSERT_NE(book.deepRule(), nullptr);
    EXPECT_EQ(book.deepRule()->name, QStringLiteral("Work"));
    // The count that is not a number is dropped, and the other day survives.
    EXPECT_EQ(book.blocks, (std::map<std::string, std::int64_t>{{"2024-03-09", 3}}));
}

TEST(ShieldBook, WritesEveryFieldAndReadsItBack)
{
    // The predicate tells the starting book which chat ids are installed.
    ShieldBook book = ShieldBook::starting([](const QString& id) { return id == QLatin1String("discord"); });
    // Weekdays are written in the order given, not sorted.
    book.rules.front().schedule = ShieldSchedule{{7, 2}, 1320, 420};
    book.rules.front().strict = true;
    book.prefs.dndOwned = true;
    book.blocks["2024-03-09"] = 2;
    const Json json = book;
    EXPECT_EQ(json.at("rules").at(0).at("schedule").at("weekdays"), Json::parse("[7, 2]"));
    // The deep rule id is written upper-case without braces, the same form the reading test
    // parses.
    EXPECT_EQ(json.at("prefs").at("deepRuleID").get<std::string>(),
              book.rules.front().id.toString(QUuid::WithoutBraces).toUpper().toStdString());
    // Reading the JSON back gives an equal book, so every field that is written is also read.
    EXPECT_EQ(json.get<ShieldBook>(), book);

    ShieldBook bare;
    bare.rules.push_back(ShieldRule{});
    const Json plain = bare;
    // An unset schedule and an unset deep rule id are left out of the JSON entirely.
    EXPECT_FALSE(plain.at("rules").at(0).contains("schedule"));
    EXPECT_FALSE(plain.at("prefs").contains("deepRuleID"));
}

TEST(ShieldBook, FirstRunBook)
{
    const ShieldBook none = ShieldBook::starting([](const QString&) { return false; });
    ASSERT_EQ(none.rules.size(), 1u);
    const ShieldRule& list = none.rules.front();
    EXPECT_EQ(list.name, QStringLiteral("Distractions"));
    EXPECT_TRUE(list.apps.isEmpty());
    EXPECT_EQ(list.sites,
              (QStringList{QStringLiteral("x.com"), QStringLiteral("twitter.com"), QStringLiteral("youtube.com"),
                           QStringLiteral("reddit.com"), QStringLiteral("instagram.com"), QStringLiteral("facebook.com"),
                           QStringLiteral("tiktok.com"), QStringLiteral("news.ycombinator.com")}));
    EXPECT_FALSE(list.schedule);
    // The single starting list is also the deep list, and it is not yet marked reviewed.
    EXPECT_EQ(none.prefs.deepRuleID, list.id);
    EXPECT_FALSE(none.prefs.reviewed);
    EXPECT_TRUE(none.blocks.empty());

    // Each chat app under the first of its ids that is installed, in the table's order.
    const QSet<QString> installed{QStringLiteral("org.signal.Signal"), QStringLiteral("slack"),
                                  QStringLiteral("com.discordapp.Discord"), QStringLiteral("discord")};
    const ShieldBook some = ShieldBook::starting([&](const QString& id) { return installed.contains(id); });
    // The result follows the table's order, not the order of the installed set.
    EXPECT_EQ(some.rules.front().apps,
              (QStringList{QStringLiteral("slack"), QStringLiteral("discord"), QStringLiteral("org.signal.Signal")}));
}

TEST(ShieldStore, SavesAndPrunesCountsOlderThanThirtyDays)
{
    TempDir dir;
    // A missing file loads as nothing, with status fresh.
    ShieldStore store(dir / "shield.json");
    EXPECT_FALSE(store.load());
    EXPECT_EQ(store.status(), LoadStatus::fresh);

    ShieldBook book;
    const corvel::SysTime now = *bookBerlin.date({2024, 4, 10, 12, 0, 0});
    // Builds forty daily keys, from now back 39 days. Each count is one more than the key's age in
    // days.
    for (int day = 0; day < 40; ++day) {
        const corvel::DateComponents c = bookBerlin.components(*bookBerlin.adding(corvel::CalendarUnit::day, -day, now));
        char key[16];
        // Ten characters plus the terminator fit in the sixteen-byte buffer.
        std::snprintf(key, sizeof key, "%04d-%02d-%02d", c.year, c.month, c.day);
        book.blocks[key] = day + 1;
    }
    // Saving prunes what goes to disk and sets the status to ok. The book passed in keeps all its
    // counts.
    store.save(book, now, bookBerlin);
    EXPECT_EQ(store.status(), LoadStatus::ok);
    EXPECT_EQ(book.blocks.size(), 40u) << "the book passed in keeps its counts";

    // Saves run off the GUI thread, so the file is complete only after the queue drains.
    QueuedWrites::waitForAll();
    ShieldStore again(dir / "shield.json");
    const std::optional<ShieldBook> loaded = again.load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(again.status(), LoadStatus::ok);
    // Ages 0 through 30 remain, which makes 31 keys. The oldest key kept is exactly thirty days
    // before now.
    EXPECT_EQ(loaded->blocks.size(), 31u);
    EXPECT_EQ(loaded->blocks.begin()->first, "2024-03-11") << "the cut-off day itself stays";

    const std::string first = contents(dir / "shield.json");
    // Saving the loaded book again must give byte-identical text, so the output's order and format
    // are stable.
    again.save(*loaded, now, bookBerlin);
    EXPECT_EQ(contents(dir / "shield.json"), first) << "an unchanged book writes the same text";
    // The file wraps the book in an envelope whose version is 1.
    EXPECT_NE(first.find("\"version\" : 1"), std::string::npos);
}

TEST(ShieldStore, DamagedFilesAreSetAsideNewerAndUnreadableOnesAreNeverWritten)
{
    // For each row, the text is written as the file, then the test checks the load status, whether
    // the file was set aside, and what a later save does.
    struct Row {
        const char* why;
        std::string text;
        LoadStatus status;
        bool setAside;
    } rows[] = {
        {"not JSON", "{ nope", LoadStatus::damaged, true},
        {"no version", R"({"payload": {"rules": []}})", LoadStatus::damaged, true},
        {"a payload that is no book", R"({"version": 1, "payload": 12})", LoadStatus::damaged, true},
        {"written by a newer build", R"({"version": 2, "payload": {"shape": "new"}})", LoadStatus::newer, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TempDir dir;
        write(dir / "shield.json", row.text);
        ShieldStore store(dir / "shield.json");
        EXPECT_FALSE(store.load());
        EXPECT_EQ(store.status(), row.status);
        EXPECT_EQ(damagedCopies(dir.path()), row.setAside ? 1 : 0);
        // The save is followed by flush. A set-aside file is replaced by a new book, while a newer
        // file is left untouched.
        store.save(ShieldBook::starting({}), std::chrono::system_clock::now(), bookBerlin);
        store.flush();
        if (row.setAside)
            EXPECT_TRUE(std::filesystem::exists(dir / "shield.json")) << "a new book takes its place";
        else
            EXPECT_EQ(contents(dir / "shield.json"), row.text) << "left untouched";
    }

    // A file that is there but cannot be read is kept as it is for the run.
    if (::geteuid() != 0) {
        TempDir dir;
        const std::string text = R"({"version": 1, "payload": {"rules": []}})";
        write(dir / "shield.json", text);
        ::chmod((dir / "shield.json").c_str(), 0);
        // With all permissions removed, the file exists but cannot be opened, so it loads as
        // unreadable. The save is refused, and the original text is intact once permissions are
        // restored. This check runs only when the process is not root.
        ShieldStore store(dir / "shield.json");
        EXPECT_FALSE(store.load());
        EXPECT_EQ(store.status(), LoadStatus::unreadable);
        store.save(ShieldBook::starting({}), std::chrono::system_clock::now(), bookBerlin);
        store.flush();
        ::chmod((dir / "shield.json").c_str(), 0600);
        EXPECT_EQ(contents(dir / "shield.json"), text);
    }
    // As root every file is readable: a folder in its place stands in for one that cannot be read.
    TempDir dir;
    // A directory at the file's path also loads as unreadable, and the save leaves it a directory.
    std::filesystem::create_directory(dir / "shield.json");
    ShieldStore store(dir / "shield.json");
    EXPECT_FALSE(store.load());
    EXPECT_EQ(store.status(), LoadStatus::unreadable);
    store.save(ShieldBook::starting({}), std::chrono::system_clock::now(), bookBerlin);
    store.flush();
    EXPECT_TRUE(std::filesystem::is_directory(dir / "shield.json"));
}
