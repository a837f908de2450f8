// The hook socket's receiver on its own: what reaches the GUI thread, in
// what order and in how large a share per turn of the event loop.
#include "TempDir.h"

#include "Modules/Agents/HookReceiver.h"

#include <CorvelCore/HookEnvelope.h>
#include <CorvelCore/UnixSocket.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using corvel::AgentEvent;
using corvel::test::TempDir;
using nlohmann::json;

namespace {

std::string line(const json& event)
{
    return *corvel::HookEnvelope::encode("claude", event, std::nullopt);
}

json prompt(const std::string& session, const std::string& text)
{
    return {{"hook_event_name", "UserPromptSubmit"}, {"session_id", session}, {"prompt", text}};
}

class HookReceiverTest : public ::testing::Test {
protected:
    HookReceiverTest()
        : receiver(socket, [this](const std::vector<AgentEvent>& events) {
              EXPECT_EQ(QThread::currentThread(), qApp->thread()) << "events arrive on the GUI thread";
              batches.push_back(events.size());
              received.insert(received.end(), events.begin(), events.end());
          })
    {}

    TempDir dir;
    std::string socket = (dir / "corvel.sock").string();
    std::vector<std::size_t> batches;
    std::vector<AgentEvent> received;
    HookReceiver receiver;
};

} // namespace

TEST_F(HookReceiverTest, LargeLinesArriveAsShortEventsInTheirOrder)
{
    ASSERT_EQ(receiver.start(), std::nullopt);
    // Lines of most of a megabyte each, one sender after the other, as one agent's hooks run.
    const std::size_t count = 6;
    std::thread sender([&] {
        for (std::size_t i = 0; i < count; ++i) {
            const std::string text(900'000, char('a' + i));
            EXPECT_TRUE(corvel::UnixSocketClient::send(line(prompt("s", text)), socket, 5.0));
        }
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == count; }, 20000));
    sender.join();
    ASSERT_EQ(received.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received[i].step, AgentEvent::Step::promptSubmitted);
        // Read before the GUI thread sees it: the prompt comes clipped.
        EXPECT_EQ(received[i].detail, std::string(77, char('a' + i)) + "...");
    }
}

TEST_F(HookReceiverTest, AFloodIsHandedOnAFewHundredEventsPerTurn)
{
    // One connection carrying many lines: read at once, handed on over several turns.
    const std::size_t count = 2 * HookReceiver::eventsPerTurn + 40;
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes += line(prompt("s" + std::to_string(i), "go"));
    ASSERT_LE(bytes.size(), corvel::UnixSocketLimits{}.maxBytes);
    ASSERT_EQ(receiver.start(), std::nullopt);
    ASSERT_TRUE(corvel::UnixSocketClient::send(bytes, socket, 5.0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == count; }, 10000));
    EXPECT_EQ(batches,
              (std::vector<std::size_t>{HookReceiver::eventsPerTurn, HookReceiver::eventsPerTurn, 40}));
    for (std::size_t i = 0; i < received.size(); ++i)
        ASSERT_EQ(received[i].sessionID, "s" + std::to_string(i)) << "in the order they were sent";
}

TEST_F(HookReceiverTest, StoppingHandsOnWhatWasAlreadySent)
{
    ASSERT_EQ(receiver.start(), std::nullopt);
    ASSERT_TRUE(corvel::UnixSocketClient::send(line(prompt("last", "bye")), socket, 1.0));
    // No turn of the event loop in between: stop itself hands the event on.
    receiver.stop();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].sessionID, "last");
    EXPECT_FALSE(receiver.isRunning());
    EXPECT_FALSE(std::filesystem::exists(socket));

    // Lines that are no hook event, or an event no session cares for, hand on nothing.
    ASSERT_EQ(receiver.start(), std::nullopt);
    ASSERT_TRUE(corvel::UnixSocketClient::send(
        "junk\n[1]\n" + line({{"hook_event_name", "PreCompact"}, {"session_id", "x"}}), socket, 1.0));
    receiver.stop();
    EXPECT_EQ(received.size(), 1u);
    QCoreApplication::processEvents();
    EXPECT_EQ(batches.size(), 1u) << "no empty hand-over follows";
}

TEST_F(HookReceiverTest, TheSocketRemovedOrNotThereAtFirstIsListenedOnAgain)
{
    ASSERT_EQ(receiver.start(), std::nullopt);
    // The session's clean-up, or a person, takes the socket away: the hook
    // tools find it again moments later.
    std::filesystem::remove(socket);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.isRunning() && std::filesystem::exists(socket); }, 5000));
    EXPECT_TRUE(corvel::UnixSocketClient::send(line(prompt("s1", "after")), socket, 1.0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 5000));
    receiver.stop();

    // Something else held the path at the start: once it goes, events come in.
    std::ofstream(socket) << "in the way";
    const auto error = receiver.start();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, EADDRINUSE);
    std::filesystem::remove(socket);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.isRunning(); }, 5000));
    EXPECT_TRUE(corvel::UnixSocketClient::send(line(prompt("s2", "later")), socket, 1.0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 5000));
}
