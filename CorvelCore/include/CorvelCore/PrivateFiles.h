#pragma once

#include "CorvelCore/FileError.h"

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

// Folders and files that only this user may use: folders 0700, files and
// sockets 0600. Permissions are only ever taken away, never added, and a
// folder or file of another user's is refused rather than changed.
namespace corvel::PrivateFiles {

// Creates every missing folder of `folder` with mode 0700 and leaves folders
// that exist as they are; ENOTDIR when something else is in the way. For a
// folder the user chose, which may well be shared. An empty path asks for nothing.
std::error_code createMissing(const std::filesystem::path& folder);

// Makes `folder` private. Every missing folder on the way is created with
// mode 0700. The folder itself is looked at without following a link: a
// link (even one to a folder), a file or anything else that is no folder at
// its path is moved aside (see moveAside, and setMovedAsideReport for the
// line that says so) and a new 0700 folder made in its place, so nothing of
// the user's elsewhere is ever changed through it. A folder found there must
// be this user's (FileError::notOwned) and not one that users share by
// design, such as /tmp (FileError::sharedFolder); group and other
// permissions found on it are taken away. An empty path asks for nothing.
std::error_code makeFolder(const std::filesystem::path& folder);

// Takes group and other permissions away from the file or socket at `path`
// (a link's target when it is a link). ENOENT when there is none; with
// nothing changed, FileError::notRegularFile for anything else (a folder, a
// FIFO, a device) and FileError::notOwned when it is another user's.
std::error_code tighten(const std::filesystem::path& path);

// rename(2) that fails with EEXIST rather than replace what is at `to` (by
// link and unlink where the file system has no RENAME_NOREPLACE); 0, or -1
// and errno.
int renameNoReplace(const char* from, const char* to);

// Renames what is at `path` itself (a link stays a link, its target is not
// touched) to the first free name of "<name>.old", "<name>.old-2", ... up to
// "<name>.old-100" beside it, never replacing anything there. On success
// `movedTo` receives the new path; on failure nothing moved.
std::error_code moveAside(const std::filesystem::path& path, std::filesystem::path* movedTo = nullptr);

// What makeFolder found in a folder's place and moved aside.
struct MovedAside {
    std::filesystem::path from;
    std::filesystem::path to;
    std::string found; // "a link to /home/me/stuff", "a dangling link to gone", "a file", ...
};

// The one line makeFolder writes when it moved something aside, in words.
std::string describe(const MovedAside& moved);

// Where makeFolder reports what it moved aside; called on whatever thread
// makes the folder. Until set (and when set empty), describe()'s line goes to
// standard error.
void setMovedAsideReport(std::function<void(const MovedAside&)> report);

} // namespace corvel::PrivateFiles
