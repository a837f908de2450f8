#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>

// The parts of the launch that can wait, run one per turn of the event loop:
// between two steps the loop handles what came meanwhile (input, the panel's
// frames, the stall watchdog's ping), so no turn holds the main thread for
// the whole launch. GUI thread only.
class LaunchSteps : public QObject {
    Q_OBJECT
public:
    // Receives "<label> took <n> ms" for a step of 5 ms or more; none: nothing is timed.
    using Mark = std::function<void(const QString&)>;
    explicit LaunchSteps(Mark mark = {}, QObject* parent = nullptr);
    ~LaunchSteps() override;

    // A step to run after those added before it.
    void add(QString label, std::function<void()> step);
    // Runs the steps, each in a later turn of the event loop than the one before.
    void start();
    // Runs every step not run yet, now (something needs the whole app at once).
    void runAll();
    // Every step has run.
    bool finished() const { return m_finished && m_steps.empty(); }

Q_SIGNALS:
    // The last step has run (once).
    void done();

private:
    void runNext();
    void drain();
    void run(const QString& label, const std::function<void()>& step);

    struct Step {
        QString label;
        std::function<void()> run;
    };
    Mark m_mark;
    std::deque<Step> m_steps;
    QTimer m_next;
    bool m_started = false;
    bool m_running = false;
    bool m_rushed = false; // runAll() was asked: no more waiting for turns
    bool m_finished = false;
};
