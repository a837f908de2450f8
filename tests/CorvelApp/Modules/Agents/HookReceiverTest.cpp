// The hook socket's receiver on its own: what reaches the GUI thread, in
// what order and in how large a share per turn of the event loop, how much
// may wait for it, and what a stop leaves.
#include "TempDir.h"

#include "Modules/Agents/HookReceiver.h"

#include <CorvelCore/HookEnvelope.h>
#include <CorvelCore/UnixSocket.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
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

// Prompts of sessions s<first> to s<first + count - 1>, one line each.
std::string lines(std::size_t first, std::size_t count)
{
    std::string bytes;
    for (std::size_t i = first; i < first + count; ++i)
        bytes += line(prompt("s" + std::to_string(i), "go"));
    return bytes;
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

    // Whether `count` events come to wait, without the event loop turning.
    bool waitingReaches(std::size_t count)
    {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (receiver.eventsWaiting() != count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        return receiver.eventsWaiting() == count;
    }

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
    const std::string bytes = lines(0, count);
    ASSERT_LE(bytes.size(), corvel::UnixSocketLimits{}.maxBytes);
    ASSERT_EQ(receiver.start(), std::nullopt);
    ASSERT_TRUE(corvel::UnixSocketClient::send(bytes, socket, 5.0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == count; }, 10000));
    EXPECT_EQ(batches,
              (std::vector<std::size_t>{HookReceiver::eventsPerTurn, HookReceiver::eventsPerTurn, 40}));
    for (std::size_t i = 0; i < received.size(); ++i)
        ASSERT_EQ(received[i].sessionID, "s" + std::to_string(i)) << "in the order they were sent";
}

TEST_F(HookReceiverTest, AFloodWaitsForRoomAndNoneOfItIsLost)
{
    // More events than may wait, in one connection, while the event loop does not turn.
    const std::size_t count = HookReceiver::maxEventsWaiting + 600;
    ASSERT_EQ(receiver.start(), std::nullopt);
    ASSERT_TRUE(corvel::UnixSocketClient::send(lines(0, count), socket, 5.0));
    ASSERT_TRUE(waitingReaches(HookReceiver::maxEventsWaiting)) << "waiting: " << receiver.eventsWaiting();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(receiver.eventsWaiting(), HookReceiver::maxEventsWaiting) << "the rest waits unread";
    EXPECT_TRUE(received.empty());

    // Once the loop turns, everything arrives, in order, a turn's share at a time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == count; }, 10000));
    ASSERT_EQ(received.size(), count);
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(received[i].sessionID, "s" + std::to_string(i));
    EXPECT_LE(*std::max_element(batches.begin(), batches.end()), HookReceiver::eventsPerTurn);
}

// While the reader waits for room (the event loop has not turned for longer
// than a connection may stay open), the senders that came meanwhile were told
// their lines went through: every one of them arrives once the loop turns.
TEST_F(HookReceiverTest, ConnectionsTakenWhileTheReaderWaitsForRoomAllArrive)
{
    const std::size_t first = HookReceiver::maxEventsWaiting + 600;
    ASSERT_EQ(receiver.start(), std::nullopt);
    ASSERT_TRUE(corvel::UnixSocketClient::send(lines(0, first), socket, 5.0));
    ASSERT_TRUE(waitingReaches(HookReceiver::maxEventsWaiting));

    // Senders enough to fill what may wait undecoded and the places behind it.
    constexpr std::size_t senders = HookReceiver::maxSendersWaiting + 48;
    std::atomic<std::size_t> sent{0};
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < senders; ++i)
        threads.emplace_back([&, i] {
            if (corvel::UnixSocketClient::send(lines(first + i, 1), socket, 5.0))
                ++sent;
        });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(sent.load(), senders);
    // Longer than any connection's limits, without a turn of the event loop.
    std::this_thread::sleep_for(corvel::UnixSocketLimits{}.lifetimeLimit + 1s);

    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == first + senders; }, 20000))
        << received.size() << " of " << first + senders;
    std::vector<std::string> sessions;
    for (const AgentEvent& event : received)
        sessions.push_back(event.sessionID);
    std::sort(sessions.begin(), sessions.end());
    EXPECT_EQ(std::adjacent_find(sessions.begin(), sessions.end()), sessions.end()) << "each once";
}

TEST_F(HookReceiverTest, StoppingDropsWhatWaits)
{
    // A full queue and more behind it: the app quits at once and hands on none of it.
    ASSERT_EQ(receiver.start(), std::nullopt);
    ASSERT_TRUE(corvel::UnixSocketClient::send(lines(0, HookReceiver::maxEventsWaiting + 600), socket, 5.0));
    ASSERT_TRUE(waitingReaches(HookReceiver::maxEventsWaiting));
    receiver.stop();
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(receiver.eventsWaiting(), 0u);
    EXPECT_FALSE(receiver.isRunning());
    EXPECT_FALSE(std::filesystem::exists(socket));
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.empty()) << "the turn queued before the stop hands on nothing";
    EXPECT_TRUE(batches.empty()) << "nor an empty hand-over";

    // Started again, it takes new events only; lines that are no hook event,
    // or an event no session cares for, hand on nothing.
    ASSERT_EQ(receiver.start(), std::nullopt);
    ASSERT_TRUE(corvel::UnixSocketClient::send(
        "junk\n[1]\n" + line({{"hook_event_name", "PreCompact"}, {"session_id", "x"}}) +
            line(prompt("after", "go")),
        socket, 1.0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 5000));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].sessionID, "after");
    EXPECT_EQ(batches, std::vector<std::size_t>{1});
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
