#pragma once

#include "CorvelCore/FileError.h"
#include "CorvelCore/UniqueFD.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <utility>
#include <string>
#include <system_error>
#include <variant>

// Folders and files that only this user may use: folders 0700, files and
// sockets 0600. Permissions are only ever taken away, never added, and a
// folder or file of another user's is refused rather than changed.
namespace corvel::PrivateFiles {

// Creates every missing folder of `folder` with mode 0700 and leaves folders
// that exist as they are; ENOTDIR when something else is in the way. For a
// folder the user chose, which may well be shared. An empty path asks for nothing.
std::error_code createMissing(const std::filesystem::path& folder);

// Makes a folder of the user's data or settings private: the support folder,
// the settings folder and the folders the stores make in them. Every missing
// folder on the way is created with mode 0700.
// A link at the folder's path is the user's choice (a dotfiles folder, a
// bigger disk) and is never moved or replaced. One of this user's (or
// root's) that leads, through any number of links, to a folder of this
// user's is followed, and that folder made private. One that leads nowhere,
// to what is no folder, to another user's folder or to a folder users share
// is left as it is, nothing is made in its place or at its target, and why is
// said once while it lasts (see setReport). A link on the way to the folder is
// held to the same rule but only followed, and may lead to root's folder too
// (/home as a link to /var/home).
// A file or anything else that is no folder in the folder's place is moved
// aside (see moveAside) and a new 0700 folder made. A folder found there must
// be this user's (FileError::notOwned) and not one that users share by
// design, such as /tmp (FileError::sharedFolder); group and other permissions
// found on it are taken away. An empty path asks for nothing.
std::error_code makeFolder(const std::filesystem::path& folder);

// The device and inode a folder at `folder` had when makeFolder made it in
// this process where none stood (the one there was deleted meanwhile, say),
// on the way to any folder; nothing for a folder it found. Nobody's files are
// in such a folder but those put there since.
std::optional<std::pair<dev_t, ino_t>> madeByThisProcess(const std::filesystem::path& folder);

// For a link at `path`: nothing when makeFolder follows it to a folder of
// this user's (which it makes private), else why not, said as makeFolder
// says it; EINVAL when no link stands there.
std::error_code checkLink(const std::filesystem::path& path);

// The bounds of the room a runtime folder's place makes: whatever moves aside
// takes one of asideNames names beside it ("<name>.old", "<name>.old-2", ...).
inline constexpr int asideNames = 100;
// When every aside name is taken, the oldest entry aside goes: a link at
// once; anything else (which may hold any number of entries, at any depth) is
// renamed to one of removalNames names ("<name>.removing-1", ...), which frees
// its aside name at once, and removed on a thread of its own: at most
// removalDepth folders deep and removalEntries entries in all. What is beyond
// that stays under its removal name, out of the way.
inline constexpr int removalNames = 100;
inline constexpr int removalDepth = 64;
inline constexpr std::size_t removalEntries = 200'000;

// Makes a folder that the app keeps in the session's runtime folder private:
// the app's own, gone at logout, so nothing in its place is ever followed.
// Whatever stands at its path that is no folder (a link, even one to a
// folder, a file) is moved aside as it is and a new 0700 folder made there;
// when every aside name is taken, the oldest of them makes room (see above),
// never following a link inside. With every removal name taken as well,
// nothing is moved or walked: EEXIST. The folders above it are made as
// makeFolder makes its folders on the way.
// The first time a process makes the folder, whatever an earlier run left
// under its removal names (it quit mid-removal, or the entry was past the
// bounds) is handed to the removals' thread, within the same bounds: a link
// there is unlinked, an entry of another user's left alone.
std::error_code makeRuntimeFolder(const std::filesystem::path& folder);
// makeRuntimeFolder, handing back in `opened` the folder it checked (never
// reached through a link): what is made in it through the descriptor lands
// there, whatever the path names by then.
std::error_code openRuntimeFolder(const std::filesystem::path& folder, UniqueFD& opened);
// The folder `name` in the runtime folder `runtime`, made after `runtime`
// itself by the same rule, so it is never made through a link there.
std::error_code makeRuntimeFolder(const std::filesystem::path& runtime, const std::string& name);

// Takes group and other permissions away from the file or socket at `path`
// (a link's target when it is a link). ENOENT when there is none; with
// nothing changed, FileError::notRegularFile for anything else (a folder, a
// FIFO, a device) and FileError::notOwned when it is another user's.
std::error_code tighten(const std::filesystem::path& path);

// rename(2) that fails with EEXIST rather than replace what is at `to` (by
// link and unlink where the file system has no RENAME_NOREPLACE); 0, or -1
// and errno.
int renameNoReplace(const char* from, const char* to);
// The same, with each name relative to its open folder as in renameat(2).
int renameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to);

// Renames what is at `path` itself (a link stays a link, its target is not
// touched) to the first free name of "<name>.old", "<name>.old-2", ... up to
// "<name>.old-100" beside it, never replacing anything there. On success
// `movedTo` receives the new path; on failure nothing moved.
std::error_code moveAside(const std::filesystem::path& path, std::filesystem::path* movedTo = nullptr);

// What was found in a folder's place and moved aside.
struct MovedAside {
    std::filesystem::path from;
    std::filesystem::path to;
    std::string found; // "a link to /home/me/stuff", "a dangling link to gone", "a file", ...
    // The oldest name aside, freed to make room when every name was taken; empty otherwise.
    std::filesystem::path removed;
    std::string removedFound; // what it was, in the same words as `found`
    // Where that entry was renamed, out of the way; empty when it was removed
    // at once (a link).
    std::filesystem::path removing;
    // Whether the removals' thread took it there; false only when no thread
    // could be had, and it stays.
    bool beingRemoved = false;
};

// A link in a data folder's place (or on the way to one) that is not
// followed, and why: ENOENT (it leads nowhere), ENOTDIR (to what is no
// folder), FileError::notOwned (to another user's folder, or the link is
// another user's), FileError::sharedFolder, or the error met on the way.
struct LinkNotFollowed {
    std::filesystem::path link;
    std::filesystem::path leadsTo; // where the link says it leads, from its own folder
    std::error_code why;
    bool anotherUsersLink = false;
};

using FolderNote = std::variant<MovedAside, LinkNotFollowed>;

// The one line said about each, in words.
std::string describe(const MovedAside& moved);
std::string describe(const LinkNotFollowed& link);
std::string describe(const FolderNote& note);

// The line for a folder makeFolder refused with `why`: describe() of the link
// not followed when a link stands in the folder's place, else "<folder>
// cannot be used: <why>".
std::string describeRefused(const std::filesystem::path& folder, std::error_code why);

// Where the folder makers report what they moved aside and the links they do
// not follow; called on whatever thread makes the folder. Until set (and
// when set empty), describe()'s line goes to standard error.
void setReport(std::function<void(const FolderNote&)> report);

// Waits at most `limit` until every removal begun to make room (or to take up
// leftovers) has ended, the entry gone or left under its removal name at the
// bounds; whether they all had.
bool removalsEnded(std::chrono::milliseconds limit);
// While held, removals wait before they begin: for tests that look at what
// making room leaves before anything is removed.
void holdRemovals(bool held);

} // namespace corvel::PrivateFiles
