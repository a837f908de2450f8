/*
 * Holds the Tray shelf's list of file URLs, mirrors it into Defaults on every change and deletes
 * only files that lie inside the Tray folder. The constructor fills in each Setup part left empty
 * and loads the stored paths that still exist. `add`, `remove`, `clear` and `relocate` edit the
 * list, then `save` and emit `filesChanged`. `keep` and `keepCopies` write into the Tray folder
 * and then go through `add`. The sound cue, clock and sender are injected through Setup.
 */
#include "Modules/Shelf/ShelfState.h"

#include "Base/Defaults.h"
#include "Modules/Shelf/TrayStorage.h"
#include "Platform/FileSending.h"

#include <CorvelCore/CorvelPaths.h>
#include <CorvelCore/PrivateFiles.h>

#include <QFileInfo>

namespace fs = std::filesystem;

namespace {

fs::path pathOf(const QUrl& url)
{
    return fs::path(url.toLocalFile().toStdString());
}

} // namespace

ShelfState::ShelfState(QObject* parent) : ShelfState(Setup{}, parent) {}

// `m_ownDefaults` is declared before `m_defaults`, so it is already built when `m_defaults` takes
// its pointer. An unset sender is looked up, and an empty string means no sender at all.
ShelfState::ShelfState(Setup setup, QObject* parent)
    : QObject(parent), m_ownDefaults(setup.defaults ? nullptr : Defaults::inMemory()),
      m_defaults(setup.defaults ? setup.defaults : m_ownDefaults.get()),
      m_tray(TrayStorage::folder(setup.supportDirectory.empty() ? corvel::CorvelPaths::supportDirectory()
                                                                : setup.supportDirectory)),
      m_cue(std::move(setup.cue)),
      m_clock(setup.clock ? std::move(setup.clock) : [] { return std::chrono::system_clock::now(); }),
      m_sender(!setup.sender             ? FileSending::bluetoothSender()
               : setup.sender->isEmpty() ? std::nullopt
                                         : setup.sender),
      m_send(setup.send ? std::move(setup.send) : FileSending::send)
{
    // Entries whose files went while the app was not running are not shown;
    // the stored list keeps them until the next change rewrites it.
    for (const QString& path : m_defaults->stringList(QString::fromLatin1(key)).value_or(QStringList())) {
        // Empty and vanished paths are skipped here but not rewritten, so the stored list changes
        // only on the next `save`.
        if (!path.isEmpty() && QFileInfo::exists(path))
            m_files.append(QUrl::fromLocalFile(path));
    }
}

ShelfState::~ShelfState() = default;

void ShelfState::add(const QList<QUrl>& urls)
{
    // Collects the new URLs first so that one `save`, one signal and one cue cover the whole call.
    QList<QUrl> added;
    for (const QUrl& url : urls) {
        // Only files; URLs given twice in one call are compared with the shelf as it was.
        if (url.isLocalFile() && !m_files.contains(url))
            added.append(url);
    }
    // Nothing new means no save, no signal and no sound.
    if (added.isEmpty())
        return;
    m_files += added;
    save();
    Q_EMIT filesChanged();
    play(SoundKit::Cue::on);
}

void ShelfState::remove(const QUrl& url)
{
    const bool removed = m_files.removeAll(url) > 0;
    // Tray files are deleted even when the URL was not on the shelf. Errors are ignored, so a
    // missing file is not a failure.
    if (isStored(url)) {
        std::error_code ignored;
        fs::remove_all(pathOf(url), ignored);
    }
    // Saves even when nothing was removed; the signal fires only on a real removal.
    save();
    if (removed)
        Q_EMIT filesChanged();
}

void ShelfState::clear()
{
    for (const QUrl& url : std::as_const(m_files)) {
        // The user's own files that were dropped here are never touched.
        if (isStored(url)) {
            std::error_code ignored;
            fs::remove_all(pathOf(url), ignored);
        }
    }
    // The cue still plays on an already empty shelf; only the signal depends on a change.
    const bool changed = !m_files.isEmpty();
    m_files.clear();
    save();
    if (changed)
        Q_EMIT filesChanged();
    play(SoundKit::Cue::off);
}

// Fails fast without files or without a sender. Otherwise the result is whatever the injected send
// function returns.
bool ShelfState::send()
{
    if (m_files.isEmpty() || !m_sender)
        return false;
    QStringList paths;
    for (const QUrl& url : std::as_const(m_files))
        paths.append(url.toLocalFile());
    return m_send(*m_sender, paths);
}

// Usable when `makeFolder` on the Tray path returns a value that tests false.
bool ShelfState::trayUsable() const
{
    // The Tray lies in the data folder: nothing goes there through a link the folder rule does not follow.
    return !corvel::PrivateFiles::makeFolder(m_tray);
}

std::optional<QUrl> ShelfState::keep(const QByteArray& pngBytes)
{
    if (!trayUsable())
        return std::nullopt;
    // The clock's time names the file, which is why tests can inject the clock.
    const std::optional<fs::path> file =
        TrayStorage::saveImage(pngBytes, m_tray, m_clock(), corvel::Calendar::current(), true);
    if (!file)
        return std::nullopt;
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file->string()));
    // Goes through `add`, so an already shelved URL adds nothing but is still returned.
    add({url});
    return url;
}

std::optional<QUrl> ShelfState::keep(const QImage& image)
{
    return keep(TrayStorage::png(image));
}

QList<QUrl> ShelfState::keepCopies(const QList<QUrl>& files)
{
    if (!trayUsable())
        return {};
    std::vector<fs::path> paths;
    for (const QUrl& url : files) {
        if (url.isLocalFile())
            paths.push_back(pathOf(url));
    }
    QList<QUrl> copies;
    // Only the copies actually written are shelved and returned. Copies that failed are left out.
    for (const fs::path& copy : TrayStorage::saveFiles(paths, m_tray))
        copies.append(QUrl::fromLocalFile(QString::fromStdString(copy.string())));
    add(copies);
    return copies;
}

// Keeps position. With [a,b,c], `relocate(b,x)` gives [a,x,c]. If x was already listed, b is
// simply dropped. An unknown `from` changes nothing.
void ShelfState::relocate(const QUrl& from, const QUrl& to)
{
    const qsizetype at = m_files.indexOf(from);
    if (at < 0)
        return;
    m_files.removeAll(from);
    // After the removal the list may be shorter than `at`, so the index is clamped to stay valid.
    if (!m_files.contains(to))
        m_files.insert(std::min(at, m_files.size()), to);
    save();
    Q_EMIT filesChanged();
}

bool ShelfState::isStored(const QUrl& url) const
{
    return url.isLocalFile() && TrayStorage::isStored(pathOf(url), m_tray);
}

// Writes the whole list as local paths, replacing the stored value each time.
void ShelfState::save()
{
    QStringList paths;
    for (const QUrl& url : std::as_const(m_files))
        paths.append(url.toLocalFile());
    m_defaults->setStringList(QString::fromLatin1(key), paths);
}

void ShelfState::play(SoundKit::Cue cue) const
{
    if (m_cue)
        m_cue(cue);
}
