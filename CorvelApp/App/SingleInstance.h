#pragma once

#include "Platform/SocketKeeper.h"

#include <CorvelCore/UnixSocket.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <array>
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

// Returns when this process may run; otherwise asks the running copy to come
// to the front and ends the process with status 0.
void enforce(const std::vector<std::string>& rawArguments);

} // namespace SingleInstance

// The running copy's end of the activation request, served on the GUI
// thread's event loop: a few short-lived clients at once, each read within a
// time limit, and one activation a turn however many ask. The socket is kept
// at its path (SocketKeeper): removed or replaced, or not made at first, it is
// listened on again.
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
    std::optional<int> listenAgain();
    void watch();
    void serve();
    void take(const std::string& bytes);

    std::unique_ptr<corvel::UnixSocketServer> m_server;
    std::unique_ptr<SocketKeeper> m_keeper;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_due;
    bool m_activationQueued = false;
};
