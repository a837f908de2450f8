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
#include <string>
#include <string_view>
#include <vector>

// One running copy per user: an exclusive flock on "instance.lock" in the
// runtime folder (the support folder in a session without one), held for the
// life of the process.
namespace SingleInstance {

inline constexpr std::array<std::string_view, 5> skipFlags{"--pin", "--allow-second", "--connect-claude",
                                                           "--check-permissions", "--repair-permissions"};

inline constexpr std::string_view activateMessage = "activate\n";

std::filesystem::path lockPath();
// Where the lock is taken when the runtime folder cannot be had.
std::filesystem::path fallbackLockPath();
// Where the running copy listens for "bring yourself to the front".
std::string activationPath();

bool hasSkipFlag(const std::vector<std::string>& rawArguments);

// How an attempt at the lock went.
enum class Lock {
    held,          // this process holds it now
    heldElsewhere, // another process holds it
    noPlace,       // the file cannot be opened, or its folder cannot be used
};
// The rule the lock's folder is made by: the runtime folder's (never
// followed through a link) or the data folder's.
enum class Folder { runtime, data };
// Takes the lock on `lockFile`. The folder is made private (0700) by the
// rule of its kind and the lock file 0600; a link in the file's place is not
// followed. A held descriptor stays open until the process ends.
Lock takeLock(const std::filesystem::path& lockFile, Folder folder);
// takeLock() in a data folder, false only when another process holds it (better
// to run unguarded than to refuse to start).
bool acquire(const std::filesystem::path& lockFile);

// Asks the copy listening at `path` to come to the front, trying again for up
// to `patience` while nobody answers (that copy may still be starting, or be
// making its socket again); whether it was asked.
bool activate(const std::string& path, std::chrono::milliseconds patience);

// Returns when this process may run; otherwise asks the running copy to come
// to the front and ends the process: with status 0 once it was asked, with
// status 1 and a message when it could not be reached.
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
