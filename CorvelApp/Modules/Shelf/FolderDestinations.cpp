/*
 * Builds the drop grid's folder list and decides when a dropped file counts as a temporary copy.
 * `reload` merges three sources in this order: the standard folders resolved from the user-dirs
 * file, then the pinned list, then the recent list, both read from Defaults. It drops duplicates
 * and missing folders and emits `foldersChanged` only when the result differs. `pin` and `used`
 * rewrite their stored list and then call `reload`. `FolderTransfer::isTemporary` tests a path
 * against the temporary, runtime and Tray folders.
 */
#include "Modules/Shelf/FolderDestinations.h"

#include "Base/Defaults.h"
#include "Modules/Shelf/TrayStorage.h"

#include <CorvelCore/CorvelPaths.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTextStream>

#include <array>
#include <map>

namespace fs = std::filesystem;

namespace {

// Index order in the table is the `standard` number given to each FolderDestination.
struct Standard {
    const char* key;  // the user-dirs.dirs variable
    const char* name; // xdg-user-dirs' own default
};
constexpr std::array<Standard, 6> standardFolders{{
    {"XDG_DESKTOP_DIR", "Desktop"},
    {"XDG_DOCUMENTS_DIR", "Documents"},
    {"XDG_DOWNLOAD_DIR", "Downloads"},
    {"XDG_PICTURES_DIR", "Pictures"},
    {"XDG_VIDEOS_DIR", "Videos"},
    {"XDG_MUSIC_DIR", "Music"},
}};

fs::path defaultUserDirs(const fs::path& home)
{
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require, and the
    // default under home is used instead.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config.isEmpty() && QDir::isAbsolutePath(config))
        return fs::path(config.toStdString()) / "user-dirs.dirs";
    return home / ".config" / "user-dirs.dirs";
}

// user-dirs.dirs lines: XDG_DESKTOP_DIR="$HOME/Desktop" (or an absolute path).
std::map<std::string, fs::path> readUserDirs(const fs::path& file, const fs::path& home)
{
    // A missing or unreadable file yields an empty map, so callers fall back to the default names
    // under home.
    std::map<std::string, fs::path> dirs;
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return dirs;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() < 2 || !value.startsWith(QLatin1Char('"')) || !value.endsWith(QLatin1Char('"')))
            continue;
        // Strips the surrounding quotes. Values shorter than two characters or not quoted on both
        // ends were skipped above.
        value = value.mid(1, value.size() - 2);
        fs::path path;
        // "$HOME/Desktop" becomes home/Desktop. A bare "$HOME" maps to home. Absolute values are
        // taken as they are, and any other relative value is ignored.
        if (value.startsWith(QLatin1String("$HOME/")))
            path = home / value.mid(6).toStdString();
        else if (value == QLatin1String("$HOME"))
            path = home;
        else if (value.startsWith(QLatin1Char('/')))
            path = value.toStdString();
        else
            continue;
        // A key given twice keeps its last value.
        dirs[line.left(eq).toStdString()] = path.lexically_normal();
    }
    return dirs;
}

fs::path normalized(const fs::path& path)
{
    fs::path result = path.lexically_normal();
    // Makes "/a/b/" equal "/a/b" so that string keys compare equal, while "/" stays "/".
    if (!result.has_filename() && result.has_parent_path() && result != result.root_path())
        result = result.parent_path();
    return result;
}

// Non-file URLs fall back to the URL's path part.
QString plain(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

} // namespace

// Builds the list at once, so `folders()` is filled before any caller reads it.
FolderDestinations::FolderDestinations(Defaults& defaults, fs::path home, fs::path userDirs, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_home(std::move(home)),
      m_userDirs(userDirs.empty() ? defaultUserDirs(m_home) : std::move(userDirs))
{
    reload();
}

std::vector<fs::path> FolderDestinations::standard(const fs::path& home, const fs::path& userDirs)
{
    const std::map<std::string, fs::path> named = readUserDirs(userDirs, home);
    std::vector<fs::path> folders;
    for (const Standard& s : standardFolders) {
        const auto it = named.find(s.key);
        const fs::path path = it != named.end() ? it->second : home / s.name;
        // xdg-user-dirs points a folder it does not use at the home folder itself.
        std::error_code ec;
        // A path that cannot be checked counts as not a directory, because the error code is
        // swallowed.
        if (normalized(path) != normalized(home) && fs::is_directory(path, ec))
            folders.push_back(path);
    }
    return folders;
}

QVariantList FolderDestinations::entries() const
{
    QVariantList list;
    for (const FolderDestination& d : m_folders)
        list.append(QVariantMap{{QStringLiteral("url"), d.url},
                                {QStringLiteral("name"), d.name},
                                {QStringLiteral("path"), d.path()},
                                {QStringLiteral("standard"), d.standard}});
    return list;
}

void FolderDestinations::reload()
{
    QList<fs::path> offered;
    QHash<QString, int> standardIndex;
    {
        const std::map<std::string, fs::path> named = readUserDirs(m_userDirs, m_home);
        for (int i = 0; i < int(standardFolders.size()); ++i) {
            const auto it = named.find(standardFolders[size_t(i)].key);
            const fs::path path = it != named.end() ? it->second : m_home / standardFolders[size_t(i)].name;
            standardIndex.insert(QString::fromStdString(normalized(path).string()), i);
        }
    }
    for (const fs::path& p : standard(m_home, m_userDirs))
        offered.append(p);
    // Pinned entries come after the standard ones and before the recent ones. Since the first
    // occurrence wins below, a folder keeps the earliest place it appears in.
    for (const char* key : {pinnedKey, recentKey}) {
        for (const QString& path : m_defaults.stringList(QString::fromLatin1(key)).value_or(QStringList()))
            offered.append(fs::path(path.toStdString()));
    }
    QList<FolderDestination> folders;
    QSet<QString> seen;
    for (const fs::path& candidate : std::as_const(offered)) {
        if (candidate.empty() || !candidate.is_absolute())
            continue;
        const fs::path p = normalized(candidate);
        const QString key = QString::fromStdString(p.string());
        if (seen.contains(key))
            continue;
        // A path is marked seen before the existence check, so a later duplicate of a missing
        // folder is skipped too.
        seen.insert(key);
        std::error_code ec;
        if (!fs::exists(p, ec))
            continue;
        // The root folder has no filename, so its full path serves as the title.
        const QString name = p == p.root_path() ? key : QString::fromStdString(p.filename().string());
        folders.append(FolderDestination{QUrl::fromLocalFile(key), name, standardIndex.value(key, -1)});
    }
    // Unchanged lists emit nothing, so views are not rebuilt on repeated pins or reloads.
    if (folders != m_folders) {
        m_folders = folders;
        Q_EMIT foldersChanged();
    }
}

void FolderDestinations::pin(const QUrl& folder)
{
    const QString key = QString::fromLatin1(pinnedKey);
    QStringList pinned = m_defaults.stringList(key).value_or(QStringList());
    const QString path = plain(folder);
    // Pinning an empty or already pinned path leaves the list as it was, but it is still written
    // back and reloaded.
    if (!path.isEmpty() && !pinned.contains(path))
        pinned.append(path);
    m_defaults.setStringList(key, pinned);
    reload();
}

// Move-to-front with a cap. With recent [a,b,c], `used(c)` gives [c,a,b], and then `used(d)` gives
// [d,c,a].
void FolderDestinations::used(const QUrl& folder)
{
    const QString key = QString::fromLatin1(recentKey);
    QStringList recent = m_defaults.stringList(key).value_or(QStringList());
    const QString path = plain(folder);
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > recentLimit)
        recent.removeLast();
    m_defaults.setStringList(key, recent);
    reload();
}

// The three places a dropped file is tested against; `isTemporary` relies on them.
FolderTransfer::Places FolderTransfer::Places::standard(const fs::path& supportDirectory)
{
    return Places{fs::path(QDir::tempPath().toStdString()), corvel::CorvelPaths::runtimeDirectory(),
                  TrayStorage::folder(supportDirectory)};
}

bool FolderTransfer::isTemporary(const fs::path& path, const Places& places)
{
    // Relative paths are resolved against the current directory before comparison.
    const fs::path p = normalized(path.is_absolute() ? path : fs::absolute(path));
    const std::string text = p.string();
    const auto below = [&](const fs::path& folder) {
        if (folder.empty())
            return false;
        const std::string prefix = normalized(folder).string() + "/";
        // The trailing "/" means "/tmpfoo" does not count as below "/tmp". The size check excludes
        // the folder itself.
        return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
    };
    // Any path containing a "/TemporaryItems/" component also counts, wherever it lies.
    return below(places.temporary) || below(places.runtime) ||
           text.find("/TemporaryItems/") != std::string::npos || TrayStorage::isStored(p, places.tray);
}
