#include "App/LaunchTrace.h"
#include "App/SingleInstance.h"
#include "Modules/Agents/AgentsState.h"
#include "Patience.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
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
        m_lock = dir / "data" / "Corvel" / "instance.lock";
    }

    std::unique_ptr<QProcess> start(const QStringList& args = {}) const
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(m_env);
        p->start(QStringLiteral(CORVEL_APP_PATH), args);
        EXPECT_TRUE(p->waitForStarted(patienceMs));
        return p;
    }

    // True once some process holds the instance lock.
    bool waitUntilLocked() const
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        do {
            const int fd = ::open(m_lock.c_str(), O_RDWR | O_CLOEXEC);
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
    corvel::test::TempDir dir;
    AppRun app(dir);
    auto first = app.start();
    ASSERT_TRUE(app.waitUntilLocked());
    // The first copy opens its activation socket before it reports its geometry.
    QByteArray said;
    ASSERT_TRUE(waitForOutput(*first, said, "CORVEL ")) << said.toStdString();

    auto second = app.start();
    ASSERT_TRUE(second->waitForFinished(patienceMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);

    // The first copy was asked to come to the front and is still running.
    EXPECT_TRUE(waitForOutput(*first, said, "ACTIVATE")) << said.toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);

    // A skip flag lets another copy run beside it.
    auto beside = app.start({QStringLiteral("--allow-second")});
    EXPECT_FALSE(beside->waitForFinished(700));
    stop(*beside);
    stop(*first);
}

TEST(SingleInstance, StaleLockFileDoesNotBlock)
{
    corvel::test::TempDir dir;
    AppRun app(dir);
    std::filesystem::create_directories(dir / "data" / "Corvel");
    { std::ofstream(dir / "data" / "Corvel" / "instance.lock") << ""; }
    auto run = app.start();
    EXPECT_TRUE(app.waitUntilLocked());
    EXPECT_FALSE(run->waitForFinished(300));
    stop(*run);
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
