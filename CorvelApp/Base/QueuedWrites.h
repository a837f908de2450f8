#pragma once

#include <QObject>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>

// Writes one document off the GUI thread, one write at a time and in order:
// a write asked for while another runs waits, and replaces any write still
// waiting (only the newest state matters). Each outcome comes back to the GUI
// thread through `written`. flush() and the destructor wait until every write
// asked for is done, so nothing asked for is lost at quit.
class QueuedWrites : public QObject {
    Q_OBJECT
public:
    using Job = std::function<std::error_code()>;

    explicit QueuedWrites(QObject* parent = nullptr);
    ~QueuedWrites() override;

    void submit(Job job);
    // Waits for the writes asked for so far, then reports their outcomes here and now.
    void flush();

Q_SIGNALS:
    void written(std::error_code error);

private:
    void run(Job job);
    void deliver();

    QThreadPool m_pool;
    std::mutex m_lock;
    std::optional<Job> m_waiting;
    bool m_running = false;
    std::deque<std::error_code> m_outcomes;
};
