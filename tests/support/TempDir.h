#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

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

} // namespace corvel::test
