/*
 * Carries out the data export: it checks the support folder and the chosen place, copies each
 * document present into a hidden, randomly named staging folder beside the target, then moves the
 * result into place. copyFile does the byte copy with POSIX calls so the errno of a failure is
 * kept, and sentence turns an error code into the message the user reads. Any failure after the
 * staging folder exists removes that folder and reports zero copies.
 */
#include "UI/Main/Settings/DataExport.h"

#include <CorvelCore/PrivateFiles.h>

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Only the code's value is matched against errno constants, whatever its category: a full disk or
// quota, then denied or read-only access, and anything else gets the library's own message inside
// a general sentence.
QString sentence(const std::error_code& error)
{
    switch (error.value()) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("There is not enough free space there for the export. Nothing was exported.");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("Quelby can't write in that folder. Choose another one.");
    default:
        return QStringLiteral("The export did not finish (%1). Nothing was exported.")
            .arg(QString::fromStdString(error.message()));
    }
}

// A plain copy that keeps the cause of a failure (the library's copy reports
// a full disk as an input/output error) and is on disk when it returns.
std::error_code copyFile(const fs::path& from, const fs::path& to)
{
    // Reads errno at once, so that a later close cannot overwrite the cause of the failure.
    const auto failure = [] { return std::error_code(errno, std::generic_category()); };
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failure();
    struct stat info {};
    // The copy keeps the source's permission bits, or owner read and write if fstat fails, and
    // O_EXCL makes open fail with EEXIST rather than write over a file already at the destination.
    const mode_t mode = ::fstat(in, &info) == 0 ? (info.st_mode & 0777) : 0600;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out < 0) {
        const std::error_code error = failure();
        ::close(in);
        return error;
    }
    std::error_code error;
    char buffer[64 * 1024];
    for (;;) {
        // Reads in 64 KiB chunks; an interrupted read is retried, and any other error ends the
        // copy.
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = failure();
            break;
        }
        if (got == 0)
            break;
        // A write may take only part of the chunk, so this loops until every byte is out: done
        // advances by what each call wrote, and EINTR retries.
        for (ssize_t done = 0; done < got && !error;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                error = failure();
            else
                done += put;
        }
        if (error)
            break;
    }
    // fsync is tried only after a clean copy, and its error, like that of closing out, is kept
    // only when nothing failed before, so the first cause is the one reported.
    if (!error && ::fsync(out) != 0)
        error = failure();
    if (::close(out) != 0 && !error)
        error = failure();
    ::close(in);
    return error;
}

} // namespace

namespace DataExport {

QString folderName(const QDate& date)
{
    return QStringLiteral("Quelby export ") + date.toString(QStringLiteral("yyyy-MM-dd"));
}

// On any failure result.error holds the sentence; result.folder is set only when the export
// worked.
Result run(const fs::path& support, const fs::path& chosen, const QDate& date)
{
    Result result;
    // Never read through a link the folder rule does not follow.
    if (const std::error_code refused = corvel::PrivateFiles::makeFolder(support)) {
        result.error = QStringLiteral("Your data folder cannot be used now (%1), so nothing was exported.")
                           .arg(QString::fromStdString(refused.message()));
        return result;
    }
    std::error_code error;
    std::vector<const char*> present;
    // The error code is reused, so a document whose status cannot be read is treated as absent
    // rather than failing the export.
    for (const char* name : documents)
        if (fs::is_regular_file(support / name, error))
            present.push_back(name);
    if (present.empty()) {
        result.error =
            QStringLiteral("There is nothing to export yet: no tasks, notes, plans, focus history or "
                           "lists are saved on this computer.");
        return result;
    }
    if (!fs::is_directory(chosen, error)) {
        result.error = QStringLiteral("That folder is not there any more. Choose another one.");
        return result;
    }
    const fs::path target = chosen / folderName(date).toStdString();
    // symlink_status looks at the name itself, so a link or file with the target's name is refused
    // instead of followed; an existing directory is merged into below.
    if (fs::exists(fs::symlink_status(target, error)) &&
        !fs::is_directory(fs::symlink_status(target, error))) {
        result.error = QStringLiteral("Something named \u201c%1\u201d is already in that folder and is not a "
                                      "folder. Move it or choose another place.")
                           .arg(folderName(date));
        return result;
    }
    // A leading dot and a random 32-bit number give names such as ".<folder
    // name>.partial-123456789", so every export gets a staging folder of its own.
    const fs::path staging = chosen / QStringLiteral(".%1.partial-%2")
                                          .arg(folderName(date))
                                          .arg(QRandomGenerator::global()->generate())
                                          .toStdString();
    // create_directory returns false without an error when the name already exists; that case is
    // turned into file_exists so sentence still has a code to word.
    if (!fs::create_directory(staging, error)) {
        result.error = sentence(error ? error : std::make_error_code(std::errc::file_exists));
        return result;
    }
    // Removes the staging folder with everything in it, zeroes copied and returns result, so run
    // can return what it gives.
    const auto fail = [&](const QString& why) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        result.error = why;
        result.copied = 0;
        return result;
    };
    for (const char* name : present) {
        error = copyFile(support / name, staging / name);
        if (error) {
            // A document that went away or cannot be read makes the export incomplete.
            std::error_code unseen;
            // ENOENT, or the document no longer existing, means it vanished after the check above,
            // and the message then names it.
            if (error.value() == ENOENT || !fs::exists(support / name, unseen))
                return fail(QStringLiteral("%1 could not be read, so nothing was exported. Try again.")
                                .arg(QString::fromLatin1(name)));
            return fail(sentence(error));
        }
        ++result.copied;
    }
    // A new target is made by renaming the whole staging folder in one step; an existing one gets
    // each document renamed over its copy, and files already there that are not exported now stay.
    if (!fs::exists(target, error)) {
        fs::rename(staging, target, error);
        if (error)
            return fail(sentence(error));
    } else {
        for (const char* name : present) {
            fs::rename(staging / name, target / name, error);
            if (error)
                return fail(sentence(error));
        }
        // The emptied staging folder is removed; the error of this step is not looked at again, so
        // the export still counts as done.
        fs::remove_all(staging, error);
    }
    result.folder = target;
    return result;
}

} // namespace DataExport
