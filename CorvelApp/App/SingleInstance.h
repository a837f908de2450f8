#pragma once

#include <QObject>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class QLocalServer;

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

// The running copy's end of the activation request.
class ActivationListener : public QObject {
    Q_OBJECT
public:
    explicit ActivationListener(QObject* parent = nullptr);
    ~ActivationListener() override;

    // False when the socket could not be set up, or its folder is not this
    // user's private folder; the app runs on without it. The folder is made
    // 0700 and the socket 0600.
    bool listen(const QString& path);

Q_SIGNALS:
    void activationRequested();

private:
    QLocalServer* m_server = nullptr;
};
