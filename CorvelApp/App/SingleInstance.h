#pragma once

#include "Platform/SocketKeeper.h"

#include <CorvelCore/UnixSocket.h>

#include <QObject>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

// One running copy per user and data folder, whatever the launch's
// environment says: an exclusive flock on "instance.lock" in the data folder,
// which every launch of the user shares, and one in the runtime folder, which
// guards while the data folder cannot be used. Both are held for the life of
// the process.
namespace SingleInstance {

inline constexpr std::array<std::string_view, 5> skipFlags{"--pin", "--allow-second", "--connect-claude",
                                                           "--check-permissions", "--repair-permissions"};

inline constexpr std::string_view activateMessage = "activate\n";

// The lock in the data folder; its holder writes in it where it listens and
// on which machine it runs (RunningCopy), for launches whose environment names another.
std::filesystem::path dataLockPath();

// "Corvel" in CorvelPaths::sessionRuntimeFolder() of this process ("/run/user"
// for the users' folders), where the hook socket is too.
std::optional<std::filesystem::path> runtimeFolder();
// Where the lock and the socket go without a runtime folder that can be made: "run" in the data folder.
std::filesystem::path fallbackRuntimeFolder();

// Where this copy listens for "bring yourself to the front": the folder
// enforce() took its runtime lock in, else the runtime folder (the fallback
// one without a session's).
std::string activationPath();

bool hasSkipFlag(const std::vector<std::string>& rawArguments);

// How an attempt at the lock went.
enum class Lock {
    held,          // this process holds it now
    heldElsewhere, // another process holds it
    noPlace,       // the file cannot be opened, or its folder cannot be used
    unlockable,    // the file system cannot lock it (a network home without its lock service)
};
// The rule the lock's folder is made by: the runtime folder's (never
// followed through a link) or the data folder's.
enum class Folder { runtime, data };
// Takes the lock on `lockFile`. The folder is made private (0700) by the
// rule of its kind and the lock file 0600; a link in the file's place is not
// followed. A held descriptor stays open until the process ends.
Lock takeLock(const std::filesystem::path& lockFile, Folder folder);
// takeLock() in a data folder, false only when another process holds it (better
// to run unguarded than to refuse to start: a lock that cannot be taken is
// nobody's).
bool acquire(const std::filesystem::path& lockFile);

// Empties what enforce() wrote in the data folder's notice (a file another
// copy has put in its place since is left alone), for a quit: a hook or a
// launch that comes later must not follow it to sockets that are gone, or
// are another user's by then. The lock itself is held until the process ends.
void withdraw();

// Asks the copy listening at one of `paths` (asked again every turn, tried
// in order) to come to the front, trying again for up to `patience` while
// nobody answers (that copy may still be starting, or be making its socket
// again), and giving up at once when `paths` gives none; whether it was asked.
bool activate(const std::function<std::vector<std::string>()>& paths, std::chrono::milliseconds patience);

// Returns when this process may run; otherwise asks the running copy to come
// to the front and ends the process: with status 0 once it was asked, with
// status 1 and a message when it could not be reached, or runs on another
// machine that shares the data folder. The locks are taken in one order (the
// data folder's, then the runtime folder's, then the fallback runtime
// folder's when the first runtime folder cannot be had) and none is let go, so
// of two launches started at once one runs. Only a lock held by another
// process keeps this one out: one the file system cannot take says so on
// standard error, and the app runs guarded by the others, or unguarded,
// unless the copy the data folder's notice names answers there first.
void enforce(const std::vector<std::string>& rawArguments);

} // namespace SingleInstance

// The running copy's end of the activation request, served on a thread of its
// own (so clients that come and go in a loop cost the GUI thread nothing): a
// few short-lived clients at once, each read within a time limit, and one
// activation a turn of the GUI thread's event loop however many ask. The
// socket is kept at its path (SocketKeeper): removed or replaced, or not made
// at first, it is listened on again.
class ActivationListener : public QObject {
    Q_OBJECT
public:
    explicit ActivationListener(QObject* parent = nullptr);
    ~ActivationListener() override;

    // False when the socket could not be set up yet, or its folder is not
    // this user's private folder; the app runs on without it meanwhile. The
    // folder is made 0700 and the socket 0600.
    bool listen(const QString& path);
    bool isListening() const { return m_server && m_server->isRunning(); }

Q_SIGNALS:
    void activationRequested();

private:
    // On the serving thread.
    void take(const std::string& bytes);

    std::atomic<bool> m_activationQueued{false};
    std::unique_ptr<SocketKeeper> m_keeper;
    // Last, so its thread has ended before the rest goes.
    std::unique_ptr<corvel::ThreadedUnixSocketServer> m_server;
};
