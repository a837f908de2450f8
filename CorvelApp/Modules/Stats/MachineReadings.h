#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

// Reads of the machine's figures from the kernel's files under a root folder
// ("/" normally, a fixture folder in tests). Each gives nothing when its file
// is missing or unreadable. Quick enough to run on the GUI thread.
namespace MachineReadings {

// Processor time over all processors in ticks: user, system (with interrupt
// and stolen time), idle (with time waiting for input and output), nice.
using Ticks = std::array<std::uint64_t, 4>;
std::optional<Ticks> cpuTicks(const std::filesystem::path& root);

struct Memory {
    double total = 0; // bytes
    double used = 0;  // bytes not available to new programs
};
std::optional<Memory> memory(const std::filesystem::path& root);

struct Disk {
    double total = 0; // bytes
    double free = 0;  // bytes available to the user
};
std::optional<Disk> disk(const std::filesystem::path& volume);

// Bytes received and sent by the Ethernet and Wi-Fi interfaces that are up
// ("en", "eth" and "wl" names; loopback and virtual interfaces are not counted).
struct NetBytes {
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
};
std::optional<NetBytes> networkBytes(const std::filesystem::path& root);

// Seconds since the machine started.
std::optional<double> uptime(const std::filesystem::path& root);

// The system's name and version from etc/os-release: NAME and VERSION_ID
// ("Debian GNU/Linux 12"), else PRETTY_NAME, else "Linux".
QString systemVersion(const std::filesystem::path& root);

} // namespace MachineReadings
