#pragma once

#include <QTest>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>
#include <utility>

namespace corvel::test {

// Runs the event loop until `task` has finished and returns its value (for
// results that cannot be made empty, unlike QCoro::waitFor). A task that has
// not finished within `ms` fails the test with an exception.
template <typename T> T await(QCoro::Task<T> task, int ms = 60000)
{
    std::optional<T> result;
    [](QCoro::Task<T> running, std::optional<T>& out) -> QCoro::Task<void> {
        out.emplace(co_await std::move(running));
    }(std::move(task), result);
    if (!QTest::qWaitFor([&] { return result.has_value(); }, ms))
        throw std::runtime_error("the task did not finish in time");
    return std::move(*result);
}

inline void await(QCoro::Task<void> task, int ms = 60000)
{
    bool done = false;
    [](QCoro::Task<void> running, bool& out) -> QCoro::Task<void> {
        co_await std::move(running);
        out = true;
    }(std::move(task), done);
    if (!QTest::qWaitFor([&] { return done; }, ms))
        throw std::runtime_error("the task did not finish in time");
}

} // namespace corvel::test
