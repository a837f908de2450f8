#include "App/SingleInstance.h"

#include "Base/Logging.h"

#include <CorvelCore/CorvelPaths.h>
#include <CorvelCore/PrivateFiles.h>
#include <CorvelCore/UniqueFD.h>
#include <CorvelCore/UnixSocket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace SingleInstance {

namespace {
int heldDescriptor = -1;

// The session manager makes $XDG_RUNTIME_DIR: when it is set but missing the
// session is not set up, and a folder made in its place would not be cleaned up.
bool runtimeFolderExpected()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr)
        return true; // the runtime folder is then one inside the data folder
    struct stat st {};
    return ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

std::filesystem::path lockPath()
{
    return corvel::CorvelPaths::runtimeDirectory() / "instance.lock";
}

std::filesystem::path fallbackLockPath()
{
    return corvel::CorvelPaths::supportDirectory() / "instance.lock";
}

std::string activationPath() { return (corvel::CorvelPaths::runtimeDirectory() / "instance.sock").string(); }

bool hasSkipFlag(const std::vector<std::string>& rawArguments)
{
    return std::any_of(rawArguments.begin(), rawArguments.end(), [](const std::string& arg) {
        return std::find(skipFlags.begin(), skipFlags.end(), arg) != skipFlags.end();
    });
}

Lock takeLock(const std::filesystem::path& lockFile, Folder folder)
{
    corvel::UniqueFD opened;
    const std::error_code unusable = folder == Folder::runtime
                                         ? corvel::PrivateFiles::openRuntimeFolder(lockFile.parent_path(), opened)
                                         : corvel::PrivateFiles::makeFolder(lockFile.parent_path());
    if (unusable) {
        qCWarning(lcApp, "%s cannot be used, so no instance lock is taken there: %s",
                  lockFile.parent_path().c_str(), unusable.message().c_str());
        return Lock::noPlace;
    }
    // In the runtime folder through the folder checked, so a link put in its
    // place meanwhile cannot lead the lock elsewhere. O_NONBLOCK: a FIFO in
    // the lock's place must not stop the launch; O_NOFOLLOW: nor may a link there.
    const std::string name = opened ? lockFile.filename().string() : lockFile.string();
    const int fd = ::openat(opened ? opened.get() : AT_FDCWD, name.c_str(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Lock::noPlace;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        qCWarning(lcApp, "the instance lock %s is not a file of this user's", lockFile.c_str());
    else if ((status.st_mode & 077) != 0 && ::fchmod(fd, status.st_mode & 0700) != 0)
        qCWarning(lcApp, "the instance lock %s is not private: %s", lockFile.c_str(), std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Lock::heldElsewhere;
    }
    heldDescriptor = fd;
    return Lock::held;
}

bool acquire(const std::filesystem::path& lockFile)
{
    return takeLock(lockFile, Folder::data) != Lock::heldElsewhere;
}

bool activate(const std::string& path, std::chrono::milliseconds patience)
{
    const auto end = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (corvel::UnixSocketClient::send(activateMessage, path, 0.4))
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void enforce(const std::vector<std::string>& rawArguments)
{
    if (hasSkipFlag(rawArguments))
        return;
    // The lock lives in the runtime folder, which is the app's own and there
    // whether or not the data folder can be used (a disk mounted later), so a
    // second copy never runs beside the first. Only a session without one
    // falls back to the data folder.
    Lock got = runtimeFolderExpected() ? takeLock(lockPath(), Folder::runtime) : Lock::noPlace;
    if (got == Lock::noPlace)
        got = takeLock(fallbackLockPath(), Folder::data);
    const std::string path = activationPath();
    if (got != Lock::heldElsewhere) {
        // A running copy whose runtime folder was renamed away took its lock
        // file along; it makes its socket again at once, and answers there.
        if (corvel::UnixSocketClient::send(activateMessage, path, 0.4))
            std::exit(0);
        if (got == Lock::noPlace)
            qCWarning(lcApp, "no instance lock could be taken: this copy runs unguarded");
        return;
    }
    // The copy holding the lock listens once it has started, and makes its
    // socket again within moments when the socket or its folder went.
    if (activate(path, std::chrono::seconds(3)))
        std::exit(0);
    std::fprintf(stderr,
                 "Quelby is already running but does not answer at %s, so it was not brought to the front. "
                 "--allow-second starts another copy beside it.\n",
                 path.c_str());
    std::exit(1);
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

ActivationListener::ActivationListener(QObject* parent) : QObject(parent) {}

ActivationListener::~ActivationListener()
{
    if (m_keeper)
        m_keeper->stop();
    if (m_server)
        m_server->stop();
}

bool ActivationListener::listen(const QString& path)
{
    const std::string file = path.toStdString();
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (const std::error_code error = corvel::PrivateFiles::makeRuntimeFolder(folder)) {
        // Another user's folder or a shared one is refused for good. Anything
        // else may pass (every name to move what is in the folder's place
        // aside taken, say): the keeper tries again meanwhile.
        if (error == corvel::FileError::notOwned || error == corvel::FileError::sharedFolder) {
            qCWarning(lcApp, "no activation socket: %s is not a private folder of this user's: %s",
                      folder.c_str(), error.message().c_str());
            return false;
        }
    }
    m_server = std::make_unique<corvel::ThreadedUnixSocketServer>(
        file, [this](std::string bytes) { take(bytes); }, activationLimits());
    m_keeper = std::make_unique<SocketKeeper>(
        std::filesystem::path(file),
        SocketKeeper::Server{[this] { return m_server->holdsPath(); },
                             [this]() -> std::optional<int> {
                                 if (const auto error = m_server->listenAgain())
                                     return error->code;
                                 return std::nullopt;
                             },
                             [path](int code) {
                                 QString why = QString::fromLocal8Bit(std::strerror(code));
                                 if (code == EAGAIN)
                                     why = QStringLiteral("its file was taken away as soon as it was made");
                                 else if (code == EEXIST)
                                     why = QStringLiteral("what stands in its folder's place cannot be moved "
                                                          "aside, every name beside it for that being taken");
                                 return QStringLiteral("no activation socket at %1: %2").arg(path, why);
                             }},
        std::chrono::milliseconds(1000));
    return !m_keeper->start();
}

void ActivationListener::take(const std::string& bytes)
{
    // However many ask at once, the app comes forward once.
    if (bytes.find("activate") == std::string::npos || m_activationQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_activationQueued = false;
            Q_EMIT activationRequested();
        },
        Qt::QueuedConnection);
}
