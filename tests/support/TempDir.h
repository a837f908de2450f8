#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace corvel::test {

// A fresh folder under the test's scratch area, removed again on destruction.
class TempDir {
public:
    TempDir()
    {
        const char* base = std::getenv("CORVEL_TEST_TMP");
        // Socket paths must stay short, so the scratch area defaults to /tmp.
        std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path();
        std::random_device rd;
        for (;;) {
            m_path = root / ("t" + std::to_string(rd() % 1000000000u));
            std::error_code ec;
            std::filesystem::create_directories(root, ec);
            if (std::filesystem::create_directory(m_path, ec))
                break;
        }
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Sets or clears an environment variable and restores it on destruction.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A TempDir on a tmpfs (/dev/shm) where the system has one, as the session's
// runtime folder is: thousands of folders go from it at once, where a disk's
// file system may take seconds. Elsewhere a TempDir as usual.
inline std::unique_ptr<TempDir> tmpfsDir()
{
    std::error_code error;
    if (!std::filesystem::is_directory("/dev/shm", error))
        return std::make_unique<TempDir>();
    const ScopedEnv base("CORVEL_TEST_TMP", "/dev/shm");
    return std::make_unique<TempDir>();
}

// Folders `levels` deep under `top` ("top/d/d/..."), made a level at a time
// through descriptors, as a path that long is slow to go through again and
// again; whether every one was made.
inline bool makeDeep(const std::filesystem::path& top, int levels)
{
    std::error_code error;
    std::filesystem::create_directories(top, error);
    int at = ::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < levels && at >= 0; ++i) {
        const int next =
            ::mkdirat(at, "d", 0700) == 0 ? ::openat(at, "d", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
        ::close(at);
        at = next;
    }
    if (at < 0)
        return false;
    ::close(at);
    return true;
}

} // namespace corvel::test
