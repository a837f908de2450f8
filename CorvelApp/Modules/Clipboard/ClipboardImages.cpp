/*
 * Keeps clipboard pictures as PNG files in a per-process folder named from the prefix and the
 * process id. write makes the folder on demand and records each file in m_files. remove and the
 * destructor delete only recorded files, and the folder goes once it is left empty. removeStale is
 * static and goes by names alone: it parses the pid out of each folder name and clears the folders
 * whose process no longer runs.
 */
#include "Modules/Clipboard/ClipboardImages.h"

#include "Base/Logging.h"

#include <CorvelCore/PrivateFiles.h>

#include <QFile>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view prefix = "Quelby-clipboard-";

// The process id in a folder name of ours; none for any other name.
std::optional<long> pidOf(const std::string& name)
{
    // The name must be longer than the prefix so that at least one digit can follow. For example,
    // the prefix plus "4312" gives 4312, while the prefix plus "12x" fails because parsing stops
    // before the last character.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    long pid = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    const auto [end, error] = std::from_chars(first, last, pid);
    if (error != std::errc() || end != last || pid <= 0)
        return std::nullopt;
    return pid;
}

// Signal 0 only checks that the process exists and may be signalled; nothing is delivered to it.
bool running(long pid)
{
    // EPERM: it runs, as another user's process.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// "<uuid>.png", as write() names a picture.
bool isPictureName(const fs::path& file)
{
    // The stem must parse as a UUID, so a file such as "notes.png" left by something else stays in
    // place.
    return file.extension() == ".png" && !QUuid::fromString(QString::fromStdString(file.stem().string())).isNull();
}

} // namespace

ClipboardImages::ClipboardImages(fs::path runtimeFolder)
    : m_folder(std::move(runtimeFolder) / folderName(long(::getpid())))
{}

ClipboardImages::~ClipboardImages()
{
    // Iterates over a copy because remove erases from m_files while the loop runs.
    for (const fs::path& file : std::set<fs::path>(m_files))
        remove(file);
    std::error_code ignored;
    // is_empty reports false with an error when the folder was never made. Removing the folder
    // only when it is empty keeps files of other names.
    if (fs::is_empty(m_folder, ignored))
        fs::remove(m_folder, ignored);
}

std::string ClipboardImages::folderName(long pid)
{
    return std::string(prefix) + std::to_string(pid);
}

std::optional<fs::path> ClipboardImages::write(const QUuid& id, const QByteArray& png)
{
    // Runs on every write, so the folder is made lazily and is made again if it was removed in
    // between.
    if (const std::error_code error =
            corvel::PrivateFiles::makeRuntimeFolder(m_folder.parent_path(), m_folder.filename().string())) {
        qCWarning(lcStorage, "the clipboard's picture folder %s cannot be made: %s", m_folder.c_str(),
                  error.message().c_str());
        return std::nullopt;
    }
    const fs::path file = m_folder / (id.toString(QUuid::WithoutBraces).toStdString() + ".png");
    QFile out(QString::fromStdString(file.string()));
    // Made with the private mode at once, never with the process's umask first.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qCWarning(lcStorage, "a clipboard picture cannot be written: %s", qPrintable(out.errorString()));
        return std::nullopt;
    }
    // A short write or a failed flush deletes the partial file, so no truncated picture is left
    // behind and none is recorded.
    if (out.write(png) != png.size() || !out.flush()) {
        qCWarning(lcStorage, "a clipboard picture cannot be written: %s", qPrintable(out.errorString()));
        out.close();
        std::error_code ignored;
        fs::remove(file, ignored);
        return std::nullopt;
    }
    out.close();
    m_files.insert(file);
    return file;
}

QByteArray ClipboardImages::read(const fs::path& file)
{
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

void ClipboardImages::remove(const fs::path& file)
{
    // A path this instance did not write erases nothing and returns here, so the file stays on
    // disk.
    if (m_files.erase(file) == 0)
        return;
    std::error_code ignored;
    fs::remove(file, ignored);
}

int ClipboardImages::removeStale(const fs::path& runtimeFolder)
{
    int removed = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(runtimeFolder, error)) {
        const std::optional<long> pid = pidOf(entry.path().filename().string());
        std::error_code ignored;
        // Skips this process's own folder, folders of live processes, and anything that is not a
        // real directory. A symlink named like one of ours is never followed into.
        if (!pid || *pid == long(::getpid()) || running(*pid) || !entry.is_directory(ignored) ||
            entry.is_symlink(ignored))
            continue;
        for (const fs::directory_entry& file : fs::directory_iterator(entry.path(), ignored)) {
            if (isPictureName(file.path()) && file.is_regular_file(ignored) && fs::remove(file.path(), ignored))
                ++removed;
        }
        fs::remove(entry.path(), ignored); // only when nothing else is in it
    }
    return removed;
}
