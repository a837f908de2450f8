#pragma once

#include <system_error>
#include <type_traits>

namespace corvel {

// File failures that have no errno of their own. Each converts to a
// std::error_code whose message() is a phrase a user can read.
enum class FileError {
    notRegularFile = 1, // a FIFO, device, socket or the like where a file was expected
    notOwned,           // the file or folder belongs to another user
    sharedFolder,       // a folder other users may write to by design, such as /tmp
    heldReadOnly,       // the file could not be read, so it is never saved over
    folderRefused,      // its folder could not be used when the file was to be read, so it is never saved
                        // there this run (the folder may hold the user's files unread)
    changedSinceRead,   // another file or folder stands where the one last read or written was, so it is
                        // never saved over this run
};

const std::error_category& fileErrorCategory();

std::error_code make_error_code(FileError error);

} // namespace corvel

template <> struct std::is_error_code_enum<corvel::FileError> : std::true_type {};
