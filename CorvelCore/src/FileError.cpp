/*
 * Supplies the std::error_category for FileError values, so that they fit in std::error_code and
 * compare like other error codes. fileErrorCategory returns one function-local static instance,
 * whose identity is the category; make_error_code pairs a FileError with it.
 */
#include "CorvelCore/FileError.h"

#include <string>

namespace corvel {

namespace {

class FileErrorCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "corvel.file"; }

    std::string message(int value) const override
    {
        // An int that matches no FileError falls out of the switch and gets the generic message.
        switch (static_cast<FileError>(value)) {
        case FileError::notRegularFile:
            return "Not a regular file";
        case FileError::notOwned:
            return "Owned by another user";
        case FileError::sharedFolder:
            return "A folder shared with other users";
        case FileError::heldReadOnly:
            return "Kept unchanged because it could not be read";
        case FileError::folderRefused:
            return "Its folder could not be used when it was to be read";
        case FileError::changedSinceRead:
            return "It was changed or replaced by something else since it was read";
        }
        return "Unknown file error";
    }
};

} // namespace

const std::error_category& fileErrorCategory()
{
    static const FileErrorCategory category;
    return category;
}

std::error_code make_error_code(FileError error)
{
    return {static_cast<int>(error), fileErrorCategory()};
}

} // namespace corvel
