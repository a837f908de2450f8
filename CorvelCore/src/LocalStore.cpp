/*
 * Reads browser history and chat-session rows out of SQLite files. Every read goes through query
 * and run, which open the file read-only, first check that it really is a database, and return
 * each row's columns as optional strings. The readers then turn those strings into Visit or Chat
 * values by parsing numbers and shifting each store's epoch to Unix time. historyCandidates lists
 * where each browser may keep its history, historyPath picks one file, and visits or firefoxVisits
 * read it; firefoxVisits works on a private copy so that SQLite can apply the write-ahead log. No
 * state is shared between calls.
 */
#include "CorvelCore/LocalStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace corvel::LocalStore {

namespace {

// Used by immutableUri to decide which bytes pass unescaped; only ASCII bytes are listed, so every
// byte of 0x80 or above is escaped.
bool pathCharacter(unsigned char c)
{
    // RFC 3986 pchar and "/", less "?" and "#", which end a path, and "%".
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("-._~!$&'()*+,;=:@/").find(char(c)) != std::string_view::npos;
}

// The whole text as a number; none when anything else is in it.
std::optional<long long> integer(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return std::nullopt;
    std::string_view digits = *text;
    // std::from_chars accepts a leading "-" but not "+", so "+42" would otherwise fail; "42x"
    // still fails on the end check, and an out-of-range value fails with result_out_of_range.
    if (digits.front() == '+')
        digits.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::optional<double> real(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return value;
}

// Within about 285 years of 1970: the clock's nanosecond count holds it. Any
// other value (a huge or infinite one, or not a number) is no date.
std::optional<Time> fromUnixMicroseconds(double microseconds)
{
    // 9e15 microseconds is 9e9 seconds, and 9e9 seconds is 9e18 nanoseconds, which is just under
    // the 64-bit limit; the negated form of the test also rejects NaN.
    constexpr double limit = 9e15;
    if (!(microseconds >= -limit && microseconds <= limit))
        return std::nullopt;
    return Time(
        std::chrono::duration_cast<Time::duration>(std::chrono::duration<double, std::micro>(microseconds)));
}

// Microseconds since 1601-01-01 UTC, Chromium's clock.
constexpr double windowsEpochSeconds = 11644473600.0;
// Seconds from 1970 to 2001-01-01 UTC, the chat store's epoch.
constexpr double referenceEpochSeconds = 978307200.0;

// Describes one browser's history table to visitStatement and readVisits; the column order of the
// statement must match the row indices that readVisits reads.
struct Reader {
    // The statement's columns: title, url, last visit, count.
    std::string_view table;
    // Column name used twice: as the third selected column and as the sort key for recent visits.
    std::string_view lastVisit;
    // Appended verbatim after the fixed WHERE terms, so it must be empty or begin with " AND".
    std::string_view extraCondition;
    double epochSeconds; // the visit clock's zero, in seconds after 1970
};

// For the reader in visits with mostVisited false this builds "SELECT title, url, last_visit_time,
// visit_count FROM urls WHERE hidden = 0 AND url LIKE 'http%' ORDER BY last_visit_time DESC LIMIT
// 30".
std::string visitStatement(const Reader& reader, bool mostVisited)
{
    std::string sql = "SELECT title, url, ";
    sql += reader.lastVisit;
    sql += ", visit_count FROM ";
    sql += reader.table;
    sql += " WHERE hidden = 0 AND url LIKE 'http%'";
    sql += reader.extraCondition;
    sql += " ORDER BY ";
    sql += mostVisited ? "visit_count DESC" : std::string(reader.lastVisit) + " DESC";
    sql += " LIMIT 30";
    return sql;
}

// Rows arrive sorted best first, so the first row for each key wins and later duplicates are
// dropped. With mostVisited the key is the host, giving one entry per site. An unreadable query
// (nullopt) gives an empty list. Rows with no URL or no host are skipped.
std::vector<Visit> readVisits(const std::optional<std::vector<Row>>& rows, bool mostVisited,
                              double epochSeconds)
{
    std::vector<Visit> result;
    if (!rows)
        return result;
    std::set<std::string> seen;
    for (const Row& row : *rows) {
        if (!row[1])
            continue;
        const std::string& url = *row[1];
        const std::string site = host(url);
        if (site.empty())
            continue;
        const bool titled = row[0] && !row[0]->empty();
        // Untitled pages are told apart by their address: keyed by an empty
        // title they would all collapse into the first of them.
        const std::string key = mostVisited ? site : titled ? *row[0] : url;
        if (!seen.insert(key).second)
            continue;
        Visit visit;
        visit.url = url;
        // An untitled page is shown under its host, e.g. "example.com".
        visit.title = titled ? *row[0] : site;
        // Example: a stored value of 13000000000000000 microseconds since 1601 minus 11644473600e6
        // gives about 1.356e15 microseconds after 1970; a zero or unparsable value leaves the date
        // unset.
        if (const double when = real(row[2]).value_or(0); when > 0)
            visit.date = fromUnixMicroseconds(when - epochSeconds * 1e6);
        visit.count = integer(row[3]).value_or(0);
        result.push_back(std::move(visit));
    }
    return result;
}

// Opens `uri` read-only with URI names; the handle is closed in every case.
struct Connection {
    // sqlite3_open_v2 may hand back a handle even when it fails, and sqlite3_close accepts a null
    // pointer, so the destructor covers failed opens and early returns alike.
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close(db); }
};

// Whether the opened file is a database: SQLite reads the file only when a
// statement needs it, so "SELECT 1" would run even on a text file.
bool readsSchema(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    bool read =
        sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema LIMIT 1", -1, &statement, nullptr) == SQLITE_OK;
    if (read) {
        // Stepping is what makes SQLite read the file's header, so a file that is not a database
        // fails here rather than at prepare.
        const int step = sqlite3_step(statement);
        read = step == SQLITE_ROW || step == SQLITE_DONE;
    }
    sqlite3_finalize(statement);
    return read;
}

// A NULL column stays an empty optional. A negative column count is treated as zero. Reading stops
// at the first step that does not yield a row, so an error midway returns the rows read up to that
// point.
std::optional<std::vector<Row>> run(const std::string& name, int flags, std::string_view sql, int columns)
{
    Connection connection;
    if (sqlite3_open_v2(name.c_str(), &connection.db, flags, nullptr) != SQLITE_OK ||
        !readsSchema(connection.db))
        return std::nullopt;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection.db, sql.data(), int(sql.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    std::vector<Row> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        Row row(std::size_t(std::max(columns, 0)));
        for (int column = 0; column < columns; ++column) {
            // sqlite3_column_text converts numbers to text, and calling sqlite3_column_bytes after
            // it gives that text's byte length, so embedded NUL bytes are kept.
            if (const unsigned char* text = sqlite3_column_text(statement, column))
                row[std::size_t(column)] = std::string(reinterpret_cast<const char*>(text),
                                                       std::size_t(sqlite3_column_bytes(statement, column)));
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
}

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool isFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The places.sqlite of every profile folder directly inside `profiles`.
void firefoxProfiles(const fs::path& profiles, std::vector<fs::path>& out)
{
    std::error_code error;
    std::vector<fs::path> found;
    // An error while listing ends the loop quietly, keeping the profiles found so far.
    for (fs::directory_iterator it(profiles, error), end; !error && it != end; it.increment(error)) {
        const fs::path places = it->path() / "places.sqlite";
        if (isFile(places))
            found.push_back(places);
    }
    // Directory order is unspecified, so the results are sorted to keep the candidate list stable
    // between runs.
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
}

} // namespace

// Builds a SQLite URI such as "file:/home/a%20b/History?immutable=1". Escaping "%", "?" and "#"
// keeps a literal one in the path from being read as an escape, a query or a fragment. The
// immutable=1 parameter tells SQLite the file will not change, so it takes no locks and reads no
// journal.
std::string immutableUri(const fs::path& path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : path.string()) {
        if (pathCharacter(c)) {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    uri += "?immutable=1";
    return uri;
}

std::optional<std::vector<Row>> query(const fs::path& path, std::string_view sql, int columns)
{
    // SQLITE_OPEN_URI is what makes SQLite parse the "file:" name and its immutable parameter.
    return run(immutableUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, sql, columns);
}

std::set<std::string> columns(const fs::path& path, std::string_view table)
{
    std::set<std::string> names;
    const auto rows = query(path, "PRAGMA table_info(" + std::string(table) + ")", 2);
    if (!rows)
        return names;
    for (const Row& row : *rows) {
        if (row[1])
            names.insert(*row[1]);
    }
    return names;
}

// For every browser but Browser::firefox the paths are returned whether or not they exist, in
// order: the config folder, then the flatpak folder, then any snap folders. For Browser::firefox
// only existing places.sqlite files are listed, sorted within each root.
std::vector<fs::path> historyCandidates(Browser browser, const fs::path& home, const fs::path& configHome)
{
    const auto chromium = [&](const char* folder, const char* flatpak, std::vector<fs::path> snaps) {
        std::vector<fs::path> paths{configHome / folder / "Default" / "History",
                                    home / ".var/app" / flatpak / "config" / folder / "Default" / "History"};
        for (fs::path& snap : snaps)
            paths.push_back(home / "snap" / snap / folder / "Default" / "History");
        return paths;
    };
    switch (browser) {
    case Browser::chromium:
        return chromium("chromium", "org.chromium.Chromium", {"chromium/common", "chromium/current/.config"});
    case Browser::chrome:
        return chromium("google-chrome", "com.google.Chrome", {});
    case Browser::brave:
        return chromium("BraveSoftware/Brave-Browser", "com.brave.Browser", {"brave/current/.config"});
    case Browser::edge:
        return chromium("microsoft-edge", "com.microsoft.Edge", {});
    case Browser::firefox: {
        std::vector<fs::path> paths;
        firefoxProfiles(home / ".mozilla/firefox", paths);
        firefoxProfiles(configHome / "mozilla/firefox", paths);
        firefoxProfiles(home / ".var/app/org.mozilla.firefox/.mozilla/firefox", paths);
        firefoxProfiles(home / "snap/firefox/common/.mozilla/firefox", paths);
        return paths;
    }
    }
    return {};
}

std::optional<fs::path> historyPath(Browser browser, const fs::path& home, const fs::path& configHome)
{
    const std::vector<fs::path> candidates = historyCandidates(browser, home, configHome);
    // Modification times of the database and of its -wal file are compared, since recent writes
    // may sit only in the log. On a tie the earlier candidate is kept.
    if (browser == Browser::firefox) {
        // Several profiles: the one used last has the newest history.
        std::optional<fs::path> newest;
        fs::file_time_type newestTime;
        for (const fs::path& candidate : candidates) {
            std::error_code error;
            fs::file_time_type time = fs::last_write_time(candidate, error);
            const fs::file_time_type wal = fs::last_write_time(fs::path(candidate.string() + "-wal"), error);
            if (!error)
                time = std::max(time, wal);
            if (!newest || time > newestTime) {
                newest = candidate;
                newestTime = time;
            }
        }
        return newest;
    }
    // Other browsers take the first candidate that exists, in historyCandidates order.
    for (const fs::path& candidate : candidates) {
        if (isFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::string host(std::string_view url)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return {};
    std::string_view authority = url.substr(scheme + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        return close == std::string_view::npos ? std::string() : std::string(authority.substr(0, close + 1));
    }
    authority = authority.substr(0, authority.find(':'));
    std::string result(authority);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return result;
}

std::vector<Visit> visits(const fs::path& history, bool mostVisited)
{
    static constexpr Reader chromium{"urls", "last_visit_time", "", windowsEpochSeconds};
    return readVisits(query(history, visitStatement(chromium, mostVisited), 4), mostVisited,
                      chromium.epochSeconds);
}

// The database and its log are copied into a fresh folder and read there. The folder is removed
// whether or not the read succeeds, and a failed copy of the main file gives an empty list. The
// extra condition keeps places that were never visited out of the list.
std::vector<Visit> firefoxVisits(const fs::path& places, bool mostVisited, const fs::path& scratch)
{
    static constexpr Reader firefox{"moz_places", "last_visit_date", " AND visit_count > 0", 0};
    std::string pattern = (scratch / "quelby-places-XXXXXX").string();
    // mkdtemp makes the folder 0700 and never reuses one that exists.
    if (!::mkdtemp(pattern.data()))
        return {};
    const fs::path folder = pattern;
    std::vector<Visit> result;
    std::error_code error;
    const fs::path copy = folder / "places.sqlite";
    // A log that fails to copy is skipped, and then only the main file's contents are read.
    if (fs::copy_file(places, copy, error)) {
        const fs::path wal(places.string() + "-wal");
        if (isFile(wal))
            fs::copy_file(wal, fs::path(copy.string() + "-wal"), error);
        // The copy is ours: opened normally, so that SQLite applies the log.
        result =
            readVisits(run(copy.string(), SQLITE_OPEN_READWRITE, visitStatement(firefox, mostVisited), 4),
                       mostVisited, firefox.epochSeconds);
    }
    fs::remove_all(folder, error);
    return result;
}

std::optional<std::vector<Chat>> whatsAppChats(const fs::path& store)
{
    // A missing table or column yields nullopt before any query is run, so a store with a
    // different layout reads as no chats.
    const std::set<std::string> names = columns(store, "ZWACHATSESSION");
    for (const char* wanted :
         {"ZPARTNERNAME", "ZLASTMESSAGETEXT", "ZLASTMESSAGEDATE", "ZUNREADCOUNT", "ZCONTACTJID"}) {
        if (!names.contains(wanted))
            return std::nullopt;
    }
    const auto rows =
        query(store,
              "SELECT ZPARTNERNAME, ZLASTMESSAGETEXT, ZLASTMESSAGEDATE, ZUNREADCOUNT, ZCONTACTJID "
              "FROM ZWACHATSESSION\nWHERE ZLASTMESSAGEDATE IS NOT NULL AND ZCONTACTJID NOT LIKE "
              "'%status%' ORDER BY ZLASTMESSAGEDATE DESC LIMIT 6",
              5);
    if (!rows)
        return std::nullopt;
    std::vector<Chat> chats;
    for (const Row& row : *rows) {
        Chat chat;
        chat.name = row[0].value_or("Chat");
        chat.preview = row[1].value_or("");
        // Stored dates count seconds from 2001; for example 0 becomes 978307200 Unix seconds, the
        // first instant of 2001.
        if (const std::optional<double> seconds = real(row[2]))
            chat.date = fromUnixMicroseconds((*seconds + referenceEpochSeconds) * 1e6);
        chat.unread = integer(row[3]).value_or(0);
        chat.jid = row[4].value_or("");
        chats.push_back(std::move(chat));
    }
    return chats;
}

} // namespace corvel::LocalStore
