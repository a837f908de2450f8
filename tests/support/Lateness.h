#pragma once

#include "XClient.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace corvel::test {

// How late a running app's GUI thread answers: the pointer moved by XTest,
// away from the panel, until the app prints the motion it read on its event
// loop ("MOUSE (x, y) ...", with CORVEL_DEBUG set).
class Lateness {
public:
    // Does `act`, then waits at most `limit` for a line of the app's that
    // matches `pattern` among those printed after `act` began; whether one came.
    using Watch = std::function<bool(const QString& pattern, std::chrono::milliseconds limit,
                                     const std::function<void()>& act)>;

    Lateness(const std::string& display, Watch watch) : m_x(display), m_watch(std::move(watch)) {}

    // One probe; its delay, or nothing when no answer came within `limit`.
    std::optional<std::chrono::milliseconds> probe(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        m_step = (m_step + 1) % 200;
        const int x = 200 + m_step;
        std::chrono::steady_clock::time_point sent;
        const bool answered = m_watch(QStringLiteral("^MOUSE \\(%1\\.0, ").arg(x), limit, [&] {
            sent = std::chrono::steady_clock::now();
            m_x.moveTo(x, 700);
        });
        if (!answered)
            return std::nullopt;
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    }

    // The longest delay and the probes left unanswered over spans of probes.
    struct Watched {
        std::chrono::milliseconds latest{0};
        int unanswered = 0;
    };
    // Probes `pause` apart for `span`, into `watched`; `between` runs after each probe.
    void watch(std::chrono::milliseconds span, Watched& watched, const std::function<void()>& between = {},
               std::chrono::milliseconds pause = std::chrono::milliseconds(100))
    {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            if (const auto delay = probe())
                watched.latest = std::max(watched.latest, *delay);
            else
                ++watched.unanswered;
            if (between)
                between();
            std::this_thread::sleep_for(pause);
        }
    }

private:
    XClient m_x;
    Watch m_watch;
    int m_step = 0;
};

} // namespace corvel::test
