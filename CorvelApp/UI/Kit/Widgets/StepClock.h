#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// A clock for a view that changes a fixed number of times a second: while
// running it ticks every `interval` seconds on a timer of its own. An
// animation would tick at the display's rate, and make the window draw each
// time, however seldom the view changes. Each tick says how many seconds
// passed since the previous one (since the start, for the first).
class StepClock : public QObject {
    Q_OBJECT
public:
    explicit StepClock(double interval, QObject* parent = nullptr);

    double interval() const { return m_interval; }
    void setInterval(double seconds);
    bool running() const { return m_timer.isActive(); }
    // Returns whether it changed.
    bool setRunning(bool running);

Q_SIGNALS:
    void ticked(double elapsed);

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_since;
    double m_interval = 0;
};
