#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace corvel::test {

// A file's bytes as they are on disk; empty when it cannot be read.
inline std::string read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The same, by the name the planner, notes, tasks and calendar tests know it.
inline std::string slurp(const std::filesystem::path& path)
{
    return read(path);
}

// Replaces a file's bytes with `text`, as another program would (not atomically).
inline void write(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace corvel::test
