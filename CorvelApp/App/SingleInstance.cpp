#include "App/SingleInstance.h"

#include "Base/Logging.h"

#include <CorvelCore/CorvelPaths.h>
#include <CorvelCore/PrivateFiles.h>
#include <CorvelCore/RunningCopy.h>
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
#include <utility>

namespace SingleInstance {

namespace {

using corvel::RunningCopy::lockName;
constexpr const char* socketName = "instance.sock";

// The path enforce() chose for this copy's activation socket.
std::optional<std::string> chosenActivationPath;

// Where this copy's notice stands, for withdraw(): the data folder's lock it
// holds, or the file it put in that lock's place when the lock could not be taken.
int heldNotice = -1;
std::optional<corvel::RunningCopy::Published> publishedNotice;

struct Taken {
    Lock lock = Lock::noPlace;
    int fd = -1;          // held until the process ends
    bool ownFile = false; // a regular file of this user's, which may be written
    int error = 0;        // why a file that could be opened could not be locked
};

Taken lockAt(const std::filesystem::path& lockFile, Folder folder)
{
    corvel::UniqueFD opened;
    const std::error_code unusable = folder == Folder::runtime
                                         ? corvel::PrivateFiles::openRuntimeFolder(lockFile.parent_path(), opened)
                                         : corvel::PrivateFiles::makeFolder(lockFile.parent_path());
    if (unusable) {
        qCWarning(lcApp, "%s cannot be used, so no instance lock is taken there: %s",
                  lockFile.parent_path().c_str(), unusable.message().c_str());
        return {};
    }
    // In the runtime folder through the folder checked, so a link put in its
    // place meanwhile cannot lead the lock elsewhere. O_NONBLOCK: a FIFO in
    // the lock's place must not stop the launch; O_NOFOLLOW: nor may a link there.
    const std::string name = opened ? lockFile.filename().string() : lockFile.string();
    const int fd = ::openat(opened ? opened.get() : AT_FDCWD, name.c_str(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, 0600);
    if (fd < 0)
        return {};
    Taken taken;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        qCWarning(lcApp, "the instance lock %s is not a file of this user's", lockFile.c_str());
    else if ((status.st_mode & 077) != 0 && ::fchmod(fd, status.st_mode & 0700) != 0)
        qCWarning(lcApp, "the instance lock %s is not private: %s", lockFile.c_str(), std::strerror(errno));
    else
        taken.ownFile = true;
    int locked = 0;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // Only a lock someone holds means another copy. A file system that
        // cannot lock (ENOLCK on a network home without its lock service,
        // EOPNOTSUPP, EIO) keeps nobody out.
        taken.error = errno;
        ::close(fd);
        taken.lock = taken.error == EWOULDBLOCK ? Lock::heldElsewhere : Lock::unlockable;
        return taken;
    }
    taken.lock = Lock::held;
    taken.fd = fd;
    return taken;
}

// Written over in place and then cut to length, through the held descriptor:
// no file of its own to fsync or leave behind. A reader that meets it half
// written finds no whole line and reads again.
void advertise(int fd, const corvel::RunningCopy::Notice& notice)
{
    const std::string text = corvel::RunningCopy::encode(notice);
    if (corvel::RunningCopy::decode(text) != notice || text.size() > corvel::RunningCopy::maxBytes) {
        qCWarning(lcApp, "launches from elsewhere may not find this copy: a path of its sockets (%s) is too long",
                  notice.activation.c_str());
        return;
    }
    if (::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()) ||
        ::ftruncate(fd, static_cast<off_t>(text.size())) != 0)
        qCWarning(lcApp, "launches from elsewhere may not find this copy: its socket's path was not written: %s",
                  std::strerror(errno));
}

// Empties the notice through the held lock: what an earlier run wrote names
// sockets that are gone, or are someone else's by now.
void clearNotice(int fd)
{
    if (::ftruncate(fd, 0) != 0)
        qCWarning(lcApp, "the data folder's notice of an earlier run was not cleared: %s",
                  std::strerror(errno));
}

void sayUnlockable(const char* which, const std::filesystem::path& lockFile, int error)
{
    qCWarning(lcApp, "the %s %s cannot be locked (%s), so its lock does not keep a second copy out", which,
              lockFile.parent_path().c_str(), std::strerror(error));
}

std::filesystem::path defaultSocketFolder()
{
    return runtimeFolder().value_or(fallbackRuntimeFolder());
}

} // namespace

std::filesystem::path dataLockPath() { return corvel::RunningCopy::dataLockFile(); }

std::optional<std::filesystem::path> runtimeFolder()
{
    const auto session =
        corvel::CorvelPaths::sessionRuntimeFolder(std::getenv("XDG_RUNTIME_DIR"), "/run/user", ::geteuid());
    if (!session)
        return std::nullopt;
    return *session / "Corvel";
}

std::filesystem::path fallbackRuntimeFolder() { return corvel::CorvelPaths::supportDirectory() / "run"; }

std::string activationPath()
{
    if (chosenActivationPath)
        return *chosenActivationPath;
    return (defaultSocketFolder() / socketName).string();
}

bool hasSkipFlag(const std::vector<std::string>& rawArguments)
{
    return std::any_of(rawArguments.begin(), rawArguments.end(), [](const std::string& arg) {
        return std::find(skipFlags.begin(), skipFlags.end(), arg) != skipFlags.end();
    });
}

Lock takeLock(const std::filesystem::path& lockFile, Folder folder) { return lockAt(lockFile, folder).lock; }

bool acquire(const std::filesystem::path& lockFile)
{
    return takeLock(lockFile, Folder::data) != Lock::heldElsewhere;
}

void withdraw()
{
    if (heldNotice >= 0)
        clearNotice(std::exchange(heldNotice, -1));
    if (const auto published = std::exchange(publishedNotice, std::nullopt))
        corvel::RunningCopy::withdraw(dataLockPath(), *published);
}

bool activate(const std::function<std::vector<std::string>()>& paths, std::chrono::milliseconds patience)
{
    const auto end = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const std::vector<std::string> now = paths();
        if (now.empty())
            return false;
        for (const std::string& path : now)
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
    // The data folder's lock comes first: every launch of this user that
    // shares the data folder finds it, whatever its environment says of a
    // runtime folder. The runtime folder's then guards while the data folder
    // cannot be used (a disk mounted later) or locked (a network home without
    // its lock service). Each is kept once taken, and a lock held anywhere
    // else makes this launch the second copy.
    const std::filesystem::path dataLock = dataLockPath();
    const Taken data = lockAt(dataLock, Folder::data);
    if (data.lock == Lock::held && data.ownFile)
        clearNotice(data.fd);
    if (data.lock == Lock::unlockable)
        sayUnlockable("data folder", dataLock, data.error);
    bool elsewhere = data.lock == Lock::heldElsewhere;
    bool guarded = data.lock == Lock::held;
    // The folder of the runtime lock this copy holds, or of the one found held
    // elsewhere: where the copy holding it listens.
    std::optional<std::filesystem::path> socketFolder;
    const std::optional<std::filesystem::path> session = runtimeFolder();
    const auto tryRuntime = [&](const std::filesystem::path& folder) {
        const Taken runtime = lockAt(folder / lockName, Folder::runtime);
        if (runtime.lock == Lock::unlockable)
            sayUnlockable("runtime folder", folder / lockName, runtime.error);
        elsewhere = runtime.lock == Lock::heldElsewhere;
        guarded = guarded || runtime.lock == Lock::held;
        if (runtime.lock != Lock::noPlace)
            socketFolder = folder;
    };
    if (!elsewhere && session)
        tryRuntime(*session);
    // No runtime folder, or one that cannot be made (every name to move what
    // is in its place aside taken): the data folder's own stands in, for the
    // lock and for the socket.
    if (!elsewhere && !socketFolder)
        tryRuntime(fallbackRuntimeFolder());
    const std::string own = (socketFolder.value_or(defaultSocketFolder()) / socketName).string();
    const std::string host = corvel::RunningCopy::thisHost();

    if (!elsewhere) {
        // A running copy whose lock folders were renamed away took its lock
        // files along, and one that could lock nothing holds none: either
        // answers at its socket.
        if (corvel::UnixSocketClient::send(activateMessage, own, 0.4))
            std::exit(0);
        // A data folder that cannot lock keeps no copy out by its lock, but
        // its notice still names the copy that wrote it, which may listen in
        // another runtime folder than this launch's.
        if (data.lock == Lock::unlockable) {
            const std::optional<corvel::RunningCopy::Notice> notice = corvel::RunningCopy::read(dataLock);
            if (notice && notice->activation != own &&
                !corvel::RunningCopy::onAnotherMachine(*notice, host) &&
                corvel::UnixSocketClient::send(activateMessage, notice->activation, 0.4))
                std::exit(0);
        }
        chosenActivationPath = own;
        const corvel::RunningCopy::Notice notice{own, corvel::CorvelPaths::socketPath(),
                                                 host.empty() ? std::nullopt
                                                              : std::optional<std::string>(host)};
        if (data.lock == Lock::held && data.ownFile) {
            heldNotice = data.fd;
            advertise(data.fd, notice);
        } else if (data.lock == Lock::unlockable && data.ownFile) {
            std::error_code error;
            publishedNotice = corvel::RunningCopy::publish(dataLock, notice, error);
            if (!publishedNotice)
                qCWarning(lcApp,
                          "launches from elsewhere may not find this copy: its notice was not written: %s",
                          error.message().c_str());
        }
        if (!guarded)
            qCWarning(lcApp, "no instance lock could be taken: this copy runs unguarded");
        return;
    }
    // The copy holding the lock listens once it has started, and makes its
    // socket again within moments when the socket or its folder went. Where
    // it says it listens comes first: its environment may name another
    // runtime folder than this launch's. A copy on another machine (a home
    // shared over the network) cannot be reached from here at all.
    std::vector<std::string> tried;
    std::optional<std::string> otherHost;
    const auto paths = [&]() -> std::vector<std::string> {
        // Said to run on another machine: the paths of this one are tried
        // once (its name may have changed since it was written), not waited on.
        if (otherHost)
            return {};
        tried.clear();
        if (data.lock == Lock::heldElsewhere) {
            if (std::optional<corvel::RunningCopy::Notice> notice = corvel::RunningCopy::read(dataLock)) {
                if (corvel::RunningCopy::onAnotherMachine(*notice, host))
                    otherHost = notice->host;
                tried.push_back(std::move(notice->activation));
            }
        }
        if (std::find(tried.begin(), tried.end(), own) == tried.end())
            tried.push_back(own);
        return tried;
    };
    if (activate(paths, std::chrono::seconds(3)))
        std::exit(0);
    if (otherHost) {
        std::fprintf(stderr,
                     "Quelby is already running on %s, which shares this data folder (%s), so it was not "
                     "started here. --allow-second starts another copy beside it.\n",
                     otherHost->c_str(), dataLock.parent_path().c_str());
        std::exit(1);
    }
    std::string where;
    for (const std::string& path : tried)
        where += (where.empty() ? "" : " or ") + path;
    std::fprintf(stderr,
                 "Quelby is already running but does not answer at %s, so it was not brought to the front. "
                 "--allow-second starts another copy beside it.\n",
                 where.c_str());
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
