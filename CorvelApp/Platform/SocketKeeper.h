#pragma once

#include "Platform/TroubleLog.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/types.h>

// Keeps a server's listening socket at its path for as long as the app runs.
// The session may clean up its runtime folder, and a person or program may
// remove the socket file or put another file in its place, or remove, rename
// or replace the socket's folder: clients would find nobody until the app
// started again. The keeper watches the socket's folder and the folder above
// it, and listens again as soon as the path no longer holds the server's
// socket.
// While listening fails (the folder cannot be made, another file or a live
// server holds the path) it tries again after a pause that doubles from
// `firstPause` up to a minute. A change in the folders meanwhile brings the
// next try forward only when it frees the path (what stood at the socket's
// path has gone, in a folder that is a folder or none yet), as a glance at
// the two tells: a program busy in the folders never has the keeper try more
// often than the pauses allow. A file that takes the socket's place after
// the server has listened there is moved aside (to "<path>.old", in the
// socket's folder as it stands, never through a link put in its place) so
// that clients find the socket again; one that was there before is
// someone's, and is left alone. Each kind of trouble is said once, then
// counted over the next minute (TroubleLog). GUI thread.
class SocketKeeper : public QObject {
    Q_OBJECT
public:
    struct Server {
        // Whether the server listens and the path still holds its socket.
        std::function<bool()> holdsPath;
        // Listens (again), keeping the clients it serves; the errno of a failure.
        std::function<std::optional<int>()> listen;
        // What a failure means, in a sentence for the log.
        std::function<QString(int code)> describe;
    };

    static constexpr std::chrono::milliseconds longestPause{60'000};

    SocketKeeper(std::filesystem::path path, Server server,
                 std::chrono::milliseconds firstPause = std::chrono::milliseconds(1000), QObject* parent = nullptr);

    // Listens for the first time and keeps the socket from then on; the
    // errno of a failure (the caller says why; the keeper tries again).
    std::optional<int> start();
    // Stops keeping; the server is the caller's to stop.
    void stop();
    // Looks again soon (once per turn of the event loop however often it is
    // asked): for a server whose socket failed.
    void check();

    // The pause before the next try while listening fails.
    std::chrono::milliseconds pause() const { return m_pause; }
    bool retrying() const { return m_retry.isActive(); }

Q_SIGNALS:
    // The server listens again after its socket had gone or failed.
    void listening();

private:
    // Listens again unless the path is held; `changed`: for a change in the
    // folders, which tries before the pause is over only when the path is freed.
    void look(bool changed);
    // Whether the path looks free to listen at: nothing at it, in a folder
    // that is a folder or none yet. Two lstat calls.
    bool pathLooksFree() const;
    // Tries again after the pause, and doubles the next one up to the longest.
    void retryLater();
    // The path is held: no retry, the next failure starts from the first pause.
    void settled();
    void moveAsideWhatTookThePlace();
    void watchFolders();
    // The folder this watch is on, by device and inode.
    struct Watched {
        QString path;
        dev_t device = 0;
        ino_t inode = 0;
    };
    // Watches the folder at `path` (again when another one has taken its place).
    void watch(const std::filesystem::path& path, Watched& watched);

    const std::filesystem::path m_path;
    const Server m_server;
    const std::chrono::milliseconds m_firstPause;
    std::chrono::milliseconds m_pause;
    QFileSystemWatcher m_folders;
    Watched m_folder; // the socket's
    Watched m_above;  // the folder's: a rename or replacement of the folder shows there only
    TroubleLog m_log;
    QTimer m_retry;
    bool m_keeping = false;
    bool m_held = false; // the server has listened at the path
    bool m_lookQueued = false;
    std::optional<int> m_lastError; // said once while it lasts
    bool m_freeAtLastTry = false;   // the path looked free after the last failed try
};
