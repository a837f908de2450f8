#include "Platform/SocketKeeper.h"

#include <QLoggingCategory>

#include <algorithm>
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
    connect(&m_retry, &QTimer::timeout, this, &SocketKeeper::look);
    connect(&m_folders, &QFileSystemWatcher::directoryChanged, this, &SocketKeeper::check);
}

std::optional<int> SocketKeeper::start()
{
    m_keeping = true;
    const std::optional<int> error = m_server.listen();
    m_lastError = error;
    if (error) {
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
            look();
        },
        Qt::QueuedConnection);
}

void SocketKeeper::look()
{
    if (!m_keeping)
        return;
    if (m_server.holdsPath()) {
        settled();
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
    // The folder may stand though listening failed (a file in the way): its
    // change is the earliest sign that the path is free.
    watchFolders();
    retryLater();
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
    // kept); a folder is left alone.
    struct stat found {};
    if (::lstat(m_path.c_str(), &found) != 0 || S_ISSOCK(found.st_mode) || S_ISDIR(found.st_mode))
        return;
    std::filesystem::path aside = m_path;
    aside += ".old";
    std::error_code error;
    std::filesystem::rename(m_path, aside, error);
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
