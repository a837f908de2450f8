#include "Base/QueuedWrites.h"

#include <QMetaObject>

QueuedWrites::QueuedWrites(QObject* parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(1);
    // The thread stays for the next write instead of starting anew each time.
    m_pool.setExpiryTimeout(30'000);
}

QueuedWrites::~QueuedWrites()
{
    m_pool.waitForDone();
}

void QueuedWrites::submit(Job job)
{
    {
        const std::lock_guard lock(m_lock);
        if (m_running) {
            m_waiting = std::move(job);
            return;
        }
        m_running = true;
    }
    run(std::move(job));
}

void QueuedWrites::run(Job first)
{
    m_pool.start([this, job = std::move(first)]() mutable {
        for (;;) {
            const std::error_code error = job();
            {
                const std::lock_guard lock(m_lock);
                m_outcomes.push_back(error);
                if (!m_waiting) {
                    m_running = false;
                    break;
                }
                job = std::move(*m_waiting);
                m_waiting.reset();
            }
        }
        QMetaObject::invokeMethod(this, &QueuedWrites::deliver, Qt::QueuedConnection);
    });
}

void QueuedWrites::flush()
{
    m_pool.waitForDone();
    deliver();
}

void QueuedWrites::deliver()
{
    std::deque<std::error_code> outcomes;
    {
        const std::lock_guard lock(m_lock);
        outcomes.swap(m_outcomes);
    }
    for (const std::error_code& error : outcomes)
        Q_EMIT written(error);
}
