/*
 * Counts named timer firings and writes the counts as one line every 30 seconds. A shared instance
 * is created the first time tick() is called with CORVEL_DEBUG set, and its parent is the
 * application object.
 */
#include "Base/TimerTrace.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <cstdio>

TimerTrace::TimerTrace(bool on, Writer write, QObject* parent)
    : QObject(parent), m_on(on), m_write(std::move(write))
{
    m_reporter.setInterval(std::chrono::seconds(30));
    connect(&m_reporter, &QTimer::timeout, this, [this] { report(); });
}

void TimerTrace::tick(const QString& name)
{
    // Read once for each process, so setting the variable later has no effect.
    static const bool on = qEnvironmentVariableIsSet("CORVEL_DEBUG");
    if (!on)
        return;
    // Owned by the application object, so its timer goes with the event loop.
    static QPointer<TimerTrace> shared;
    // If the application object is destroyed, QPointer turns null; without an application the tick
    // is dropped and not counted.
    if (!shared) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        shared = new TimerTrace(
            true,
            [](const QString& line) {
                std::fputs(line.toLocal8Bit().constData(), stderr);
                std::fflush(stderr);
            },
            app);
    }
    shared->count(name);
}

void TimerTrace::count(const QString& name)
{
    if (!m_on)
        return;
    ++m_counts[name];
    // The reporter starts at the first counted tick, so a trace that never counts never reports.
    if (!m_reporter.isActive())
        m_reporter.start();
}

void TimerTrace::report()
{
    QStringList entries;
    for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
        entries << it.key() + QLatin1Char('=') + QString::number(it.value());
    // Each report covers only the interval since the last one.
    m_counts.clear();
    m_write(QStringLiteral("TIMERS 30s ") +
            (entries.isEmpty() ? QStringLiteral("none") : entries.join(QLatin1Char(' '))) +
            QLatin1Char('\n'));
}
