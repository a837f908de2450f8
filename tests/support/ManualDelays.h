/*
 * Each scheduled step is an entry shared by the list and by the handle returned for it. Destroying
 * the handle marks the entry dead, so the step is skipped, and it is removed at the end of the
 * next advance. On each pass, advance picks the live entry that falls due earliest within the
 * window, and the order of scheduling breaks ties. A step scheduled by a running step therefore
 * also runs in the same advance when it falls due in time.
 */
#pragma once

#include "Base/Delays.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace corvel::test {

// Delays that run only when the test advances time: advance(s) runs, in the
// order they fall due, the steps due within the next s seconds.
class ManualDelays : public Delays {
public:
    std::unique_ptr<Pending> after(double seconds, std::function<void()> step) override
    {
        auto entry = std::make_shared<Entry>();
        // A negative or non-finite delay becomes zero, e.g. after(-3, f) at time 2 falls due at 2.
        entry->due = m_now + (std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0);
        entry->order = m_next++;
        entry->step = std::move(step);
        m_entries.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    void advance(double seconds)
    {
        const double end = m_now + seconds;
        for (;;) {
            std::shared_ptr<Entry> next;
            for (const auto& e : m_entries)
                if (e->live && e->due <= end && (!next || e->due < next->due ||
                                                 (e->due == next->due && e->order < next->order)))
                    next = e;
            if (!next)
                break;
            m_now = std::max(m_now, next->due);
            next->live = false;
            next->step();
        }
        m_now = end;
        std::erase_if(m_entries, [](const auto& e) { return !e->live; });
    }

    // Steps waiting to run.
    int pending() const
    {
        return int(std::count_if(m_entries.begin(), m_entries.end(), [](const auto& e) { return e->live; }));
    }
    double now() const { return m_now; }

private:
    struct Entry {
        double due = 0;
        long order = 0;
        bool live = true;
        std::function<void()> step;
    };
    struct Handle : Pending {
        explicit Handle(std::shared_ptr<Entry> e) : entry(std::move(e)) {}
        ~Handle() override { entry->live = false; }
        std::shared_ptr<Entry> entry;
    };

    double m_now = 0;
    long m_next = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

} // namespace corvel::test
