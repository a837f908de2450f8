/*
 * Puts files into folders without replacing anything already there. place and saveImage try the
 * name itself, then numbered candidates from numberedName, and let the kernel refuse a taken name:
 * saveImage uses an exclusive create, and place uses a rename that will not overwrite. A copy is
 * first written under a hidden random name in the target folder by copyPartial, then renamed by
 * claim into the first free candidate, so an unfinished copy never carries a visible name. A move
 * renames the source directly and copies only when the folder is on another file system. isStored
 * compares paths after normal makes them absolute and lexically normal.
 */
#include "Modules/Shelf/TrayStorage.h"

#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/CorvelPaths.h>
#include <CorvelCore/PrivateFiles.h>

#include <QBuffer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <stdio.h>

namespace fs = std::filesystem;

namespace {

// Far more than any folder holds under one name; a loop that long means
// something else is wrong (a folder that refuses every name).
constexpr int maxCandidates = 10000;

// Makes `path` absolute against the current directory, or keeps it as given when that fails. It
// then resolves "." and ".." on the text alone, without following links; the root keeps its
// separator because it has no parent to fall back to.
fs::path normal(const fs::path& path)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec)
        absolute = path;
    fs::path result = absolute.lexically_normal();
    // "/a/b/" and "/a/b" name the same folder.
    if (!result.has_filename() && result.has_parent_path() && result != result.root_path())
        result = result.parent_path();
    return result;
}

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

bool renameNoReplace(const fs::path& from, const fs::path& to, std::error_code& error)
{
    if (corvel::AtomicFile::systemCalls().renameNoReplace(from.c_str(), to.c_str()) == 0)
        return true;
    error = lastError();
    return false;
}

// A hidden, unique name in `folder` for a copy that is not finished yet.
fs::path partialName(const fs::path& folder)
{
    // One generator for the process, seeded once; 64 random bits printed as 16 hex digits make it
    // unlikely that two partial names in one folder are the same.
    static std::mt19937_64 random{std::random_device{}()};
    char name[48];
    std::snprintf(name, sizeof name, ".quelby-partial-%016llx", static_cast<unsigned long long>(random()));
    return folder / name;
}

// The copy of `source` (a file or a folder with everything in it) under a
// partial name in `folder`.
std::optional<fs::path> copyPartial(const fs::path& source, const fs::path& folder, std::error_code& error)
{
    const fs::path partial = partialName(folder);
    // status follows symbolic links, so a link given as `source` is copied as what it points to,
    // while links inside a copied folder stay links (copy_symlinks).
    const fs::file_status status = fs::status(source, error);
    if (error)
        return std::nullopt;
    if (fs::is_directory(status)) {
        fs::copy(source, partial, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    } else if (fs::is_regular_file(status)) {
        fs::copy_file(source, partial, fs::copy_options::none, error);
    } else {
        // A FIFO or a device would hang the copy or fill the disk.
        error = std::make_error_code(std::errc::operation_not_supported);
        return std::nullopt;
    }
    // A failed copy can leave part of a file or tree behind, so the partial name is removed;
    // `error` keeps the copy's reason and drops the cleanup's.
    if (error) {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
        return std::nullopt;
    }
    return partial;
}

// Renames `from` into `folder` under the first free candidate of `name`.
std::optional<fs::path> claim(const fs::path& from, const fs::path& folder, const std::string& name,
                              std::error_code& error)
{
    // Tries "name", "name 2", "name 3" and so on. A target refused as existing (file_exists, or
    // directory_not_empty when a folder meets a folder) moves on to the next number; any other
    // failure stops at once. After maxCandidates refusals the result is none, with the last
    // refusal in `error`.
    for (int n = 1; n <= maxCandidates; ++n) {
        const fs::path target = folder / TrayStorage::numberedName(name, n);
        if (renameNoReplace(from, target, error))
            return target;
        if (error != std::errc::file_exists && error != std::errc::directory_not_empty)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

fs::path TrayStorage::folder(const fs::path& supportDirectory)
{
    return supportDirectory / "Tray";
}

std::optional<fs::path> TrayStorage::scratchFolder(const std::string& name)
{
    const fs::path runtime = corvel::CorvelPaths::runtimeDirectory();
    if (corvel::PrivateFiles::makeRuntimeFolder(runtime, name))
        return std::nullopt;
    return runtime / name;
}

bool TrayStorage::isStored(const fs::path& path, const fs::path& trayFolder)
{
    const std::string p = normal(path).string();
    const std::string tray = normal(trayFolder).string() + "/";
    // A separator is appended so that "/s/Tray2/x" does not match "/s/Tray". The strict length
    // test leaves out the tray itself: "/s/Tray/" normalizes to "/s/Tray", which is shorter than
    // "/s/Tray/".
    return p.size() > tray.size() && p.compare(0, tray.size(), tray) == 0;
}

std::string TrayStorage::imageName(corvel::SysTime date, const corvel::Calendar& calendar)
{
    const corvel::DateComponents c = calendar.components(date);
    char text[64];
    std::snprintf(text, sizeof text, "Image %04d-%02d-%02d at %02d.%02d.%02d.png", c.year, c.month, c.day,
                  c.hour, c.minute, c.second);
    return text;
}

std::string TrayStorage::numberedName(const std::string& name, int n)
{
    if (n <= 1)
        return name;
    // Only the last dot counts, so "archive.tar" with n 2 gives "archive 2.tar". A name such as
    // ".notes" has no extension and becomes ".notes 2".
    const fs::path p(name);
    const std::string stem = p.stem().string();
    const std::string extension = p.extension().string(); // with its dot, or empty
    return stem + " " + std::to_string(n) + extension;
}

QByteArray TrayStorage::png(const QImage& image)
{
    QByteArray bytes;
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        bytes.clear();
    return bytes;
}

std::optional<fs::path> TrayStorage::saveImage(const QByteArray& pngBytes, const fs::path& folder,
                                               corvel::SysTime date, const corvel::Calendar& calendar,
                                               bool privateFile, std::error_code* error)
{
    std::error_code ec;
    if (pngBytes.isEmpty()) {
        ec = std::make_error_code(std::errc::invalid_argument);
    } else if (!(ec = corvel::PrivateFiles::createMissing(folder))) {
        const std::string name = imageName(date, calendar);
        const std::string_view bytes(pngBytes.constData(), std::size_t(pngBytes.size()));
        // Only file_exists moves on to the next number. Any other error, or maxCandidates taken
        // names, ends with none and the last error.
        for (int n = 1; n <= maxCandidates; ++n) {
            const fs::path target = folder / numberedName(name, n);
            ec = corvel::AtomicFile::create(target, bytes, privateFile ? 0600 : 0644);
            if (!ec)
                return target;
            if (ec != std::errc::file_exists)
                break;
        }
    }
    if (error)
        *error = ec;
    return std::nullopt;
}

std::optional<fs::path> TrayStorage::place(const fs::path& source, const fs::path& folder, bool move,
                                           std::error_code* error)
{
    std::error_code ec;
    std::optional<fs::path> placed;
    // Taking the name from the normalized path turns "dir/" and "dir/." into "dir". A root has no
    // file name and fails with invalid_argument.
    const std::string name = normal(source).filename().string();
    if (name.empty()) {
        ec = std::make_error_code(std::errc::invalid_argument);
    } else if (!fs::exists(fs::symlink_status(source, ec))) {
        if (!ec)
            ec = std::make_error_code(std::errc::no_such_file_or_directory);
    } else if (!(ec = corvel::PrivateFiles::createMissing(folder))) {
        if (move) {
            placed = claim(source, folder, name, ec);
            if (!placed && ec == std::errc::cross_device_link) {
                // Another file system: copy, then remove the original once the copy has its name.
                ec.clear();
                // The source is removed only once its copy holds a final name, so a failure at any
                // earlier step leaves the original in place; an error while removing it is not
                // reported.
                if (const std::optional<fs::path> partial = copyPartial(source, folder, ec)) {
                    placed = claim(*partial, folder, name, ec);
                    std::error_code ignored;
                    if (placed)
                        fs::remove_all(source, ignored);
                    else
                        fs::remove_all(*partial, ignored);
                }
            }
        } else if (const std::optional<fs::path> partial = copyPartial(source, folder, ec)) {
            placed = claim(*partial, folder, name, ec);
            if (!placed) {
                std::error_code ignored;
                fs::remove_all(*partial, ignored);
            }
        }
    }
    if (placed)
        ec.clear();
    if (error)
        *error = ec;
    return placed;
}

// Each file goes through place in copy mode, and a failed one is skipped, so the result can be
// shorter than `files` and not line up with it by index.
std::vector<fs::path> TrayStorage::saveFiles(const std::vector<fs::path>& files, const fs::path& folder)
{
    std::vector<fs::path> copies;
    for (const fs::path& file : files) {
        if (std::optional<fs::path> copy = place(file, folder, false))
            copies.push_back(std::move(*copy));
    }
    return copies;
}
