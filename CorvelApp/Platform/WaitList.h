#pragma once

#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <utility>
#include <vector>

// Coroutines waiting for one thing their owner tells of. Each is resumed once,
// through the owner's event loop, when the owner calls resumeAll(); a wait
// whose owner is gone by then is never resumed. (An awaited signal is no
// substitute where it may be emitted twice in a turn, or race a time limit:
// its queued delivery can resume a wait that has already moved on.)
class WaitList {
public:
    explicit WaitList(QObject* owner) : m_owner(owner) {}

    struct Awaiter {
        // A reference: a copy the compiler makes still queues its coroutine here.
        WaitList& list;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { list.m_waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };

    // co_await list.wait();
    Awaiter wait() { return Awaiter{*this}; }

    void resumeAll()
    {
        for (const std::coroutine_handle<> handle : std::exchange(m_waiting, {}))
            QMetaObject::invokeMethod(m_owner, [handle] { handle.resume(); }, Qt::QueuedConnection);
    }

    bool empty() const { return m_waiting.empty(); }

private:
    QObject* m_owner;
    std::vector<std::coroutine_handle<>> m_waiting;
};
