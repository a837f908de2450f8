#pragma once

#include <unistd.h>

#include <utility>

namespace corvel {

// One open descriptor with one owner: closed when the owner lets it go.
class UniqueFD {
public:
    UniqueFD() = default;
    explicit UniqueFD(int fd) : m_fd(fd) {}
    UniqueFD(UniqueFD&& other) noexcept : m_fd(other.release()) {}
    UniqueFD& operator=(UniqueFD&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    UniqueFD(const UniqueFD&) = delete;
    UniqueFD& operator=(const UniqueFD&) = delete;
    ~UniqueFD() { reset(); }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

    int release() { return std::exchange(m_fd, -1); }
    // Linux releases the descriptor even when close reports EINTR, so it is never retried.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

} // namespace corvel
