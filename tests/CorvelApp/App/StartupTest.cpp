#include "App/LaunchTrace.h"
#include "App/SingleInstance.h"
#include "Base/StartupGate.h"
#include "Modules/Agents/AgentsState.h"
#include "Patience.h"
#include "Process.h"
#include "TempDir.h"

#include <CorvelCore/CorvelPaths.h>
#include <CorvelCore/PrivateFiles.h>
#include <CorvelCore/RunningCopy.h>
#include <CorvelCore/UnixSocket.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using corvel::test::patience;
using corvel::test::patienceMs;

TEST(LaunchTrace, LinesAndStallLabels)
{
    EXPECT_EQ(LaunchTrace::line(12.34, "ready"), "TRACE     12.3 ms  ready\n");
    EXPECT_EQ(LaunchTrace::stallLabel(50), std::nullopt) << "50 ms is silent";
    EXPECT_EQ(LaunchTrace::stallLabel(60.4), "main thread stalled 60 ms");
}

TEST(LaunchTrace, StartTimeFromProc)
{
    using std::chrono::system_clock;
    // The command name holds a space and a parenthesis; starttime is 500 ticks after boot.
    const std::string self = "1234 (my (app) x) S 1 1234 1234 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 500 1000 200";
    const system_clock::time_point now(std::chrono::seconds(1700000000) + 123ms);

    // 7.25 s after boot the process has run 2.25 s; the wall clock's whole seconds do not matter.
    EXPECT_EQ(LaunchTrace::startTimeFromProc(self, 7250ms, 100, now), now - 2250ms);
    EXPECT_EQ(LaunchTrace::startTimeFromProc(self, 5s, 100, now), now) << "started just now";
    EXPECT_EQ(LaunchTrace::startTimeFromProc(self, 7250ms, 250, now), now - 5250ms) << "ticks at 250 a second";

    EXPECT_FALSE(LaunchTrace::startTimeFromProc(self, 4s, 100, now)) << "a start after the boot clock";
    EXPECT_FALSE(LaunchTrace::startTimeFromProc(self, 7s, 0, now));
    EXPECT_FALSE(LaunchTrace::startTimeFromProc("garbage", 7s, 100, now));
    EXPECT_FALSE(LaunchTrace::startTimeFromProc("1 (x) S 1 2 3", 7s, 100, now)) << "too few fields";
    EXPECT_FALSE(LaunchTrace::startTimeFromProc("1 (x) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 5x0 1", 7s, 100, now));

    // The real process started in the past, not in the future.
    EXPECT_LE(LaunchTrace::processStart(), system_clock::now());
    EXPECT_GT(LaunchTrace::processStart(), system_clock::now() - 1h);
}

TEST(SingleInstance, AcquireAndSkipFlags)
{
    corvel::test::TempDir dir;
    const auto lock = dir / "nested" / "instance.lock";
    EXPECT_TRUE(SingleInstance::acquire(lock));
    // A second open file description on the same file is refused the lock.
    EXPECT_FALSE(SingleInstance::acquire(lock));
    EXPECT_TRUE(SingleInstance::acquire("/proc/forbidden/instance.lock")) << "an unopenable file does not block";

    EXPECT_TRUE(SingleInstance::hasSkipFlag({"quelby", "--allow-second"}));
    EXPECT_FALSE(SingleInstance::hasSkipFlag({"quelby", "--allow-second=1"}));
}

namespace {

mode_t modeOf(const std::filesystem::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

} // namespace

TEST(SingleInstance, SupportFolderAndLockArePrivate)
{
    struct Case {
        const char* name;
        std::optional<mode_t> folder; // the folder's mode before; nothing when missing
        std::optional<mode_t> lock;
    };
    const Case cases[] = {
        {"first launch", std::nullopt, std::nullopt},
        {"left open by an earlier build", 0755, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        corvel::test::TempDir dir;
        const auto folder = dir / "data" / "Corvel";
        if (c.folder) {
            std::filesystem::create_directories(folder);
            ::chmod(folder.c_str(), *c.folder);
        }
        if (c.lock) {
            std::ofstream(folder / "instance.lock") << "";
            ::chmod((folder / "instance.lock").c_str(), *c.lock);
        }
        EXPECT_TRUE(SingleInstance::acquire(folder / "instance.lock"));
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(folder / "instance.lock"), 0600u);
        if (!c.folder) {
            EXPECT_EQ(modeOf(folder.parent_path()), 0700u) << "a data folder made on the way is private too";
        }
    }
}

TEST(SingleInstance, AnotherUsersSupportFolderIsLeftAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a test folder to another user";
    corvel::test::TempDir dir;
    const auto folder = dir / "Corvel";
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0777);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(SingleInstance::acquire(folder / "instance.lock")) << "the app still starts";
    EXPECT_FALSE(std::filesystem::exists(folder / "instance.lock"));
    EXPECT_EQ(modeOf(folder), 0777u);
}

TEST(SingleInstance, ActivationSocketAndItsFolderArePrivate)
{
    int argc = 1;
    char name[] = "startup-test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    struct Case {
        const char* name;
        std::optional<mode_t> folder;
        bool listens;
    };
    const Case cases[] = {
        {"no folder yet", std::nullopt, true},
        {"a folder left open to everyone", 0777, true},
        {"a shared folder", 01777, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        corvel::test::TempDir dir;
        const auto folder = dir / "Corvel";
        if (c.folder) {
            std::filesystem::create_directory(folder);
            ::chmod(folder.c_str(), *c.folder);
        }
        ActivationListener listener;
        const auto socket = folder / "instance.sock";
        EXPECT_EQ(listener.listen(QString::fromStdString(socket.string())), c.listens);
        EXPECT_EQ(modeOf(folder), c.listens ? 0700u : *c.folder);
        if (c.listens) {
            EXPECT_EQ(modeOf(socket), 01600u) << "private, and sticky so the session's clean-up leaves it";
        } else {
            EXPECT_FALSE(std::filesystem::exists(socket));
        }
    }
}

// Regression: with a link in the runtime folder's place and every name to
// move it aside to taken, the activation listener gave up for the whole run,
// and a second launch exited 1 from then on. It keeps trying, and listens
// once there is room.
TEST(SingleInstance, TheActivationSocketComesOnceItsFolderCanBeMade)
{
    int argc = 1;
    char name[] = "startup-test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    corvel::test::TempDir dir;
    const corvel::test::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().string());
    const auto folder = dir / "Corvel";
    const auto users = dir / "mine";
    std::filesystem::create_directories(users);
    // Files (which go out of the way under a removal name) in every aside name and every removal name.
    for (int n = 1; n <= corvel::PrivateFiles::asideNames; ++n)
        std::ofstream(folder.string() + (n == 1 ? std::string(".old") : ".old-" + std::to_string(n))) << "aside";
    for (int n = 1; n <= corvel::PrivateFiles::removalNames; ++n)
        std::ofstream(folder.string() + ".removing-" + std::to_string(n)) << "in the way";
    std::filesystem::create_directory_symlink(users, folder);

    ActivationListener listener;
    int activations = 0;
    QObject::connect(&listener, &ActivationListener::activationRequested, &listener, [&] { ++activations; });
    const std::string socket = (folder / "instance.sock").string();
    EXPECT_FALSE(listener.listen(QString::fromStdString(socket))) << "no folder to listen in yet";
    EXPECT_TRUE(std::filesystem::is_symlink(folder));

    std::filesystem::remove(folder.string() + ".removing-7");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return corvel::UnixSocketClient::send(SingleInstance::activateMessage, socket, 0.4); }, patienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return activations == 1; }, patienceMs));
    EXPECT_EQ(std::filesystem::symlink_status(folder).type(), std::filesystem::file_type::directory);
    EXPECT_TRUE(std::filesystem::is_empty(users));
}

TEST(SingleInstance, ActivationsAreTakenOnceATurnAndTheSocketIsKept)
{
    int argc = 1;
    char name[] = "startup-test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    corvel::test::TempDir dir;
    const std::string socket = (dir / "Corvel" / "instance.sock").string();
    ActivationListener listener;
    int activations = 0;
    QObject::connect(&listener, &ActivationListener::activationRequested, &listener, [&] { ++activations; });
    ASSERT_TRUE(listener.listen(QString::fromStdString(socket)));

    // Twenty launches ask at once: the app comes forward once a turn, not twenty times.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(corvel::UnixSocketClient::send(SingleInstance::activateMessage, socket, 0.4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations > 0; }, 5000));
    QTest::qWait(200);
    EXPECT_LE(activations, 4);

    // A client that says nothing is let go at the time limit.
    const auto address = corvel::UnixSocket::address(socket);
    corvel::UniqueFD silent(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::connect(silent.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            char byte;
            return ::recv(silent.get(), &byte, 1, MSG_DONTWAIT) == 0;
        },
        5000));

    // Removed, the socket is made again, and a later launch still raises this one.
    std::filesystem::remove(socket);
    activations = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(socket); }, 5000));
    EXPECT_TRUE(corvel::UnixSocketClient::send(SingleInstance::activateMessage, socket, 0.4));
    EXPECT_TRUE(QTest::qWaitFor([&] { return activations == 1; }, 5000));
}

namespace {

// A real copy of the app in its own support, settings and runtime folders
// (the user's settings are shared with whatever else runs meanwhile).
class AppRun {
public:
    explicit AppRun(const corvel::test::TempDir& dir)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((dir / "data").string()));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((dir / "config").string()));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((dir / "run").string()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("CORVEL_DEBUG"), QStringLiteral("1"));
        m_env = env;
        // The session's runtime folder, as the session manager makes it.
        std::filesystem::create_directories(dir / "run");
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
        m_lock = dir / "run" / "Corvel" / "instance.lock";
        m_another = dir / "run2";
    }

    // What the launch's environment says of a runtime folder.
    enum class Runtime {
        session, // the session's
        none,    // nothing: su, sudo -u, cron, ssh without a session
        another, // another existing folder
    };

    std::unique_ptr<QProcess> start(const QStringList& args = {}, Runtime runtime = Runtime::session,
                                    const std::map<QString, QString>& extra = {}) const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = m_env;
        for (const auto& [name, value] : extra)
            env.insert(name, value);
        if (runtime == Runtime::none)
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (runtime == Runtime::another) {
            std::filesystem::create_directories(m_another);
            std::filesystem::permissions(m_another, std::filesystem::perms::owner_all);
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(m_another.string()));
        }
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(CORVEL_APP_PATH), args);
        EXPECT_TRUE(p->waitForStarted(patienceMs));
        return p;
    }

    // True once some process holds the instance lock (the runtime folder's unless told).
    bool waitUntilLocked(std::optional<std::filesystem::path> lock = std::nullopt) const
    {
        const std::filesystem::path file = lock.value_or(m_lock);
        const auto deadline = std::chrono::steady_clock::now() + patience;
        do {
            const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
            if (fd >= 0) {
                const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
                ::close(fd);
                if (!free)
                    return true;
            }
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

private:
    QProcessEnvironment m_env;
    std::filesystem::path m_lock;
    std::filesystem::path m_another;
};

// Reads `p`'s standard output into `seen` until it holds `text` or the patience runs out.
bool waitForOutput(QProcess& p, QByteArray& seen, const QByteArray& text)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!seen.contains(text) && std::chrono::steady_clock::now() < deadline &&
           p.state() == QProcess::Running) {
        p.waitForReadyRead(50);
        seen += p.readAllStandardOutput();
    }
    seen += p.readAllStandardOutput();
    return seen.contains(text);
}

void stop(QProcess& p)
{
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

} // namespace

TEST(SingleInstance, SecondLaunchActivatesTheFirstAndExits)
{
    enum class Data { usable, diskNotMounted, folderRenamedAway };
    struct Case {
        const char* name;
        Data data;
    };
    const Case cases[] = {
        {"the data folder usable", Data::usable},
        // The lock is the runtime folder's: a data folder that cannot be used
        // (a link to a disk mounted later) guards nothing, and needs to.
        {"the data folder a link to a disk not mounted", Data::diskNotMounted},
        // A running copy's runtime folder renamed away takes its lock file
        // along; the copy answers at its socket, made again at once.
        {"the runtime folder renamed away", Data::folderRenamedAway},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        corvel::test::TempDir dir;
        AppRun app(dir);
        if (c.data == Data::diskNotMounted) {
            std::filesystem::create_directories(dir / "data");
            std::filesystem::create_directory_symlink(dir / "mnt" / "Corvel", dir / "data" / "Corvel");
        }
        auto first = app.start();
        ASSERT_TRUE(app.waitUntilLocked());
        // The first copy opens its activation socket before it reports its geometry.
        QByteArray said;
        ASSERT_TRUE(waitForOutput(*first, said, "CORVEL "))
            << said.toStdString() << first->readAllStandardError().toStdString();
        if (c.data == Data::folderRenamedAway) {
            std::filesystem::rename(dir / "run" / "Corvel", dir / "run" / "Corvel.moved");
            const auto instance = dir / "run" / "Corvel" / "instance.sock";
            ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(instance); }, patienceMs));
        }

        auto second = app.start();
        ASSERT_TRUE(second->waitForFinished(patienceMs));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0);

        // The first copy was asked to come to the front and is still running.
        EXPECT_TRUE(waitForOutput(*first, said, "ACTIVATE")) << said.toStdString();
        EXPECT_EQ(first->state(), QProcess::Running);
        if (c.data == Data::diskNotMounted) {
            EXPECT_FALSE(std::filesystem::exists(dir / "mnt")) << "nothing made where the link leads";
        }

        // A skip flag lets another copy run beside it.
        if (c.data == Data::usable) {
            auto beside = app.start({QStringLiteral("--allow-second")});
            EXPECT_FALSE(beside->waitForFinished(700));
            stop(*beside);
        }
        const auto notice = dir / "data" / "Corvel" / "instance.lock";
        if (c.data == Data::usable) {
            const auto running = corvel::RunningCopy::read(notice);
            ASSERT_TRUE(running);
            EXPECT_EQ(running->hooks, (dir / "run" / "Corvel" / "corvel.sock").string());
        }
        stop(*first);
        // Nobody follows the notice of a copy that quit: its sockets' paths
        // may be someone else's by then.
        if (c.data == Data::usable) {
            EXPECT_EQ(std::filesystem::file_size(notice), 0u);
        }
    }
}

TEST(SingleInstance, ASecondLaunchThatReachesNobodySaysSoAndFails)
{
    // The lock is held, but nothing answers at the activation socket (the
    // copy holding it hangs, or its socket is gone): exiting with success
    // would leave the user with nothing in front and no word why.
    struct Case {
        const char* name;
        bool staleSocket;
    };
    const Case cases[] = {
        {"no socket", false},
        {"a socket file nobody answers", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        corvel::test::TempDir dir;
        AppRun app(dir);
        std::filesystem::create_directories(dir / "run" / "Corvel");
        const corvel::UniqueFD lock(
            ::open((dir / "run" / "Corvel" / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(lock);
        ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);
        const auto socket = dir / "run" / "Corvel" / "instance.sock";
        if (c.staleSocket) {
            const corvel::UniqueFD old(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            const auto address = corvel::UnixSocket::address(socket.string());
            ASSERT_EQ(
                ::bind(old.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
        }

        auto second = app.start();
        ASSERT_TRUE(second->waitForFinished(patienceMs + 5000));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 1);
        const QString said = QString::fromUtf8(second->readAllStandardError());
        EXPECT_TRUE(said.contains(QStringLiteral("Quelby is already running but does not answer at ") +
                                  QString::fromStdString(socket.string())))
            << said.toStdString();
    }
}

// Regression: on a home whose file system cannot lock (a network home without
// its lock service), flock fails with ENOLCK, and every launch took that for
// a lock held by another copy: none ran, each said the app did not answer.
// Then a second launch whose environment named another runtime folder ran
// a second copy: with no data lock held, the notice of where the first one
// listens was neither written nor read.
TEST(SingleInstance, ALockTheFileSystemCannotTakeKeepsNobodyOut)
{
    using Runtime = AppRun::Runtime;
    struct Row {
        const char* name;
        const char* unlockable; // the locks whose path holds this fail with ENOLCK
        Runtime second;         // the second launch's runtime folder
        const char* said;       // on the first copy's standard error
    };
    const Row rows[] = {
        {"the data folder's lock", "/data/Corvel/instance.lock", Runtime::session,
         "cannot be locked (No locks available)"},
        {"the data folder's lock, second in another runtime folder", "/data/Corvel/instance.lock",
         Runtime::another, "cannot be locked (No locks available)"},
        // Unguarded, the first copy still answers at its socket, which a
        // second launch tries before it runs.
        {"every lock", "instance.lock", Runtime::session,
         "no instance lock could be taken: this copy runs unguarded"},
        {"every lock, second in another runtime folder", "instance.lock", Runtime::another,
         "no instance lock could be taken: this copy runs unguarded"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        corvel::test::TempDir dir;
        AppRun app(dir);
        const std::map<QString, QString> noLocks{{QStringLiteral("LD_PRELOAD"), QStringLiteral(CORVEL_NOLOCK_PATH)},
                                                 {QStringLiteral("CORVEL_TEST_NOLOCK"), QLatin1String(row.unlockable)}};
        auto first = app.start({}, Runtime::session, noLocks);
        QByteArray said;
        ASSERT_TRUE(waitForOutput(*first, said, "CORVEL "))
            << said.toStdString() << first->readAllStandardError().toStdString();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return std::filesystem::exists(dir / "run" / "Corvel" / "instance.sock") &&
                       std::filesystem::exists(dir / "run" / "Corvel" / "corvel.sock");
            },
            patienceMs))
            << "its activation and hook sockets";
        const auto notice = corvel::RunningCopy::read(dir / "data" / "Corvel" / "instance.lock");
        ASSERT_TRUE(notice) << "the notice is written with no lock to guard it";
        EXPECT_EQ(notice->activation, (dir / "run" / "Corvel" / "instance.sock").string());

        auto second = app.start({}, row.second, noLocks);
        ASSERT_TRUE(second->waitForFinished(patienceMs));
        EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
        EXPECT_TRUE(waitForOutput(*first, said, "ACTIVATE")) << said.toStdString();
        EXPECT_EQ(first->state(), QProcess::Running);
        stop(*first);
        const QString errors = QString::fromUtf8(first->readAllStandardError());
        EXPECT_TRUE(errors.contains(QLatin1String(row.said))) << errors.toStdString();
        EXPECT_FALSE(errors.contains(QStringLiteral("already running"))) << errors.toStdString();
        EXPECT_EQ(corvel::RunningCopy::read(dir / "data" / "Corvel" / "instance.lock"), std::nullopt)
            << "withdrawn at the quit";
    }
}

// The data folder shared over the network with another machine whose copy
// holds its lock: that copy cannot be brought to the front from here, and
// the launch says where it runs, at once.
TEST(SingleInstance, ACopyOnAnotherMachineIsNamed)
{
    corvel::test::TempDir dir;
    AppRun app(dir);
    std::filesystem::create_directories(dir / "data" / "Corvel");
    const auto file = dir / "data" / "Corvel" / "instance.lock";
    const corvel::UniqueFD lock(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(lock);
    ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);
    const std::string notice = "/run/user/1000/Corvel/instance.sock\nhooks=/run/user/1000/Corvel/corvel.sock\n"
                               "host=another-machine.example\n";
    ASSERT_EQ(::pwrite(lock.get(), notice.data(), notice.size(), 0), ssize_t(notice.size()));

    const auto started = std::chrono::steady_clock::now();
    auto second = app.start();
    ASSERT_TRUE(second->waitForFinished(patienceMs));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms) << "not the patience of a copy starting";
    EXPECT_EQ(second->exitCode(), 1);
    const QString said = QString::fromUtf8(second->readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("Quelby is already running on another-machine.example, which shares "
                                             "this data folder")))
        << said.toStdString();
}

TEST(SingleInstance, StaleLockFileDoesNotBlock)
{
    corvel::test::TempDir dir;
    AppRun app(dir);
    std::filesystem::create_directories(dir / "run" / "Corvel");
    {
        std::ofstream(dir / "run" / "Corvel" / "instance.lock") << "";
    }
    auto run = app.start();
    EXPECT_TRUE(app.waitUntilLocked());
    EXPECT_FALSE(run->waitForFinished(300));
    stop(*run);
}

namespace {

// Every name the runtime folder "Corvel" in `runtime` could use taken: a link
// in its place, and files in every aside and removal name, so it cannot be made.
void blockRuntimeFolder(const std::filesystem::path& runtime)
{
    const auto folder = runtime / "Corvel";
    std::filesystem::create_directories(runtime / "elsewhere");
    for (int n = 1; n <= corvel::PrivateFiles::asideNames; ++n)
        std::ofstream(folder.string() + (n == 1 ? std::string(".old") : ".old-" + std::to_string(n))) << "aside";
    for (int n = 1; n <= corvel::PrivateFiles::removalNames; ++n)
        std::ofstream(folder.string() + ".removing-" + std::to_string(n)) << "in the way";
    std::filesystem::create_directory_symlink(runtime / "elsewhere", folder);
}

// Whether a launch without XDG_RUNTIME_DIR would use this user's real
// /run/user folder (and meet a copy of the app the user runs there).
bool usersOwnRuntimeFolder()
{
    return corvel::CorvelPaths::sessionRuntimeFolder(nullptr, "/run/user", ::geteuid()).has_value();
}

} // namespace

// Regression: a launch from a shell without XDG_RUNTIME_DIR (su, sudo -u, cron,
// env -i) took another lock and probed another socket than the session's
// copy, and both ran on the same data files; so did two launches whose
// runtime folder could not be made.
TEST(SingleInstance, ASecondLaunchFindsTheFirstWhateverItsEnvironmentSays)
{
    using Runtime = AppRun::Runtime;
    struct Row {
        const char* name;
        Runtime first;
        Runtime second;
        bool blocked; // the session's runtime folder cannot be made
    };
    const Row rows[] = {
        {"first in the session, second without a runtime folder", Runtime::session, Runtime::none, false},
        {"first without a runtime folder, second in the session", Runtime::none, Runtime::session, false},
        {"first in the session, second in another runtime folder", Runtime::session, Runtime::another, false},
        {"the runtime folder cannot be made", Runtime::session, Runtime::session, true},
        {"the runtime folder cannot be made, second without one", Runtime::session, Runtime::none, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.first == Runtime::none && usersOwnRuntimeFolder()) {
            std::cout << "[  SKIPPED ] " << row.name
                      << ": a launch without XDG_RUNTIME_DIR would use this user's own /run/user folder\n";
            continue;
        }
        corvel::test::TempDir dir;
        AppRun app(dir);
        if (row.blocked)
            blockRuntimeFolder(dir / "run");
        auto first = app.start({}, row.first);
        QByteArray said;
        ASSERT_TRUE(waitForOutput(*first, said, "CORVEL "))
            << said.toStdString() << first->readAllStandardError().toStdString();
        EXPECT_TRUE(app.waitUntilLocked(dir / "data" / "Corvel" / "instance.lock"));

        auto second = app.start({}, row.second);
        ASSERT_TRUE(second->waitForFinished(patienceMs));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
        EXPECT_TRUE(waitForOutput(*first, said, "ACTIVATE")) << said.toStdString();
        EXPECT_EQ(first->state(), QProcess::Running);
        if (row.blocked) {
            EXPECT_TRUE(std::filesystem::is_symlink(dir / "run" / "Corvel")) << "nothing was moved aside";
        }
        stop(*first);
    }
}

// Two launches at the same instant, one in the session and one without a
// runtime folder, take the same lock first: one runs, the other raises it.
TEST(SingleInstance, LaunchesAtOnceFromTwoEnvironmentsRunOnce)
{
    if (usersOwnRuntimeFolder())
        GTEST_SKIP() << "a launch without XDG_RUNTIME_DIR would use this user's own /run/user folder";
    using Runtime = AppRun::Runtime;
    for (const bool sessionFirst : {true, false}) {
        SCOPED_TRACE(sessionFirst ? "the session's launch started first" : "the other started first");
        corvel::test::TempDir dir;
        AppRun app(dir);
        std::unique_ptr<QProcess> launches[2];
        launches[0] = app.start({}, sessionFirst ? Runtime::session : Runtime::none);
        launches[1] = app.start({}, sessionFirst ? Runtime::none : Runtime::session);

        const auto deadline = std::chrono::steady_clock::now() + patience;
        int ended = -1;
        while (ended < 0 && std::chrono::steady_clock::now() < deadline) {
            for (int i = 0; i < 2 && ended < 0; ++i)
                if (launches[i]->waitForFinished(25))
                    ended = i;
        }
        ASSERT_GE(ended, 0) << "both still run";
        QProcess& loser = *launches[ended];
        QProcess& winner = *launches[1 - ended];
        EXPECT_EQ(loser.exitStatus(), QProcess::NormalExit);
        const std::string why = loser.readAllStandardError().toStdString();
        // It asks the other for up to three seconds: on a machine slow enough
        // that the other is not listening by then, it says so.
        EXPECT_TRUE(loser.exitCode() == 0 ||
                    (loser.exitCode() == 1 && why.find("Quelby is already running") != std::string::npos))
            << loser.exitCode() << ": " << why;
        QByteArray said;
        EXPECT_TRUE(waitForOutput(winner, said, "CORVEL ")) << said.toStdString();
        EXPECT_FALSE(winner.waitForFinished(300)) << "the other one runs";
        stop(winner);
    }
}

// An agent whose hook runs without XDG_RUNTIME_DIR (started from su, env -i,
// cron or ssh without a session) reaches the copy that runs in the session.
TEST(SingleInstance, AHookWithoutARuntimeFolderFindsTheSessionsCopy)
{
    if (usersOwnRuntimeFolder())
        GTEST_SKIP() << "a hook without XDG_RUNTIME_DIR would use this user's own /run/user folder";
    corvel::test::TempDir dir;
    AppRun app(dir);
    auto first = app.start();
    QByteArray said;
    ASSERT_TRUE(waitForOutput(*first, said, "CORVEL "))
        << said.toStdString() << first->readAllStandardError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(dir / "run" / "Corvel" / "corvel.sock"); },
                                patienceMs));

    const auto hook = corvel::test::runProcess(
        CORVEL_HOOK_PATH, {"claude"},
        {{"XDG_RUNTIME_DIR", std::nullopt}, {"CORVEL_SOCKET", std::nullopt},
         {"XDG_DATA_HOME", (dir / "data").string()}},
        R"({"hook_event_name":"Notification","session_id":"away","cwd":"/home/me/shop",)"
        R"("notification_type":"permission_prompt","message":"Claude needs your permission to use Bash"})");
    EXPECT_EQ(hook.exitStatus, 0);
    EXPECT_TRUE(waitForOutput(*first, said, "ALERT agentInput | Claude Code needs you")) << said.toStdString();
    stop(*first);
}

TEST(MaintenanceOptions, CheckPermissionsPrintsOneLineAndExits)
{
    corvel::test::TempDir dir;
    AppRun app(dir);
    auto run = app.start({QStringLiteral("--allow-second"), QStringLiteral("--check-permissions")});
    ASSERT_TRUE(run->waitForFinished(patienceMs));
    EXPECT_EQ(run->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run->exitCode(), 0);
    const QStringList lines = QString::fromUtf8(run->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << "the panel is never made, so nothing else is printed";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^PERM screen=(true|false) accessibility=(true|false) mic=[023] "
                                                  "speech=[013]$"))
                    .match(lines.front())
                    .hasMatch())
        << lines.front().toStdString();
}

TEST(ConnectClaude, InstallsTheHooksAndReportsOneLine)
{
    corvel::test::TempDir dir;
    const auto settings = dir / "home" / ".claude" / "settings.json";
    const auto run = [&] {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), QString::fromStdString((dir / "home").string()));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((dir / "data").string()));
        env.remove(QStringLiteral("CORVEL_CLAUDE_SETTINGS"));
        env.insert(QStringLiteral("PATH"), QString::fromStdString((dir / "bin").string()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(CORVEL_APP_PATH), {QStringLiteral("--connect-claude")});
        EXPECT_TRUE(p.waitForFinished(patienceMs));
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()));
    };
    const auto read = [&] {
        std::ifstream in(settings);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    // Where Claude Code is not installed nothing is made, and the line says so.
    std::filesystem::create_directories(dir / "bin");
    const auto [missingCode, missingOut] = run();
    EXPECT_EQ(missingOut, QStringLiteral("CONNECT failed(\"") + AgentsState::claudeMissing + QStringLiteral("\")\n"));
    EXPECT_EQ(missingCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "home" / ".claude"));

    // Claude Code made its folder when it first ran.
    std::filesystem::create_directories(settings.parent_path());
    const auto [code, out] = run();
    EXPECT_EQ(out, QStringLiteral("CONNECT connected\n")) << "one line, and no panel";
    EXPECT_EQ(code, 0);
    // The helper next to the app, started with its source word.
    const std::string helper = std::filesystem::canonical(std::filesystem::path(CORVEL_APP_PATH).parent_path() /
                                                          ".." / "libexec" / "quelby" / "corvel-hook")
                                   .string();
    EXPECT_NE(read().find("\"command\": \"" + helper + "\""), std::string::npos) << read();

    // A settings file that is not JSON stays as it is, and the run says why.
    { std::ofstream(settings) << "{ \"theme\": "; }
    const auto [failedCode, failedOut] = run();
    EXPECT_EQ(failedOut, QStringLiteral("CONNECT failed(\"settings.json is not valid JSON, so it was left untouched.\")\n"));
    EXPECT_EQ(failedCode, 1);
    EXPECT_EQ(read(), "{ \"theme\": ");

    // A valid file that could not be written back as it is says so, not that it is invalid.
    const std::string repeated = R"({"theme": "dark", "theme": "light"})";
    std::ofstream(settings) << repeated;
    const auto [repeatedCode, repeatedOut] = run();
    EXPECT_EQ(repeatedOut,
              QStringLiteral("CONNECT failed(\"settings.json repeats a key within one object, and "
                             "rewriting it would keep only one of the values, so it was left "
                             "untouched.\")\n"));
    EXPECT_EQ(repeatedCode, 1);
    EXPECT_EQ(read(), repeated);
}

// ---- What is settled before anything starts: --help, --version, a display ----

TEST(StartupGate, OnlyHelpAndVersionAreAnsweredAndEveryOtherArgumentIsLeftAlone)
{
    const StartupGate::Program program{
        QStringLiteral("quelby"),
        QStringLiteral("1.2.3"),
        QStringLiteral("A panel."),
        {QCommandLineOption(QStringLiteral("day-offset"), QStringLiteral("Shifts the day."),
                            QStringLiteral("N")),
         QCommandLineOption(QStringLiteral("say"), QStringLiteral("Says it."), QStringLiteral("request"))}};
    enum class Asked { nothing, help, version };
    struct Row {
        const char* name;
        QStringList arguments;
        Asked asked;
    };
    const Row rows[] = {
        {"no question", {QStringLiteral("quelby")}, Asked::nothing},
        {"help", {QStringLiteral("quelby"), QStringLiteral("--help")}, Asked::help},
        {"-h", {QStringLiteral("quelby"), QStringLiteral("-h")}, Asked::help},
        {"version", {QStringLiteral("quelby"), QStringLiteral("--version")}, Asked::version},
        {"-v", {QStringLiteral("quelby"), QStringLiteral("-v")}, Asked::version},
        {"help wins over version",
         {QStringLiteral("quelby"), QStringLiteral("--version"), QStringLiteral("--help")},
         Asked::help},
        // An autostart entry's marks, the app's own options and Qt's are no error.
        {"among unknown options",
         {QStringLiteral("quelby"), QStringLiteral("--login-launch"), QStringLiteral("--bogus=1"),
          QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--help")},
         Asked::help},
        {"unknown options alone",
         {QStringLiteral("quelby"), QStringLiteral("--login-launch"), QStringLiteral("-x")},
         Asked::nothing},
        // Qt's one-dash words are not bundles of letters that hold an h or a v.
        {"Qt's own options",
         {QStringLiteral("quelby"), QStringLiteral("-platformtheme"), QStringLiteral("gtk3"),
          QStringLiteral("-reverse")},
         Asked::nothing},
        // The app's values follow "=": a flag before a question does not take it as its value.
        {"after a bare valued option",
         {QStringLiteral("quelby"), QStringLiteral("--say"), QStringLiteral("--help")},
         Asked::help},
        {"inside a value", {QStringLiteral("quelby"), QStringLiteral("--say=--help")}, Asked::nothing},
        {"after --",
         {QStringLiteral("quelby"), QStringLiteral("--"), QStringLiteral("--version")},
         Asked::nothing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QString> text = StartupGate::answer(row.arguments, program);
        switch (row.asked) {
        case Asked::nothing:
            EXPECT_EQ(text, std::nullopt) << text.value_or(QString()).toStdString();
            break;
        case Asked::version:
            EXPECT_EQ(text, QStringLiteral("quelby 1.2.3\n"));
            break;
        case Asked::help:
            ASSERT_TRUE(text);
            EXPECT_TRUE(text->startsWith(QStringLiteral("Usage: quelby [options]\nA panel.\n")))
                << text->toStdString();
            EXPECT_TRUE(
                text->contains(QRegularExpression(QStringLiteral("\n  -v, --version +Prints the version"))))
                << text->toStdString();
            EXPECT_TRUE(text->contains(
                QRegularExpression(QStringLiteral("\n  --day-offset <N> +Shifts the day\\.\n"))))
                << text->toStdString();
            break;
        }
    }
}

TEST(StartupGate, OnlyAPlatformThatNeedsADisplayStopsWithoutOne)
{
    using Env = std::map<std::string, std::string>;
    struct Row {
        const char* name;
        std::vector<std::string> arguments; // after the program
        Env environment;
        bool missing;
    };
    const Row rows[] = {
        {"nothing set: Qt's default, xcb", {}, {}, true},
        {"an empty DISPLAY", {}, {{"DISPLAY", ""}}, true},
        {"an X display", {}, {{"DISPLAY", ":0"}}, false},
        {"a Wayland display", {}, {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {"an empty platform is the default", {}, {{"QT_QPA_PLATFORM", ""}}, true},
        {"offscreen, as the tests run", {}, {{"QT_QPA_PLATFORM", "offscreen"}}, false},
        {"minimal", {}, {{"QT_QPA_PLATFORM", "minimal"}}, false},
        {"eglfs draws on the console", {}, {{"QT_QPA_PLATFORM", "eglfs"}}, false},
        {"xcb asked for", {}, {{"QT_QPA_PLATFORM", "xcb"}}, true},
        {"xcb with its options", {}, {{"QT_QPA_PLATFORM", "xcb:nograb"}}, true},
        {"wayland-egl asked for", {}, {{"QT_QPA_PLATFORM", "wayland-egl"}}, true},
        {"a list that ends in offscreen", {}, {{"QT_QPA_PLATFORM", "wayland;offscreen"}}, false},
        {"a list of displays only", {}, {{"QT_QPA_PLATFORM", "wayland;xcb"}}, true},
        {"-platform wins over the environment",
         {"-platform", "xcb"},
         {{"QT_QPA_PLATFORM", "offscreen"}},
         true},
        {"--platform too", {"--platform", "offscreen"}, {{"QT_QPA_PLATFORM", "xcb"}}, false},
        {"-platform without its value is no choice",
         {"-platform"},
         {{"QT_QPA_PLATFORM", "offscreen"}},
         false},
        {"a platform option's text among the app's",
         {"--trigger=-platform", "xcb"},
         {{"QT_QPA_PLATFORM", "offscreen"}},
         false},
        {"-display names an X display", {"-display", ":1"}, {}, false},
        {"xcb with an X display", {}, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":0"}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments{"quelby"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const Env& env = row.environment;
        const auto lookup = [&env](const char* variable) -> std::optional<std::string> {
            const auto found = env.find(variable);
            return found == env.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        EXPECT_EQ(StartupGate::displayMissing(arguments, lookup), row.missing);
    }
}

namespace {

// A program of the build run to its end with no display, no platform named
// and its home and XDG folders empty under `dir`.
struct GateRun {
    int status = -1; // -1: killed or crashed
    QString out;
    QString err;
};

const char* const homeFolders[] = {"home", "data", "config", "cache", "state", "run"};

GateRun runWithoutDisplay(const corvel::test::TempDir& dir, const QString& program,
                          const QStringList& arguments, const QList<QPair<QString, QString>>& extra = {})
{
    for (const char* folder : homeFolders) {
        std::filesystem::create_directories(dir / folder);
        ::chmod((dir / folder).c_str(), 0700);
    }
    auto env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(QString::fromLatin1(name));
    const auto place = [&](const char* variable, const char* folder) {
        env.insert(QString::fromLatin1(variable), QString::fromStdString((dir / folder).string()));
    };
    place("HOME", "home");
    place("XDG_DATA_HOME", "data");
    place("XDG_CONFIG_HOME", "config");
    place("XDG_CACHE_HOME", "cache");
    place("XDG_STATE_HOME", "state");
    place("XDG_RUNTIME_DIR", "run");
    for (const auto& [name, value] : extra)
        env.insert(name, value);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    GateRun run;
    if (!p.waitForFinished(patienceMs)) {
        p.kill();
        p.waitForFinished(5000);
        return run;
    }
    run.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

// What appeared in the home and XDG folders.
std::vector<std::string> madeIn(const corvel::test::TempDir& dir)
{
    std::vector<std::string> made;
    for (const char* folder : homeFolders)
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / folder))
            made.push_back(entry.path().lexically_relative(dir.path()).string());
    return made;
}

std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

const QString appProgram = QStringLiteral(CORVEL_APP_PATH);
const QString galleryProgram = QStringLiteral(CORVEL_GALLERY_PATH);

} // namespace

TEST(StartupGate, HelpAndVersionNeedNoDisplayAndTouchNoFile)
{
    // The options README.md names, each on a line of its own.
    const char* const documented[] = {
        "allow-second",
        "launch-trace",
        "day-offset",
        "check-permissions",
        "trigger",
        "connect-claude",
        "pin",
        "demo",
        "render",
        "state",
        "page",
        "peek",
        "compact",
        "activity",
        "secondary",
        "alert",
        "notch",
        "customize-section",
        "customize-drag",
        "customize-gap",
        "customize-hover",
        "app",
        "browser-mode",
        "quiet",
        "voice",
        "say",
        "onboarding-step",
        "shield-demo",
        "help",
        "version",
    };
    corvel::test::TempDir helpDir;
    const GateRun help = runWithoutDisplay(helpDir, appProgram, {QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: quelby [options]\n"))) << help.out.toStdString();
    const QStringList lines = help.out.split(QLatin1Char('\n'));
    for (const char* option : documented) {
        SCOPED_TRACE(option);
        const QRegularExpression line(QStringLiteral("^  (-\\w, )?--") + QString::fromLatin1(option) +
                                      QStringLiteral("( <[^>]+>)? +\\S"));
        EXPECT_EQ(lines.filter(line).size(), 1) << help.out.toStdString();
    }
    EXPECT_EQ(madeIn(helpDir), std::vector<std::string>()) << joined(madeIn(helpDir));

    corvel::test::TempDir versionDir;
    const GateRun version = runWithoutDisplay(versionDir, appProgram, {QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0) << version.err.toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^quelby \\d+\\.\\d+(\\.\\d+)*\\n$")).match(version.out).hasMatch())
        << version.out.toStdString();
    EXPECT_EQ(madeIn(versionDir), std::vector<std::string>()) << joined(madeIn(versionDir));

    // The gallery answers the same way, with its own options.
    const std::pair<const char*, const char*> galleryAnswers[] = {
        {"--help",
         "^Usage: quelby-gallery \\[options\\]\\n(.*\\n)*  --render <component> +Render one component\\.\\n"},
        {"--version", "^quelby-gallery \\d+\\.\\d+(\\.\\d+)*\\n$"},
    };
    for (const auto& [question, answer] : galleryAnswers) {
        SCOPED_TRACE(question);
        corvel::test::TempDir dir;
        const GateRun run = runWithoutDisplay(dir, galleryProgram, {QString::fromLatin1(question)});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(QRegularExpression(QString::fromLatin1(answer)).match(run.out).hasMatch())
            << run.out.toStdString();
        EXPECT_EQ(madeIn(dir), std::vector<std::string>()) << joined(madeIn(dir));
    }
}

TEST(StartupGate, WithoutADisplayOnlyAPlatformThatNeedsOneEndsTheRun)
{
    struct Row {
        const char* name;
        QString program;
        QStringList arguments;
        QList<QPair<QString, QString>> environment;
        bool runs; // else: status 1 with the one line
        const char* picture;
    };
    const auto offscreen =
        QList<QPair<QString, QString>>{{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}};
    const QStringList panel{QStringLiteral("--allow-second"), QStringLiteral("--pin"),
                            QStringLiteral("--demo")};
    const Row rows[] = {
        {"the app, no platform named", appProgram, {}, {}, false, nullptr},
        {"the app, xcb asked for",
         appProgram,
         {},
         {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}},
         false,
         nullptr},
        {"the app, -platform xcb over offscreen",
         appProgram,
         {QStringLiteral("-platform"), QStringLiteral("xcb")},
         offscreen,
         false,
         nullptr},
        {"the gallery, no platform named", galleryProgram, {}, {}, false, nullptr},
        // An option it does not know (an autostart entry may carry one) is no reason to stop.
        {"the app drawn offscreen", appProgram, panel + QStringList{QStringLiteral("--no-such-option")},
         offscreen, true, "panel.png"},
        {"the app drawn with -platform offscreen",
         appProgram,
         panel + QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")},
         {},
         true,
         "panel.png"},
        {"the gallery drawn offscreen",
         galleryProgram,
         {QStringLiteral("--render=HubChip")},
         offscreen,
         true,
         "chip.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        corvel::test::TempDir dir;
        QStringList arguments = row.arguments;
        const std::filesystem::path picture = dir / (row.picture ? row.picture : "none.png");
        if (row.picture)
            arguments.append(
                (row.program == appProgram ? QStringLiteral("--render=") : QStringLiteral("--out=")) +
                QString::fromStdString(picture.string()));
        const GateRun run = runWithoutDisplay(dir, row.program, arguments, row.environment);
        if (row.runs) {
            EXPECT_EQ(run.status, 0) << run.err.toStdString();
            EXPECT_TRUE(std::filesystem::is_regular_file(picture)) << "the picture is drawn";
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err.toStdString(), std::string(StartupGate::noDisplayLine) + "\n");
            EXPECT_EQ(run.out, QString());
            EXPECT_EQ(madeIn(dir), std::vector<std::string>())
                << "ended before any file: " << joined(madeIn(dir));
        }
    }
}
