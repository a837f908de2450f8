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
// support folder, held for the life of the process.
namespace SingleInstance {

inline constexpr std::array<std::string_view, 5> skipFlags{"--pin", "--allow-second", "--connect-claude",
                                                           "--check-permissions", "--repair-permissions"};

inline constexpr std::string_view activateMessage = "activate\n";

std::filesystem::path lockPath();
// Where the running copy listens for "bring yourself to the front".
std::string activationPath();

bool hasSkipFlag(const std::vector<std::string>& rawArguments);

// True when this process now holds the lock, or when the file cannot be
// opened or its folder is not this user's private folder (better to run
// unguarded than to refuse to start); false when another process holds it.
// The folder is made private (0700) and the lock file 0600. A held descriptor
// stays open until the process ends.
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
