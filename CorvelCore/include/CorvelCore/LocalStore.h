#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Reads other programs' SQLite databases without disturbing them: a database
// is opened as an immutable, read-only file ("file:...?immutable=1"), so no
// lock is taken and no journal is written even while its owner has it open.
// A database in WAL mode (Firefox's history) is copied with its log into a
// private folder first and the copy is read. Every call opens and closes its
// own connection; any thread.
namespace corvel::LocalStore {

using Time = std::chrono::system_clock::time_point;

// One history entry.
struct Visit {
    std::string title;
    std::string url;
    std::optional<Time> date; // the last visit
    long long count = 0;      // visits
    bool operator==(const Visit&) const = default;
};

// One chat of a chat store.
struct Chat {
    std::string name;
    std::string preview;
    std::optional<Time> date; // the last message
    long long unread = 0;
    std::string jid; // the contact's identifier
    bool operator==(const Chat&) const = default;
};

// The browsers whose history is read.
enum class Browser { chromium, chrome, brave, edge, firefox };

using Row = std::vector<std::optional<std::string>>;

// "file:" + the path percent-encoded (everything but the characters a URI
// path allows) + "?immutable=1".
std::string immutableUri(const std::filesystem::path& path);

// One statement's rows, each with `columns` texts (none for NULL); none when
// the database cannot be opened or the statement not prepared. A step error
// ends the rows read so far.
std::optional<std::vector<Row>> query(const std::filesystem::path& path, std::string_view sql, int columns);

// The column names of `table`; empty when the database or table is unreadable.
std::set<std::string> columns(const std::filesystem::path& path, std::string_view table);

// The places a browser's history may be: its own folder under `configHome`,
// then its Flatpak and Snap folders under `home`. Firefox's are the
// places.sqlite of every profile found there.
std::vector<std::filesystem::path> historyCandidates(Browser browser, const std::filesystem::path& home,
                                                     const std::filesystem::path& configHome);
// The first candidate that exists (for Firefox the most recently written);
// none when none does.
std::optional<std::filesystem::path> historyPath(Browser browser, const std::filesystem::path& home,
                                                 const std::filesystem::path& configHome);

// The host of an http(s) address; empty when it has none.
std::string host(std::string_view url);

// A Chromium-family History file's recent pages (one per title; a page
// without a title is one per address) or most visited sites (one per host),
// at most 30, in the database's order.
std::vector<Visit> visits(const std::filesystem::path& history, bool mostVisited);

// The same from a Firefox places.sqlite, which Firefox keeps in WAL mode
// under an exclusive lock: the file and its "-wal" are copied into a new
// 0700 folder under `scratch` and the copy is read, then removed. Only
// places visited at least once count.
std::vector<Visit> firefoxVisits(const std::filesystem::path& places, bool mostVisited,
                                 const std::filesystem::path& scratch);

// The six newest chats of a WhatsApp chat store (ZWACHATSESSION), status
// broadcasts and chats without a message left out; none when the store is
// missing, unreadable or lacks one of the columns read.
std::optional<std::vector<Chat>> whatsAppChats(const std::filesystem::path& store);

} // namespace corvel::LocalStore
