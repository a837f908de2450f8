/*
 * Tests LocalStore, which reads other programs' SQLite databases without writing to or locking
 * them. immutableUri builds the URI used to open a file read-only, host extracts a host from a
 * URL, and visits, firefoxVisits and whatsAppChats turn rows into Visit and Chat lists. query and
 * columns serve as the general readers underneath. Each fixture is built with the test's own
 * writable Db connection, and several tests keep that connection holding an exclusive lock while
 * the reader runs.
 */
#include "TempDir.h"

#include <CorvelCore/LocalStore.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace corvel::LocalStore;
using corvel::test::TempDir;

namespace {

// A writable connection of the test's own, the way the owning program holds
// its database.
class Db {
public:
    // The file opens read-write and is created if missing; a failure is reported through EXPECT
    // rather than thrown.
    explicit Db(const fs::path& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &m_db), SQLITE_OK); }
    ~Db() { sqlite3_close(m_db); }
    void exec(const std::string& sql)
    {
        char* error = nullptr;
        const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
        // A failed statement is reported together with its SQL text and SQLite's message.
        EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
        // sqlite3_free accepts a null pointer, so this runs whether or not there was an error.
        sqlite3_free(error);
    }

private:
    sqlite3* m_db = nullptr;
};

// The whole file is read as bytes so that a test can show the reader changed nothing.
std::string bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Chromium's clock for a Unix time in seconds.
long long chromiumTime(long long unixSeconds)
{
    // The result is in microseconds; for example chromiumTime(0) is 11644473600 * 1000000 =
    // 11644473600000000.
    return (unixSeconds + 11644473600LL) * 1000000LL;
}

void makeHistory(const fs::path& path)
{
    Db db(path);
    db.exec(
        "CREATE TABLE urls(id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, visit_count INTEGER, "
        "typed_count INTEGER, last_visit_time INTEGER NOT NULL, hidden INTEGER DEFAULT 0)");
    // A null title is stored as SQL NULL, and hidden defaults to 0.
    const auto add = [&](const char* url, const char* title, long long count, long long time,
                         int hidden = 0) {
        db.exec("INSERT INTO urls(url, title, visit_count, typed_count, last_visit_time, hidden) VALUES('" +
                std::string(url) + "', " + (title ? "'" + std::string(title) + "'" : std::string("NULL")) +
                ", " + std::to_string(count) + ", 0, " + std::to_string(time) + ", " +
                std::to_string(hidden) + ")");
    };
    add("https://news.example.org/a", "Front page", 3, chromiumTime(1'700'000'900));
    add("https://news.example.org/b", "Front page", 9, chromiumTime(1'700'000'800)); // same title, older
    add("https://Docs.Example.com:8443/x?q=1", "", 5, chromiumTime(1'700'000'700));  // untitled
    add("https://docs.example.com/y", "", 4, chromiumTime(1'700'000'600));           // untitled, other page
    add("https://docs.example.com/z", "Manual", 2, 0);                               // never dated
    add("http:///nohost", "Broken", 50, chromiumTime(1'700'000'950));
    // Rows with no host, and the hidden row, appear in neither list, even though their counts are
    // the highest.
    add("https://hidden.example.net/", "Hidden", 70, chromiumTime(1'700'001'000), 1);
    add("file:///etc/passwd", "Local", 80, chromiumTime(1'700'001'000));
}

} // namespace

TEST(LocalStore, ImmutableUriEncodesWhatAPathMayNotHold)
{
    const struct {
        const char* name;
        const char* path;
        const char* uri;
    } rows[] = {
        {"plain", "/home/a/History", "file:/home/a/History?immutable=1"},
        {"spaces", "/home/a/Group Containers/Chat Storage.sqlite",
         "file:/home/a/Group%20Containers/Chat%20Storage.sqlite?immutable=1"},
        // "?" and "#" would end the path, "%" would start an escape.
        {"query and fragment", "/x/a?b#c%d", "file:/x/a%3Fb%23c%25d?immutable=1"},
        {"utf-8", "/x/\xc3\xa9", "file:/x/%C3%A9?immutable=1"},
    };
    // Spaces, ?, # and % are percent-encoded, and each non-ASCII byte becomes uppercase hex: the
    // two bytes C3 A9 become %C3%A9.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(immutableUri(row.path), row.uri);
    }
}

TEST(LocalStore, HostOfAnAddress)
{
    const struct {
        const char* url;
        const char* host;
    } rows[] = {
        {"https://www.example.com/a/b", "www.example.com"},
        {"https://User:pw@Example.COM:8080/?q", "example.com"},
        {"http://[::1]:8080/x", "[::1]"},
        {"http:///nohost", ""},
        {"about:blank", ""},
    };
    // The host is lowercased, and user info and port are dropped. IPv6 brackets stay, and a URL
    // without a host gives an empty string.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(host(row.url), row.host);
    }
}

TEST(LocalStore, RecentHistoryKeepsOnePerTitleAndTellsUntitledPagesApart)
{
    TempDir dir;
    const fs::path history = dir / "History";
    makeHistory(history);

    // false asks for recent pages: newest first, one per title, so the older "Front page" row is
    // dropped.
    const std::vector<Visit> recent = visits(history, false);
    ASSERT_EQ(recent.size(), 4u);
    EXPECT_EQ(recent[0].title, "Front page");
    EXPECT_EQ(recent[0].url, "https://news.example.org/a");
    EXPECT_EQ(recent[0].count, 3);
    EXPECT_EQ(recent[0].date, std::chrono::system_clock::from_time_t(1'700'000'900));
    // Two untitled pages stay two rows, each titled with its host.
    EXPECT_EQ(recent[1].title, "docs.example.com");
    EXPECT_EQ(recent[1].url, "https://Docs.Example.com:8443/x?q=1");
    EXPECT_EQ(recent[2].title, "docs.example.com");
    EXPECT_EQ(recent[2].url, "https://docs.example.com/y");
    EXPECT_EQ(recent[3].title, "Manual");
    // A zero visit time reads as no date, and that row sorts after every dated one.
    EXPECT_FALSE(recent[3].date.has_value());
}

TEST(LocalStore, MostVisitedKeepsOnePerHost)
{
    TempDir dir;
    const fs::path history = dir / "History";
    makeHistory(history);

    // true asks for the most visited: one page per host, the one with the highest count. The host
    // is compared case-insensitively and without its port, so the 5-visit page beats 4 and 2.
    const std::vector<Visit> top = visits(history, true);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].url, "https://news.example.org/b");
    EXPECT_EQ(top[0].count, 9);
    EXPECT_EQ(top[1].url, "https://Docs.Example.com:8443/x?q=1");
    EXPECT_EQ(top[1].count, 5);
}

TEST(LocalStore, ReadsALockedDatabaseWithoutWritingOrLocking)
{
    TempDir dir;
    // The folder name holds a space, which the immutable URI has to encode.
    const fs::path folder = dir / "Brave Browser" / "Default";
    fs::create_directories(folder);
    const fs::path history = folder / "History";
    makeHistory(history);
    const std::string before = bytes(history);

    // The owner holds an exclusive lock with a write pending, so only a lock-free read could
    // succeed here.
    Db owner(history);
    // The owner holds the strongest lock there is while we read.
    owner.exec("PRAGMA locking_mode=EXCLUSIVE");
    owner.exec("BEGIN EXCLUSIVE");
    owner.exec("UPDATE urls SET visit_count = visit_count");
    EXPECT_EQ(visits(history, false).size(), 4u);
    owner.exec("COMMIT");

    // Nothing of ours is left beside the file, and it is byte for byte the same.
    EXPECT_EQ(bytes(history), before);
    // No file named History-journal.quelby is left beside the database.
    EXPECT_FALSE(fs::exists(folder / "History-journal.quelby"));
    // The owner can still write: no lock of ours outlived the read.
    owner.exec("BEGIN IMMEDIATE");
    owner.exec("INSERT INTO urls(url, title, visit_count, typed_count, last_visit_time) "
               "VALUES('https://n.example/', "
               "'New', 1, 0, 1)");
    owner.exec("COMMIT");
}

TEST(LocalStore, MissingOrForeignDatabasesGiveNothing)
{
    TempDir dir;
    // A missing file gives nullopt from query and empty results from visits and columns.
    EXPECT_FALSE(query(dir / "none.sqlite", "SELECT 1", 1).has_value());
    EXPECT_TRUE(visits(dir / "none.sqlite", false).empty());
    EXPECT_TRUE(columns(dir / "none.sqlite", "urls").empty());
    std::ofstream(dir / "text") << "not a database";
    // SQLite reads the file only for a statement that needs it.
    EXPECT_FALSE(query(dir / "text", "SELECT count(*) FROM sqlite_master", 1).has_value());
    // Nor for one that reads no table: the file is still no database.
    EXPECT_FALSE(query(dir / "text", "SELECT 1", 1).has_value());
    std::ofstream(dir / "empty");
    // The third argument of query is the column count; the single row holds the text "1".
    EXPECT_EQ(query(dir / "empty", "SELECT 1", 1), std::vector<Row>{Row{"1"}})
        << "an empty file is an empty database";
    // None of the reads above created the missing file.
    EXPECT_FALSE(fs::exists(dir / "none.sqlite")); // never created by a read
}

TEST(LocalStore, QueryReturnsNullsAsNone)
{
    TempDir dir;
    {
        Db db(dir / "t.sqlite");
        db.exec("CREATE TABLE t(a, b); INSERT INTO t VALUES('x', NULL), (3, 'y')");
    }
    // Values come back as text, so the integer 3 reads as "3", and a NULL reads as nullopt.
    const auto rows = query(dir / "t.sqlite", "SELECT a, b FROM t ORDER BY rowid", 2);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0][0], "x");
    EXPECT_FALSE((*rows)[0][1].has_value());
    EXPECT_EQ((*rows)[1][0], "3");
    // columns gives the table's column names as a set.
    EXPECT_EQ(columns(dir / "t.sqlite", "t"), (std::set<std::string>{"a", "b"}));
    // A statement that fails to prepare gives nullopt, not an empty list.
    EXPECT_FALSE(query(dir / "t.sqlite", "SELECT nope FROM t", 1).has_value());
}

TEST(LocalStore, FirefoxHistoryIsReadFromACopyThatIncludesItsLog)
{
    TempDir dir;
    const fs::path profile = dir / "home/.mozilla/firefox/abcd.default-release";
    fs::create_directories(profile);
    const fs::path places = profile / "places.sqlite";
    const fs::path scratch = dir / "scratch";
    fs::create_directories(scratch);

    Db firefox(places);
    // WAL mode with automatic checkpoints off keeps rows written after the truncating checkpoint
    // only in the -wal file.
    firefox.exec("PRAGMA journal_mode=WAL");
    firefox.exec("PRAGMA wal_autocheckpoint=0");
    firefox.exec(
        "CREATE TABLE moz_places(id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, "
        "visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, last_visit_date INTEGER)");
    firefox.exec("INSERT INTO moz_places(url, title, visit_count, last_visit_date) VALUES"
                 "('https://old.example.org/', 'Old', 4, 1600000000000000),"
                 "('https://bookmarked.example.org/', 'Never visited', 0, NULL)");
    firefox.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    // The newest visit lives only in the log, as while Firefox runs; and
    // Firefox holds its database exclusively.
    firefox.exec("INSERT INTO moz_places(url, title, visit_count, last_visit_date) VALUES"
                 "('https://new.example.org/', 'New', 1, 1700000000000000)");
    // An exclusive locking mode plus an open write transaction means the database is held
    // exclusively during the read.
    firefox.exec("PRAGMA locking_mode=EXCLUSIVE");
    firefox.exec("BEGIN EXCLUSIVE");
    firefox.exec("UPDATE moz_places SET hidden = hidden");
    ASSERT_TRUE(fs::exists(fs::path(places.string() + "-wal")));
    const std::string before = bytes(places);

    // The reader works on a copy in the scratch folder that includes the log, which is how it sees
    // the newest row.
    const std::vector<Visit> recent = firefoxVisits(places, false, scratch);
    // The row with no visits and no date is left out, leaving two.
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].title, "New");
    // This store's times are microseconds since the Unix epoch: 1700000000000000 becomes
    // 1700000000 seconds.
    EXPECT_EQ(recent[0].date, std::chrono::system_clock::from_time_t(1'700'000'000));
    EXPECT_EQ(recent[1].title, "Old");
    EXPECT_EQ(bytes(places), before);
    // The private copy is gone again.
    EXPECT_TRUE(fs::is_empty(scratch));
    firefox.exec("COMMIT");

    // The profile folder under .mozilla/firefox within the home is found.
    EXPECT_EQ(historyPath(Browser::firefox, dir / "home", dir / "home/.config"), places);
}

TEST(LocalStore, HistoryPathFindsTheBrowsersFolders)
{
    TempDir dir;
    const fs::path home = dir / "home";
    const fs::path config = home / ".config";
    // With no files at all, the lookup gives nullopt.
    EXPECT_FALSE(historyPath(Browser::chrome, home, config).has_value());

    const struct {
        const char* name;
        Browser browser;
        const char* file;
    } rows[] = {
        {"chromium", Browser::chromium, ".config/chromium/Default/History"},
        {"chrome in flatpak", Browser::chrome,
         ".var/app/com.google.Chrome/config/google-chrome/Default/History"},
        {"brave in snap", Browser::brave,
         "snap/brave/current/.config/BraveSoftware/Brave-Browser/Default/History"},
        {"edge", Browser::edge, ".config/microsoft-edge/Default/History"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path file = home / row.file;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "";
        // Each row creates one browser's file in its usual, flatpak or snap location and expects
        // historyPath to return it.
        EXPECT_EQ(historyPath(row.browser, home, config), file);
    }
}

TEST(LocalStore, WhatsAppChatsNewestFirstWithoutBroadcasts)
{
    TempDir dir;
    const fs::path store = dir / "Chat Storage.sqlite";
    {
        Db db(store);
        db.exec(
            "CREATE TABLE ZWACHATSESSION(Z_PK INTEGER PRIMARY KEY, ZPARTNERNAME VARCHAR, ZLASTMESSAGETEXT "
            "VARCHAR, ZLASTMESSAGEDATE TIMESTAMP, ZUNREADCOUNT INTEGER, ZCONTACTJID VARCHAR)");
        db.exec("INSERT INTO ZWACHATSESSION(ZPARTNERNAME, ZLASTMESSAGETEXT, ZLASTMESSAGEDATE, ZUNREADCOUNT, "
                "ZCONTACTJID) VALUES"
                "('Ada', 'hi', 700000000.5, 2, '4915112345678@s.whatsapp.net'),"
                "(NULL, NULL, 700000100, NULL, '1203630@g.us'),"
                "('Status', 'x', 700000200, 0, 'status@broadcast'),"
                "('Quiet', 'y', NULL, 0, '49111@s.whatsapp.net')");
    }
    // Chats come newest first. The broadcast chat and the undated one are left out.
    const auto chats = whatsAppChats(store);
    ASSERT_TRUE(chats.has_value());
    ASSERT_EQ(chats->size(), 2u);
    // A NULL name reads as "Chat", a NULL preview as empty, and a NULL unread count as 0.
    EXPECT_EQ((*chats)[0].name, "Chat");
    EXPECT_EQ((*chats)[0].preview, "");
    EXPECT_EQ((*chats)[0].unread, 0);
    EXPECT_EQ((*chats)[0].jid, "1203630@g.us");
    // The stored value is seconds after a fixed offset of 978307200 from the Unix epoch.
    EXPECT_EQ((*chats)[0].date, std::chrono::system_clock::from_time_t(978307200 + 700000100));
    EXPECT_EQ((*chats)[1].name, "Ada");
    EXPECT_EQ((*chats)[1].unread, 2);

    // Another layout gives nothing, not an empty list.
    const fs::path other = dir / "other.sqlite";
    {
        Db db(other);
        // This table lacks Z_PK and ZCONTACTJID, and a table missing expected columns gives
        // nullopt rather than an empty list.
        db.exec(
            "CREATE TABLE ZWACHATSESSION(ZPARTNERNAME, ZLASTMESSAGETEXT, ZLASTMESSAGEDATE, ZUNREADCOUNT)");
    }
    EXPECT_FALSE(whatsAppChats(other).has_value());
    EXPECT_FALSE(whatsAppChats(dir / "missing.sqlite").has_value());
}

// Dates no clock can hold (huge, infinite, far in the past) read as missing;
// the rows themselves are kept.
TEST(LocalStore, OutOfRangeDatesReadAsMissing)
{
    TempDir dir;
    const char* dates[] = {
        "1e300", "-1e300", "9e999", "-9e999", "9223372036854775807", "-9223372036854775807"};
    const fs::path history = dir / "History";
    const fs::path store = dir / "Chat Storage.sqlite";
    {
        Db h(history);
        h.exec("CREATE TABLE urls(id INTEGER PRIMARY KEY, url, title, visit_count, last_visit_time, hidden)");
        Db c(store);
        c.exec("CREATE TABLE ZWACHATSESSION(Z_PK INTEGER PRIMARY KEY, ZPARTNERNAME, ZLASTMESSAGETEXT, "
               "ZLASTMESSAGEDATE, ZUNREADCOUNT, ZCONTACTJID)");
        int n = 0;
        for (const char* date : dates) {
            const std::string i = std::to_string(n++);
            h.exec("INSERT INTO urls(url, title, visit_count, last_visit_time, hidden) VALUES('https://e" +
                   i + ".example/', 'page " + i + "', 1, " + date + ", 0)");
            c.exec(
                "INSERT INTO ZWACHATSESSION(ZPARTNERNAME, ZLASTMESSAGETEXT, ZLASTMESSAGEDATE, ZUNREADCOUNT, "
                "ZCONTACTJID) VALUES('chat " +
                i + "', 'x', " + date + ", 0, '" + i + "@s.whatsapp.net')");
        }
    }
    // Each row has its own host, so all six rows are kept by the per-host list.
    const std::vector<Visit> pages = visits(history, true);
    EXPECT_EQ(pages.size(), 6u);
    for (const Visit& page : pages) {
        SCOPED_TRACE(page.title);
        EXPECT_FALSE(page.date.has_value());
    }
    const auto chats = whatsAppChats(store);
    ASSERT_TRUE(chats.has_value());
    // All six chats are kept, each without a date.
    EXPECT_EQ(chats->size(), 6u);
    for (const Chat& chat : *chats) {
        SCOPED_TRACE(chat.name);
        EXPECT_FALSE(chat.date.has_value());
    }
}
