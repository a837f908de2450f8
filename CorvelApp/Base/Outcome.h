#pragma once

#include <utility>
#include <variant>

// The result of an operation that may fail with a value of its own kind
// (failures are values here, never exceptions): either the value or the failure.
template <typename T, typename E> class Outcome {
public:
    Outcome(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Outcome(E failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_state); }
    T& value() & { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const E& failure() const { return std::get<1>(m_state); }

private:
    std::variant<T, E> m_state;
};
