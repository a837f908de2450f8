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

constexpr const char* lockName = "instance.lock";
constexpr const char* socketName = "instance.sock";
// An advertised path is one line that fits sun_path; anything longer is no advertisement.
constexpr std::size_t advertisementLimit = corvel::UnixSocket::pathCapacity + 1;

// The path enforce() chose for this copy's activation socket.
std::optional<std::string> chosenActivationPath;

struct Taken {
    Lock lock = Lock::noPlace;
    int fd = -1;          // held until the process ends
    bool ownFile = false; // a regular file of this user's, which may be written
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
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        taken.lock = Lock::heldElsewhere;
        return taken;
    }
    taken.lock = Lock::held;
    taken.fd = fd;
    return taken;
}

// The socket path the holder of the data lock wrote in it; read afresh, as
// the holder may be writing it only now.
std::optional<std::string> readAdvertisement(const std::filesystem::path& lockFile)
{
    const corvel::UniqueFD fd(::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd)
        return std::nullopt;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        return std::nullopt;
    char bytes[advertisementLimit];
    ssize_t n = -1;
    do {
        n = ::pread(fd.get(), bytes, sizeof bytes, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return std::nullopt;
    return advertisedSocket(std::string_view(bytes, static_cast<std::size_t>(n)));
}

// Written over in place and then cut to length, through the held descriptor:
// no file of its own to fsync or leave behind. A reader that meets it half
// written finds no whole line and reads again.
void advertise(int fd, const std::string& socket)
{
    const std::string line = socket + '\n';
    if (!advertisedSocket(line)) {
        qCWarning(lcApp, "the activation socket's path %s is too long to be reached", socket.c_str());
        return;
    }
    if (::pwrite(fd, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size()) ||
        ::ftruncate(fd, static_cast<off_t>(line.size())) != 0)
        qCWarning(lcApp, "launches from elsewhere may not find this copy: its socket's path was not written: %s",
                  std::strerror(errno));
}

std::filesystem::path defaultSocketFolder()
{
    return runtimeFolder().value_or(fallbackRuntimeFolder());
}

} // namespace

std::filesystem::path dataLockPath() { return corvel::CorvelPaths::supportDirectory() / lockName; }

std::optional<std::filesystem::path> sessionRuntimeFolder(const char* xdgRuntimeDir,
                                                          const std::filesystem::path& usersRuntimeRoot, uid_t uid)
{
    struct stat status {};
    if (xdgRuntimeDir != nullptr && xdgRuntimeDir[0] == '/' && ::stat(xdgRuntimeDir, &status) == 0 &&
        S_ISDIR(status.st_mode))
        return std::filesystem::path(xdgRuntimeDir);
    // The folder the login manager makes for the user's sessions, which the
    // session's copy uses too: only the user's private one, never through a link.
    const std::filesystem::path users = usersRuntimeRoot / std::to_string(uid);
    if (::lstat(users.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == uid &&
        (status.st_mode & 07777) == 0700)
        return users;
    return std::nullopt;
}

std::optional<std::filesystem::path> runtimeFolder()
{
    const auto session = sessionRuntimeFolder(std::getenv("XDG_RUNTIME_DIR"), "/run/user", ::geteuid());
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

std::optional<std::string> advertisedSocket(std::string_view lockBytes)
{
    const std::size_t end = lockBytes.find('\n');
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view path = lockBytes.substr(0, end);
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos ||
        path.size() >= corvel::UnixSocket::pathCapacity)
        return std::nullopt;
    return std::string(path);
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

bool activate(const std::function<std::vector<std::string>()>& paths, std::chrono::milliseconds patience)
{
    const auto end = std::chrono::steady_clock::now() + patience;
    for (;;) {
        for (const std::string& path : paths())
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
    // cannot be used (a disk mounted later). Each is kept once taken, and a
    // lock held anywhere else makes this launch the second copy.
    const Taken data = lockAt(dataLockPath(), Folder::data);
    bool elsewhere = data.lock == Lock::heldElsewhere;
    // The folder of the runtime lock this copy holds, or of the one found held
    // elsewhere: where the copy holding it listens.
    std::optional<std::filesystem::path> socketFolder;
    const std::optional<std::filesystem::path> session = runtimeFolder();
    if (!elsewhere && session) {
        const Lock runtime = lockAt(*session / lockName, Folder::runtime).lock;
        elsewhere = runtime == Lock::heldElsewhere;
        if (runtime != Lock::noPlace)
            socketFolder = *session;
    }
    if (!elsewhere && !socketFolder) {
        // No runtime folder, or one that cannot be made (every name to move
        // what is in its place aside taken): the data folder's own stands in,
        // for the lock and for the socket.
        const Lock fallback = lockAt(fallbackRuntimeFolder() / lockName, Folder::runtime).lock;
        elsewhere = fallback == Lock::heldElsewhere;
        if (fallback != Lock::noPlace)
            socketFolder = fallbackRuntimeFolder();
    }
    const std::string own = (socketFolder.value_or(defaultSocketFolder()) / socketName).string();

    if (!elsewhere) {
        // A running copy whose lock folders were renamed away took its lock
        // files along; it makes its socket again at once, and answers there.
        if (corvel::UnixSocketClient::send(activateMessage, own, 0.4))
            std::exit(0);
        chosenActivationPath = own;
        if (data.lock == Lock::held && data.ownFile)
            advertise(data.fd, own);
        if (data.lock != Lock::held && !socketFolder)
            qCWarning(lcApp, "no instance lock could be taken: this copy runs unguarded");
        return;
    }
    // The copy holding the lock listens once it has started, and makes its
    // socket again within moments when the socket or its folder went. Where
    // it says it listens comes first: its environment may name another
    // runtime folder than this launch's.
    std::vector<std::string> tried;
    const auto paths = [&] {
        tried.clear();
        if (data.lock == Lock::heldElsewhere)
            if (std::optional<std::string> advertised = readAdvertisement(dataLockPath()))
                tried.push_back(std::move(*advertised));
        if (std::find(tried.begin(), tried.end(), own) == tried.end())
            tried.push_back(own);
        return tried;
    };
    if (activate(paths, std::chrono::seconds(3)))
        std::exit(0);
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
