// A server's socket kept at its path: removed, its folder removed, or
// replaced by a file while the app runs, it is listened on again within
// moments; a file found there before the server ever listened is left alone
// until it goes; failures are tried again after pauses that double.
#include "Platform/SocketKeeper.h"

#include "TempDir.h"

#include <CorvelCore/UnixSocket.h>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>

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
