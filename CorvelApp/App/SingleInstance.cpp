#include "App/SingleInstance.h"

#include "Base/Logging.h"

#include <CorvelCore/CorvelPaths.h>
#include <CorvelCore/PrivateFiles.h>
#include <CorvelCore/UnixSocket.h>

#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SingleInstance {

namespace {
int heldDescriptor = -1;
} // namespace

std::filesystem::path lockPath() { return corvel::CorvelPaths::supportDirectory() / "instance.lock"; }

std::string activationPath() { return (corvel::CorvelPaths::runtimeDirectory() / "instance.sock").string(); }

bool hasSkipFlag(const std::vector<std::string>& rawArguments)
{
    return std::any_of(rawArguments.begin(), rawArguments.end(), [](const std::string& arg) {
        return std::find(skipFlags.begin(), skipFlags.end(), arg) != skipFlags.end();
    });
}

bool acquire(const std::filesystem::path& lockFile)
{
    // The lock lives in the support folder, which holds the user's documents.
    if (const std::error_code error = corvel::PrivateFiles::makeFolder(lockFile.parent_path())) {
        qCWarning(lcApp,
                  "%s is not a private folder of this user's, so it is left alone and no instance lock is "
                  "taken: %s",
                  lockFile.parent_path().c_str(), error.message().c_str());
        return true;
    }
    // O_NONBLOCK: a FIFO in the lock's place must not stop the launch.
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0)
        return true;
    if (const std::error_code error = corvel::PrivateFiles::tighten(lockFile))
        qCWarning(lcApp, "the instance lock %s is not private: %s", lockFile.c_str(),
                  error.message().c_str());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    heldDescriptor = fd;
    return true;
}

void enforce(const std::vector<std::string>& rawArguments)
{
    if (hasSkipFlag(rawArguments))
        return;
    if (acquire(lockPath()))
        return;
    corvel::UnixSocketClient::send(activateMessage, activationPath(), 0.4);
    std::exit(0);
}

} // namespace SingleInstance

ActivationListener::ActivationListener(QObject* parent) : QObject(parent) {}

ActivationListener::~ActivationListener() = default;

bool ActivationListener::listen(const QString& path)
{
    const std::filesystem::path file(path.toStdString());
    if (const std::error_code error = corvel::PrivateFiles::makeFolder(file.parent_path())) {
        qCWarning(lcApp, "no activation socket: %s is not a private folder of this user's: %s",
                  file.parent_path().c_str(), error.message().c_str());
        return false;
    }
    // Only a stale socket is cleared; any other file at the path is left alone.
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        QLocalServer::removeServer(path);

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path))
        return false;
    // The user-only option leaves the socket 0700; a socket needs no execute bit.
    ::chmod(file.c_str(), 0600);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            const auto check = [this, client] {
                if (client->readAll().contains("activate"))
                    Q_EMIT activationRequested();
            };
            connect(client, &QLocalSocket::readyRead, this, check);
            check(); // the request may already be buffered

        }
    });
    return true;
}
