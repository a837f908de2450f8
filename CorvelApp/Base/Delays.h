#pragma once

#include <functional>
#include <memory>

// Steps that run once after a delay, on the GUI thread: dwells, holds,
// moments and scripted commands. A step is cancelled by dropping its handle,
// so a replaced or destroyed owner never sees it run. Tests use a version
// they advance by hand instead of waiting.
class Delays {
public:
    // Dropping it cancels the step if it has not run yet.
    class Pending {
    public:
        virtual ~Pending() = default;
    };

    virtual ~Delays() = default;

    // Runs `step` after `seconds`; a negative or non-finite delay counts as 0.
    [[nodiscard]] virtual std::unique_ptr<Pending> after(double seconds, std::function<void()> step) = 0;
};

// Delays on Qt timers of the GUI thread's event loop.
class TimerDelays : public Delays {
public:
    std::unique_ptr<Pending> after(double seconds, std::function<void()> step) override;
};
