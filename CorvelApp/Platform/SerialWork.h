#pragma once

#include "Platform/BackgroundWork.h"

#include <QObject>

#include <functional>
#include <type_traits>
#include <utility>

// One kind of work of one owner on BackgroundWork, one piece at a time: a
// request made while a piece runs waits for it and takes the place of any
// request already waiting, so a flood of requests runs the work at most twice
// and the last request always runs. A request the pool refuses waits for room
// and is never lost. Results come to `done` on the GUI thread while the owner
// lives. GUI thread only; kept as a member of its owner.
class SerialWork {
public:
    explicit SerialWork(QObject* owner, BackgroundWork& pool = BackgroundWork::shared())
        : m_owner(owner), m_pool(pool)
    {}

    SerialWork(const SerialWork&) = delete;
    SerialWork& operator=(const SerialWork&) = delete;

    // Runs `work` off the GUI thread and hands its result to `done`.
    // `dropped`, when given, is called instead of `done` when a later request
    // takes this one's place before it ran.
    template <typename Work, typename Done>
    void request(Work work, Done done, std::function<void()> dropped = {});

    // A piece runs, or a request waits.
    bool busy() const { return m_running || bool(m_next); }

private:
    void startNext();

    QObject* m_owner;
    BackgroundWork& m_pool;
    std::function<bool()> m_next;    // queues the request waiting; false when refused
    std::function<void()> m_dropped; // of the request waiting
    bool m_running = false;
    bool m_awaitingRoom = false;
};

template <typename Work, typename Done>
void SerialWork::request(Work work, Done done, std::function<void()> dropped)
{
    using Result = std::invoke_result_t<Work>;
    std::function<void()> replaced = std::exchange(m_dropped, std::move(dropped));
    // Copies, not moves, into each attempt: a refused attempt is made again.
    m_next = [this, work = std::move(work), done = std::move(done)] {
        return m_pool.run(m_owner, work, [this, done](Result result) mutable {
            m_running = false;
            done(std::move(result));
            startNext();
        });
    };
    startNext();
    if (replaced)
        replaced();
}
