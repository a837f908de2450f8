#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Diagnostic counter of periodic timer firings. Every periodic timer of the app
// calls TimerTrace::tick(name) once per firing; with CORVEL_DEBUG set (any
// value), a line "TIMERS 30s name=count ..." goes to standard error every 30
// seconds. Without it a tick costs one check. GUI thread only.
class TimerTrace : public QObject {
    Q_OBJECT
public:
    using Writer = std::function<void(const QString& line)>;

    // A trace that counts only when `on`; `write` receives each report line.
    TimerTrace(bool on, Writer write, QObject* parent = nullptr);

    // The process-wide trace.
    static void tick(const QString& name);

    void count(const QString& name);
    // Writes "TIMERS 30s " and the counts sorted by name ("none" without any),
    // then starts counting afresh. What the 30-second reporter runs.
    void report();

    bool isOn() const { return m_on; }
    const QMap<QString, int>& counts() const { return m_counts; }
    // Started by the first counted tick and kept running from then on.
    bool reporterActive() const { return m_reporter.isActive(); }

private:
    bool m_on;
    Writer m_write;
    QMap<QString, int> m_counts;
    QTimer m_reporter;
};
