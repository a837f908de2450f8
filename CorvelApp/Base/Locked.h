#pragma once

#include <mutex>
#include <utility>

// A value guarded by a lock, for results that callbacks on any thread
// collect: every access holds the lock, and readers take a copy.
template <typename T> class Locked {
public:
    explicit Locked(T value = {}) : m_stored(std::move(value)) {}

    // Adds one item to a stored list.
    template <typename Item> void append(Item&& item)
    {
        std::lock_guard lock(m_lock);
        m_stored.push_back(std::forward<Item>(item));
    }

    T value() const
    {
        std::lock_guard lock(m_lock);
        return m_stored;
    }

private:
    mutable std::mutex m_lock;
    T m_stored;
};
