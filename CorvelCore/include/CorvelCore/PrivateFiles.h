#pragma once

#include "CorvelCore/FileError.h"

#include <filesystem>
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
// mode 0700; the folder itself, created or found, must be a folder
// (ENOTDIR) owned by this user (FileError::notOwned) and not one that users
// share by design, such as /tmp (FileError::sharedFolder). Group and other
// permissions found on it are taken away. An empty path asks for nothing.
std::error_code makeFolder(const std::filesystem::path& folder);

// Takes group and other permissions away from the file or socket at `path`
// (a link's target when it is a link). ENOENT when there is none; with
// nothing changed, FileError::notRegularFile for anything else (a folder, a
// FIFO, a device) and FileError::notOwned when it is another user's.
std::error_code tighten(const std::filesystem::path& path);

} // namespace corvel::PrivateFiles
