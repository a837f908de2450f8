#include "Platform/SocketKeeper.h"

#include <CorvelCore/UnixSocket.h>

#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

Q_LOGGING_CATEGORY(lcSockets, "quelby.sockets", QtWarningMsg)

} // namespace

SocketKeeper::SocketKeeper(std::filesystem::path path, Server server, std::chrono::milliseconds firstPause,
                           QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_server(std::move(server)),
      m_firstPause(std::max(firstPause, std::chrono::milliseconds(1))), m_pause(m_firstPause),
      m_log(TroubleLog::into(lcSockets))
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] { look(false); });
    connect(&m_folders, &QFileSystemWatcher::directoryChanged, this, &SocketKeeper::check);
}

std::optional<int> SocketKeeper::start()
{
    m_keeping = true;
    const std::optional<int> error = m_server.listen();
    m_lastError = error;
    if (error) {
        m_freeAtLastTry = pathLooksFree();
        retryLater();
    } else {
        m_held = true;
    }
    watchFolders();
    return error;
}

void SocketKeeper::stop()
{
    m_keeping = false;
    m_retry.stop();
    if (!m_folders.directories().isEmpty())
        m_folders.removePaths(m_folders.directories());
    m_folder = {};
    m_above = {};
}

void SocketKeeper::check()
{
    if (!m_keeping || m_lookQueued)
        return;
    // A flood of changes in the folders costs one look a turn.
    m_lookQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_lookQueued = false;
            look(true);
        },
        Qt::QueuedConnection);
}

void SocketKeeper::look(bool changed)
{
    if (!m_keeping)
        return;
    if (m_server.holdsPath()) {
        settled();
        return;
    }
    // While failing, a try costs what stands in the way (moving it aside,
    // making room): folders that change all the time must not bring that on
    // at every change. Only a change that frees the path is worth trying at
    // once; the watches follow a folder that took the place meanwhile.
    if (changed && m_lastError && m_retry.isActive() && (m_freeAtLastTry || !pathLooksFree())) {
        watchFolders();
        return;
    }
    if (m_held)
        moveAsideWhatTookThePlace();
    const std::optional<int> error = m_server.listen();
    if (!error) {
        m_held = true;
        if (m_lastError)
            m_log.info(QStringLiteral("listening"),
                       QStringLiteral("%1: listening again").arg(QString::fromStdString(m_path.string())));
        m_lastError.reset();
        settled();
        Q_EMIT listening();
        return;
    }
    if (m_lastError != error && m_server.describe)
        m_log.warn(QStringLiteral("failed %1").arg(*error),
                   QStringLiteral("%1; trying again").arg(m_server.describe(*error)));
    m_lastError = error;
    m_freeAtLastTry = pathLooksFree();
    // The folder may stand though listening failed (a file in the way): its
    // change is the earliest sign that the path is free.
    watchFolders();
    retryLater();
}

bool SocketKeeper::pathLooksFree() const
{
    struct stat found {};
    if (::lstat(m_path.parent_path().c_str(), &found) != 0)
        return errno == ENOENT;
    // A link or a file in the folder's place goes aside at the next try, not before.
    if (!S_ISDIR(found.st_mode))
        return false;
    return ::lstat(m_path.c_str(), &found) != 0 && errno == ENOENT;
}

void SocketKeeper::retryLater()
{
    m_retry.start(m_pause);
    m_pause = std::min(m_pause * 2, longestPause);
}

void SocketKeeper::settled()
{
    m_retry.stop();
    m_pause = m_firstPause;
    watchFolders();
}

void SocketKeeper::moveAsideWhatTookThePlace()
{
    // Clients look for the socket at this path only: a file put over it
    // while the server listened there would keep them out for good. Sockets
    // are the listen's to judge (a stale one is replaced, a live server's
    // kept); a folder is left alone. All of it in the folder as it stands:
    // through a link put in the runtime folder's place, the rename would
    // move a file of the folder the link leads to.
    const corvel::UniqueFD folder = corvel::UnixSocket::openFolderOf(m_path.string());
    if (!folder)
        return;
    const std::string name = m_path.filename().string();
    struct stat found {};
    if (::fstatat(folder.get(), name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0 || S_ISSOCK(found.st_mode) ||
        S_ISDIR(found.st_mode))
        return;
    std::filesystem::path aside = m_path;
    aside += ".old";
    const std::string asideName = aside.filename().string();
    std::error_code error;
    if (::renameat(folder.get(), name.c_str(), folder.get(), asideName.c_str()) != 0)
        error.assign(errno, std::generic_category());
    const QString path = QString::fromStdString(m_path.string());
    if (error)
        m_log.warn(QStringLiteral("not moved aside"),
                   QStringLiteral("%1 took the place of the socket and cannot be moved aside: %2")
                       .arg(path, QString::fromStdString(error.message())));
    else
        m_log.warn(QStringLiteral("moved aside"),
                   QStringLiteral("%1 took the place of the socket; it was moved to %2")
                       .arg(path, QString::fromStdString(aside.string())));
}

void SocketKeeper::watchFolders()
{
    // A watch stays with the folder it was put on: one renamed away takes it
    // along and tells nothing, so the folder above is watched as well.
    const std::filesystem::path folder = m_path.parent_path();
    if (folder.empty())
        return;
    watch(folder, m_folder);
    if (folder.parent_path() != folder)
        watch(folder.parent_path(), m_above);
}

void SocketKeeper::watch(const std::filesystem::path& path, Watched& watched)
{
    struct stat found {};
    const bool there = ::stat(path.c_str(), &found) == 0 && S_ISDIR(found.st_mode);
    if (!watched.path.isEmpty()) {
        // A folder removed has lost its watch already.
        const bool watching = m_folders.directories().contains(watched.path);
        if (there && watching && found.st_dev == watched.device && found.st_ino == watched.inode)
            return;
        // Gone, or another folder took its place: the watch is on the old one.
        if (watching)
            m_folders.removePath(watched.path);
        watched = {};
    }
    if (!there)
        return;
    const QString name = QString::fromStdString(path.string());
    if (m_folders.addPath(name))
        watched = Watched{name, found.st_dev, found.st_ino};
}
