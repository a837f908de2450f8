/*
 * Implements Delays with precise single-shot Qt timers. Each pending step owns its timer, so
 * dropping the handle destroys the timer before it can fire.
 */
#include "Base/Delays.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

class TimerPending : public Delays::Pending {
public:
    TimerPending(double seconds, std::function<void()> step) : m_step(std::move(step))
    {
        // Negative and non-finite delays become 0. For example, 2.5 seconds becomes 2500 ms, and
        // anything above the largest int in milliseconds is cut to that value.
        const double ms = std::isfinite(seconds) ? std::max(0.0, seconds * 1000.0) : 0.0;
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            // The step may drop this handle; keep it alive until it returns.
            const std::function<void()> step = std::move(m_step);
            step();
        });
        m_timer.start(static_cast<int>(std::min(ms, double(std::numeric_limits<int>::max()))));
    }

private:
    QTimer m_timer;
    std::function<void()> m_step;
};

} // namespace

std::unique_ptr<Delays::Pending> TimerDelays::after(double seconds, std::function<void()> step)
{
    return std::make_unique<TimerPending>(seconds, std::move(step));
}
