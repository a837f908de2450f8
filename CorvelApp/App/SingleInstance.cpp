#include "App/SingleInstance.h"

#include "Base/Logging.h"

#include <CorvelCore/CorvelPaths.h>
#include <CorvelCore/PrivateFiles.h>
#include <CorvelCore/UnixSocket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

namespace {

// An activation is one short line from a process that ends at once.
corvel::UnixSocketLimits activationLimits()
{
    corvel::UnixSocketLimits limits;
    limits.maxBytes = 64;
    limits.maxClients = 8;
    limits.idleLimit = std::chrono::milliseconds(500);
    limits.lifetimeLimit = std::chrono::milliseconds(1000);
    // Nothing waits on a quit for a request to come forward.
    limits.drainLimit = std::chrono::milliseconds(0);
    return limits;
}

} // namespace

ActivationListener::ActivationListener(QObject* parent) : QObject(parent)
{
    m_due.setSingleShot(true);
    connect(&m_due, &QTimer::timeout, this, &ActivationListener::serve);
}

ActivationListener::~ActivationListener()
{
    m_notifier.reset();
    if (m_keeper)
        m_keeper->stop();
    if (m_server)
        m_server->stop();
}

bool ActivationListener::listen(const QString& path)
{
    const std::string file = path.toStdString();
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (const std::error_code error = corvel::PrivateFiles::makeFolder(folder)) {
        qCWarning(lcApp, "no activation socket: %s is not a private folder of this user's: %s", folder.c_str(),
                  error.message().c_str());
        return false;
    }
    m_server = std::make_unique<corvel::UnixSocketServer>(
        file, [this](std::string bytes) { take(bytes); }, activationLimits());
    m_keeper = std::make_unique<SocketKeeper>(
        std::filesystem::path(file),
        SocketKeeper::Server{[this] { return m_server->holdsPath(); }, [this] { return listenAgain(); },
                             [path](int code) {
                                 return QStringLiteral("no activation socket at %1: %2")
                                     .arg(path, QString::fromLocal8Bit(std::strerror(code)));
                             }},
        std::chrono::milliseconds(1000));
    return !m_keeper->start();
}

std::optional<int> ActivationListener::listenAgain()
{
    const std::optional<corvel::UnixSocketServer::StartError> error = m_server->relisten();
    watch();
    if (error)
        return error->code;
    return std::nullopt;
}

void ActivationListener::watch()
{
    // A server started anew polls on a new descriptor.
    const int descriptor = m_server->descriptor();
    if (m_notifier && m_notifier->socket() == descriptor)
        return;
    m_notifier.reset();
    if (descriptor < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ActivationListener::serve);
}

void ActivationListener::serve()
{
    m_server->serve();
    if (const auto due = m_server->nextDeadline()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now());
        m_due.start(std::max<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0)));
    } else {
        m_due.stop();
    }
}

void ActivationListener::take(const std::string& bytes)
{
    if (bytes.find("activate") == std::string::npos || m_activationQueued)
        return;
    // However many ask at once, the app comes forward once.
    m_activationQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_activationQueued = false;
            Q_EMIT activationRequested();
        },
        Qt::QueuedConnection);
}
