#pragma once

#include <CorvelCore/Calendar.h>

#include <QByteArray>
#include <QImage>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

// File operations of the Tray and of every drop or save into a folder: a PNG
// under a dated name, copies and moves under the item's own name. Nothing is
// ever replaced: a taken name gets a space and 2, 3, ... before its extension,
// and the name is claimed by the kernel (exclusive create, or a rename that
// refuses an existing target), so a file that appears meanwhile is kept too.
namespace TrayStorage {

// The support folder's "Tray": the one folder whose files the shelf deletes.
std::filesystem::path folder(const std::filesystem::path& supportDirectory);
// A private scratch folder for files the app makes for drags and drops, in
// the runtime folder (never a predictable path in a shared /tmp), made with
// the runtime folder first; none when either cannot be made.
std::optional<std::filesystem::path> scratchFolder(const std::string& name);

// Whether `path` lies below `trayFolder` (the folder itself does not count),
// compared on the lexically normal absolute paths.
bool isStored(const std::filesystem::path& path, const std::filesystem::path& trayFolder);

// "Image 2025-03-05 at 14.07.09.png" of the date in the calendar's zone.
std::string imageName(corvel::SysTime date, const corvel::Calendar& calendar);
// The n-th candidate of `name`: itself for 1, else "<stem> <n><.ext>"
// ("notes 2", "archive.tar 2.gz").
std::string numberedName(const std::string& name, int n);

// The image as PNG bytes; empty when it cannot be encoded.
QByteArray png(const QImage& image);

// Writes `pngBytes` as a new file named after `date` into `folder` (created
// when missing: 0700 when new). Files in the app's own folders get 0600,
// others 0644. None when nothing was written.
std::optional<std::filesystem::path> saveImage(const QByteArray& pngBytes,
                                               const std::filesystem::path& folder, corvel::SysTime date,
                                               const corvel::Calendar& calendar, bool privateFile,
                                               std::error_code* error = nullptr);

// Copies (or moves) `source` into `folder` under its own name or the next free
// numbered one. None when it failed; `error` says why.
std::optional<std::filesystem::path> place(const std::filesystem::path& source,
                                           const std::filesystem::path& folder, bool move,
                                           std::error_code* error = nullptr);

// Copies each file into `folder` (created when missing); the copies made, in order.
std::vector<std::filesystem::path> saveFiles(const std::vector<std::filesystem::path>& files,
                                             const std::filesystem::path& folder);

} // namespace TrayStorage
