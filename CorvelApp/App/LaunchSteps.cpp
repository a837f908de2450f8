#include "App/LaunchSteps.h"

#include <QElapsedTimer>

LaunchSteps::LaunchSteps(Mark mark, QObject* parent) : QObject(parent), m_mark(std::move(mark))
{
    // A zero timer rather than a posted call: timers come after the window
    // system's events and the calls already posted, so each step waits its turn.
    m_next.setSingleShot(true);
    m_next.setInterval(0);
    connect(&m_next, &QTimer::timeout, this, &LaunchSteps::runNext);
}

LaunchSteps::~LaunchSteps() = default;

void LaunchSteps::add(QString label, std::function<void()> step)
{
    m_steps.push_back({std::move(label), std::move(step)});
    if (m_rushed && !m_running)
        drain();
    else if (m_started && !m_running)
        m_next.start();
}

void LaunchSteps::start()
{
    if (m_started)
        return;
    m_started = true;
    m_next.start();
}

void LaunchSteps::runNext()
{
    if (m_running)
        return;
    if (!m_steps.empty()) {
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        run(step.label, step.run);
    }
    if (!m_rushed && !m_steps.empty()) {
        m_next.start();
        return;
    }
    drain();
}

void LaunchSteps::runAll()
{
    m_started = true;
    m_rushed = true;
    m_next.stop();
    // Asked from inside a step: the rest runs as soon as that step returns.
    if (m_running)
        return;
    drain();
}

void LaunchSteps::drain()
{
    while (!m_steps.empty()) {
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        run(step.label, step.run);
    }
    if (!m_finished) {
        m_finished = true;
        Q_EMIT done();
    }
}

void LaunchSteps::run(const QString& label, const std::function<void()>& step)
{
    m_running = true;
    QElapsedTimer timer;
    timer.start();
    step();
    m_running = false;
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (m_mark && ms >= 5)
        m_mark(QStringLiteral("  %1 took %2 ms").arg(label).arg(ms, 0, 'f', 0));
}
