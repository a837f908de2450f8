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
      m_firstPause(std::max(firstPause, std::chrono::milliseconds(1))), m_pause(m_firstPause)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &SocketKeeper::look);
    connect(&m_folder, &QFileSystemWatcher::directoryChanged, this, &SocketKeeper::check);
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
    watchFolder();
    return error;
}

void SocketKeeper::stop()
{
    m_keeping = false;
    m_retry.stop();
    if (!m_folder.directories().isEmpty())
        m_folder.removePaths(m_folder.directories());
}

void SocketKeeper::check()
{
    if (!m_keeping || m_lookQueued)
        return;
    // A flood of changes in the folder costs one look a turn.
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
            qCInfo(lcSockets, "%s: listening again", m_path.c_str());
        m_lastError.reset();
        settled();
        Q_EMIT listening();
        return;
    }
    if (m_lastError != error && m_server.describe)
        qCWarning(lcSockets, "%s; trying again", qPrintable(m_server.describe(*error)));
    m_lastError = error;
    // The folder may stand though listening failed (a file in the way): its
    // change is the earliest sign that the path is free.
    watchFolder();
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
    watchFolder();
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
    if (error)
        qCWarning(lcSockets, "%s took the place of the socket and cannot be moved aside: %s", m_path.c_str(),
                  error.message().c_str());
    else
        qCWarning(lcSockets, "%s took the place of the socket; it was moved to %s", m_path.c_str(), aside.c_str());
}

void SocketKeeper::watchFolder()
{
    const QString folder = QString::fromStdString(m_path.parent_path().string());
    if (folder.isEmpty() || m_folder.directories().contains(folder))
        return;
    std::error_code error;
    if (std::filesystem::is_directory(m_path.parent_path(), error))
        m_folder.addPath(folder);
}
