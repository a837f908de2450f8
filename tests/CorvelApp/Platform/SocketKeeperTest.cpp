// A server's socket kept at its path: removed, its folder removed, renamed or
// replaced, or replaced by a file while the app runs, it is listened on again
// within moments; a file found there before the server ever listened is left
// alone until it goes; failures are tried again after pauses that double; a
// flood of trouble is said once, then counted.
#include "Platform/SocketKeeper.h"
#include "Platform/TroubleLog.h"

#include "TempDir.h"

#include <CorvelCore/UnixSocket.h>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A hook server kept by a keeper, and a way to tell whether it answers.
struct Kept {
    corvel::test::TempDir dir;
    std::filesystem::path path = dir / "run" / "Corvel" / "corvel.sock";
    corvel::ThreadedUnixSocketServer server{path.string(), [](std::string) {}};
    SocketKeeper keeper{path,
                        SocketKeeper::Server{[this] { return server.holdsPath(); },
                                             [this]() -> std::optional<int> {
                                                 if (const auto error = server.listenAgain())
                                                     return error->code;
                                                 return std::nullopt;
                                             },
                                             [](int code) { return QStringLiteral("errno %1").arg(code); }},
                        10ms};

    bool answers() const { return corvel::UnixSocketClient::send("ping\n", path.string(), 0.4); }
    bool answersWithin(std::chrono::milliseconds limit)
    {
        return QTest::qWaitFor([&] { return answers(); }, int(limit.count()));
    }
};

std::string contents(const std::filesystem::path& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace

TEST(SocketKeeper, ListensAgainWhenTheSocketOrItsFolderGoes)
{
    Kept k;
    ASSERT_EQ(k.keeper.start(), std::nullopt);
    ASSERT_TRUE(k.answers());
    QSignalSpy again(&k.keeper, &SocketKeeper::listening);

    std::filesystem::remove(k.path);
    EXPECT_TRUE(k.answersWithin(2s)) << "the socket removed";
    EXPECT_EQ(again.count(), 1);

    std::filesystem::remove_all(k.path.parent_path());
    EXPECT_TRUE(k.answersWithin(2s)) << "its folder removed";
    EXPECT_TRUE(k.server.holdsPath());

    // Watched again after that: a second removal is noticed too.
    std::filesystem::remove(k.path);
    EXPECT_TRUE(k.answersWithin(2s)) << "removed once more";
    EXPECT_EQ(again.count(), 3);
}

TEST(SocketKeeper, ListensAgainWhenItsFolderIsRenamedOrReplaced)
{
    // A watch goes along with a folder renamed away and says nothing: only
    // the folder above sees it go.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& folder)> change;
    };
    const auto movedAway = [](const std::filesystem::path& folder) {
        std::filesystem::path moved = folder;
        moved += ".moved";
        std::filesystem::rename(folder, moved);
    };
    const Case cases[] = {
        {"renamed away", movedAway},
        {"replaced by another folder",
         [&](const std::filesystem::path& folder) {
             const std::filesystem::path other = folder.parent_path() / "other";
             std::filesystem::create_directory(other);
             movedAway(folder);
             std::filesystem::rename(other, folder);
         }},
        {"renamed away and made again by hand",
         [&](const std::filesystem::path& folder) {
             movedAway(folder);
             std::error_code madeFirst; // the keeper may be quicker
             std::filesystem::create_directory(folder, madeFirst);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kept k;
        ASSERT_EQ(k.keeper.start(), std::nullopt);
        ASSERT_TRUE(k.answers());
        c.change(k.path.parent_path());
        EXPECT_TRUE(k.answersWithin(2s)) << "listening again in the folder now at the path";
        // The folder now at the path is the one watched.
        std::filesystem::remove(k.path);
        EXPECT_TRUE(k.answersWithin(2s)) << "a removal from the new folder is seen too";
    }
}

// The sockets' own folder (under $XDG_RUNTIME_DIR) replaced while the app
// runs: by a link to a folder of the user's, a dangling link, a file, or a
// folder of the user's that others may read. No link is followed and nothing
// of the user's changes: what stands there is moved aside, and the socket
// serves again from a real private folder.
TEST(SocketKeeper, WhatReplacesTheSocketsFolderIsNeverFollowed)
{
    enum class Kind { linkToFolder, linkToAFileNamedAsTheSocket, danglingLink, file, openFolder, everyAsideNameTaken };
    struct Case {
        const char* name;
        Kind kind;
    };
    const Case cases[] = {
        {"a link to a folder of the user's", Kind::linkToFolder},
        // Regression: the file that took the socket's place was renamed by its
        // path, through the link: the user's own file went to "corvel.sock.old".
        {"a link to a folder of the user's holding a file named as the socket", Kind::linkToAFileNamedAsTheSocket},
        {"a dangling link", Kind::danglingLink},
        {"a file", Kind::file},
        {"a folder of the user's, mode 0755", Kind::openFolder},
        // Regression: with the hundred aside names used up, no folder and no
        // socket was ever made again.
        {"a link, with every aside name taken by earlier ones", Kind::everyAsideNameTaken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kept k;
        const corvel::test::ScopedEnv runtime("XDG_RUNTIME_DIR", (k.dir / "run").string());
        std::filesystem::create_directories(k.dir / "run"); // the session's, which the app never makes
        const std::filesystem::path folder = k.path.parent_path();
        const std::filesystem::path users = k.dir / "mine";
        std::filesystem::create_directories(users);
        std::ofstream(users / "notes.txt") << "the user's";
        const bool namedAsTheSocket = c.kind == Kind::linkToAFileNamedAsTheSocket;
        if (namedAsTheSocket)
            std::ofstream(users / "corvel.sock") << "the user's too";
        std::filesystem::permissions(users, std::filesystem::perms(0755));
        ASSERT_EQ(k.keeper.start(), std::nullopt);
        ASSERT_TRUE(k.answers());

        std::filesystem::rename(folder, k.dir / "run" / "Corvel.renamed");
        switch (c.kind) {
        case Kind::linkToFolder:
        case Kind::linkToAFileNamedAsTheSocket:
            std::filesystem::create_directory_symlink(users, folder);
            break;
        case Kind::danglingLink:
            std::filesystem::create_symlink("gone", folder);
            break;
        case Kind::file:
            std::ofstream(folder) << "a file";
            break;
        case Kind::openFolder:
            std::filesystem::create_directory(folder);
            std::filesystem::permissions(folder, std::filesystem::perms(0755));
            break;
        case Kind::everyAsideNameTaken:
            for (int n = 1; n <= 100; ++n)
                std::filesystem::create_directory_symlink(
                    users, folder.string() + (n == 1 ? std::string(".old") : ".old-" + std::to_string(n)));
            std::filesystem::create_directory_symlink(users, folder);
            break;
        }
        EXPECT_TRUE(k.answersWithin(2s)) << "serving again";
        EXPECT_TRUE(k.server.holdsPath());
        EXPECT_EQ(std::filesystem::symlink_status(folder).type(), std::filesystem::file_type::directory);
        EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms(0700));
        EXPECT_EQ(std::filesystem::status(users).permissions(), std::filesystem::perms(0755));
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(users), std::filesystem::directory_iterator()),
            namedAsTheSocket ? 2 : 1)
            << "the user's folder holds only its files";
        if (namedAsTheSocket) {
            EXPECT_EQ(contents(users / "corvel.sock"), "the user's too");
        }
        const bool movedAside = c.kind != Kind::openFolder;
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(folder.string() + ".old")),
                  movedAside);
    }
}

namespace {

// stat(2) as in a chroot or a small container: nothing under /proc.
int statWithoutProc(const char* path, struct stat* status)
{
    if (std::string_view(path).starts_with("/proc/")) {
        errno = ENOENT;
        return -1;
    }
    return ::stat(path, status);
}

} // namespace

// Regression: without /proc the socket was never made, and the keeper said
// its file was taken away as soon as it was made, over and over. It serves,
// and serves again from a real folder once a link has taken the folder's place.
TEST(SocketKeeper, WithoutProcTheSocketIsKeptInARealFolder)
{
    const corvel::UnixSocket::ScopedSystemCalls noProc({statWithoutProc, ::bind});
    Kept k;
    const corvel::test::ScopedEnv runtime("XDG_RUNTIME_DIR", (k.dir / "run").string());
    std::filesystem::create_directories(k.dir / "run");
    const std::filesystem::path folder = k.path.parent_path();
    const std::filesystem::path users = k.dir / "mine";
    std::filesystem::create_directories(users);
    std::ofstream(users / "notes.txt") << "the user's";
    ASSERT_EQ(k.keeper.start(), std::nullopt);
    ASSERT_TRUE(k.answers());

    std::filesystem::rename(folder, k.dir / "run" / "Corvel.renamed");
    std::filesystem::create_directory_symlink(users, folder);
    EXPECT_TRUE(k.answersWithin(2s)) << "serving again";
    EXPECT_TRUE(k.server.holdsPath());
    EXPECT_EQ(std::filesystem::symlink_status(folder).type(), std::filesystem::file_type::directory);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(users), std::filesystem::directory_iterator()), 1)
        << "the user's folder holds only its file";

    std::filesystem::remove(k.path);
    EXPECT_TRUE(k.answersWithin(2s)) << "the socket removed";
}

TEST(SocketKeeper, AFileThatTookThePlaceIsMovedAsideAndOneFoundFirstIsLeftAlone)
{
    {
        Kept k;
        ASSERT_EQ(k.keeper.start(), std::nullopt);
        std::filesystem::remove(k.path);
        std::ofstream(k.path) << "put over the socket";
        EXPECT_TRUE(k.answersWithin(2s)) << "listening again, the file out of the way";
        std::filesystem::path aside = k.path;
        aside += ".old";
        EXPECT_EQ(contents(aside), "put over the socket") << "moved aside, not lost";
    }
    {
        // Someone's file was there first: the keeper waits for it to go.
        Kept k;
        std::filesystem::create_directories(k.path.parent_path());
        std::filesystem::permissions(k.path.parent_path(), std::filesystem::perms::owner_all);
        std::ofstream(k.path) << "someone's";
        EXPECT_EQ(k.keeper.start(), std::optional<int>(EADDRINUSE));
        QTest::qWait(300); // several tries at 10, 20, 40 ... ms
        EXPECT_EQ(contents(k.path), "someone's");
        EXPECT_FALSE(k.answers());
        std::filesystem::remove(k.path);
        EXPECT_TRUE(k.answersWithin(2s)) << "listening once the file has gone";
        EXPECT_FALSE(std::filesystem::exists(k.path.string() + ".old"));
    }
}

TEST(SocketKeeper, TriesAgainAfterPausesThatDoubleUpToAMinute)
{
    int tries = 0;
    bool free = false;
    corvel::test::TempDir dir;
    SocketKeeper keeper(dir / "none.sock",
                        SocketKeeper::Server{[&] { return free && tries > 0; },
                                             [&]() -> std::optional<int> {
                                                 ++tries;
                                                 return free ? std::nullopt : std::optional<int>(EADDRINUSE);
                                             },
                                             {}},
                        10ms);
    EXPECT_EQ(keeper.start(), std::optional<int>(EADDRINUSE));
    std::vector<long> pauses{long(keeper.pause().count())};
    for (int expected = 2; expected <= 5; ++expected) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return tries == expected; }, 5000));
        pauses.push_back(long(keeper.pause().count()));
    }
    EXPECT_EQ(pauses, (std::vector<long>{20, 40, 80, 160, 320}));
    free = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !keeper.retrying(); }, 5000));
    EXPECT_EQ(keeper.pause(), 10ms) << "back to the first pause once it listens";

    // A long streak stops doubling at a minute.
    SocketKeeper slow(dir / "slow.sock", SocketKeeper::Server{[] { return false; }, [] { return std::optional<int>(EACCES); }, {}},
                      40s);
    slow.start();
    EXPECT_EQ(slow.pause(), 60s);
}

// Regression: while listening failed, every change in the folders brought a
// whole try at once. A program busy in the runtime folder kept the GUI thread
// trying (with every aside name taken by folders too deep to remove, each try
// walked them all, a second at a time). Changes now wait for the pause,
// unless one frees the path: that is tried at once.
TEST(SocketKeeper, WhileFailingChangesInTheFoldersWaitForThePauseUnlessThePathIsFreed)
{
    corvel::test::TempDir dir;
    const std::filesystem::path path = dir / "run" / "Corvel" / "corvel.sock";
    const std::filesystem::path folder = path.parent_path();
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    std::ofstream(path) << "someone's";
    corvel::ThreadedUnixSocketServer server{path.string(), [](std::string) {}};
    int tries = 0;
    SocketKeeper keeper{path,
                        SocketKeeper::Server{[&] { return server.holdsPath(); },
                                             [&]() -> std::optional<int> {
                                                 ++tries;
                                                 if (const auto error = server.listenAgain())
                                                     return error->code;
                                                 return std::nullopt;
                                             },
                                             {}},
                        10s};
    ASSERT_EQ(keeper.start(), std::optional<int>(EADDRINUSE));

    // A second of a program busy in both folders, the path still taken, and
    // a link put in the folder's place for a moment now and then.
    const auto end = std::chrono::steady_clock::now() + 1s;
    int changes = 0;
    while (std::chrono::steady_clock::now() < end) {
        std::ofstream(folder / "busy") << changes;
        std::filesystem::remove(folder / "busy");
        std::filesystem::create_directory(dir / "run" / "beside");
        std::filesystem::remove(dir / "run" / "beside");
        if (++changes % 20 == 0) {
            std::filesystem::rename(folder, dir / "run" / "Corvel.held");
            std::filesystem::create_directory_symlink(dir / "run" / "Corvel.held", folder);
            QTest::qWait(5);
            std::filesystem::remove(folder);
            std::filesystem::rename(dir / "run" / "Corvel.held", folder);
        }
        QTest::qWait(5);
    }
    EXPECT_EQ(tries, 1) << "tried again during " << changes << " changes, before the pause was over";
    EXPECT_TRUE(keeper.retrying());
    EXPECT_EQ(contents(path), "someone's");
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(folder)));

    // The path freed: tried at once, long before the pause is over.
    std::filesystem::remove(path);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.holdsPath(); }, 2000));
    EXPECT_EQ(tries, 2);
    EXPECT_FALSE(keeper.retrying());
}

namespace {

// The messages of one logging category while it lives.
class CapturedLog {
public:
    explicit CapturedLog(const char* category)
    {
        s_category = category;
        s_lines.clear();
        m_previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
                if (context.category && qstrcmp(context.category, s_category) == 0)
                    s_lines.push_back(text);
            });
    }
    ~CapturedLog() { qInstallMessageHandler(m_previous); }
    const std::vector<QString>& lines() const { return s_lines; }

private:
    static inline const char* s_category = nullptr;
    static inline std::vector<QString> s_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST(SocketKeeper, FilesAndLinksPutInThePlaceInALoopAreSaidOnce)
{
    Kept k;
    ASSERT_EQ(k.keeper.start(), std::nullopt);
    const CapturedLog log("quelby.sockets");
    std::filesystem::path aside = k.path;
    aside += ".old";
    for (int round = 0; round < 200; ++round) {
        std::filesystem::remove(k.path);
        if (round % 2 == 0)
            std::ofstream(k.path) << "round " << round;
        else
            std::filesystem::create_symlink("/nowhere", k.path);
        ASSERT_TRUE(k.answersWithin(2s)) << "round " << round;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(aside)) << "the last one was moved aside too";
    ASSERT_EQ(log.lines().size(), 1u) << "200 moves aside, and the log says so once";
    EXPECT_EQ(log.lines().front(),
              QString::fromStdString(k.path.string() + " took the place of the socket; it was moved to " +
                                     aside.string()));
}

TEST(TroubleLog, SaysEachKindOnceThenHowManyMoreWhenItsMinuteIsOver)
{
    std::vector<std::pair<QtMsgType, QString>> said;
    TroubleLog log([&](QtMsgType type, const QString& line) { said.emplace_back(type, line); }, 200ms);
    using Said = std::vector<std::pair<QtMsgType, QString>>;

    log.warn(QStringLiteral("moved"), QStringLiteral("moved 0"));
    for (int i = 1; i < 1000; ++i)
        log.warn(QStringLiteral("moved"), QStringLiteral("moved %1").arg(i));
    log.info(QStringLiteral("listening"), QStringLiteral("listening again"));
    log.warn(QStringLiteral("failed"), QStringLiteral("failed once"));
    EXPECT_EQ(said, (Said{{QtWarningMsg, QStringLiteral("moved 0")},
                          {QtInfoMsg, QStringLiteral("listening again")},
                          {QtWarningMsg, QStringLiteral("failed once")}}))
        << "each kind at once, its first time";

    ASSERT_TRUE(QTest::qWaitFor([&] { return said.size() > 3; }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(said,
              (Said{{QtWarningMsg, QStringLiteral("moved 0")},
                    {QtInfoMsg, QStringLiteral("listening again")},
                    {QtWarningMsg, QStringLiteral("failed once")},
                    {QtWarningMsg, QStringLiteral("999 more like this in the last minute: moved 999")}}))
        << "a kind said only once has nothing to add";

    // After its minute a kind is new again.
    log.warn(QStringLiteral("moved"), QStringLiteral("moved later"));
    ASSERT_EQ(said.size(), 5u);
    EXPECT_EQ(said.back(), std::make_pair(QtWarningMsg, QStringLiteral("moved later")));
}
