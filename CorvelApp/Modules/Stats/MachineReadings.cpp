/*
 * Implements the readings by parsing kernel text files under the given root (proc/stat,
 * proc/meminfo, proc/net/dev, proc/uptime, the interface flag files under sys/class/net) and
 * etc/os-release, plus one statvfs call for disk space. Each function opens its own file, and
 * every reading but systemVersion returns none when it fails, so callers can use whichever figures
 * are present; systemVersion falls back to fixed text.
 */
#include "Modules/Stats/MachineReadings.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace MachineReadings {

namespace {

// Linux interface flags (net/if.h): up and loopback.
constexpr unsigned long flagUp = 0x1;
constexpr unsigned long flagLoopback = 0x8;

// Matches by name prefix only; any other name is left out whatever its flags.
bool countsAsNetwork(const std::string& name)
{
    return name.starts_with("en") || name.starts_with("eth") || name.starts_with("wl");
}

std::optional<unsigned long> interfaceFlags(const std::filesystem::path& root, const std::string& name)
{
    std::ifstream in(root / "sys/class/net" / name / "flags");
    std::string text;
    // The flags file holds one hexadecimal number; a missing or empty file gives none.
    if (!(in >> text))
        return std::nullopt;
    try {
        // Base 16 also accepts a leading 0x, so a text such as 0x1003 parses to a value with the
        // up bit set and the loopback bit clear.
        return std::stoul(text, nullptr, 16);
    } catch (...) {
        return std::nullopt;
    }
}

QString unquoted(std::string value)
{
    // Strips one pair of matching quotes, single or double, then trims; a value whose quotes do
    // not match keeps them.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return QString::fromStdString(value).trimmed();
}

} // namespace

std::optional<Ticks> cpuTicks(const std::filesystem::path& root)
{
    std::ifstream in(root / "proc/stat");
    std::string line;
    while (std::getline(in, line)) {
        // The trailing space keeps the per-processor lines (cpu0, cpu1, ...) out; only the first
        // aggregate line is used.
        if (!line.starts_with("cpu "))
            continue;
        std::istringstream fields(line.substr(4));
        std::vector<std::uint64_t> v;
        std::uint64_t n = 0;
        while (fields >> n)
            v.push_back(n);
        if (v.size() < 4)
            return std::nullopt;
        // Fewer than four fields gives none; fields five to eight count as zero when absent.
        v.resize(8, 0);
        // user nice system idle iowait irq softirq steal
        return Ticks{v[0], v[2] + v[5] + v[6] + v[7], v[3] + v[4], v[1]};
    }
    return std::nullopt;
}

std::optional<Memory> memory(const std::filesystem::path& root)
{
    std::ifstream in(root / "proc/meminfo");
    std::string key;
    std::optional<double> total;
    std::optional<double> available;
    double value = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        // Lines without a key followed by a number are skipped; a later duplicate key overwrites
        // an earlier one.
        if (!(fields >> key >> value))
            continue;
        // meminfo values are in units of 1024 bytes, hence the factor.
        if (key == "MemTotal:")
            total = value * 1024;
        else if (key == "MemAvailable:")
            available = value * 1024;
    }
    if (!total || !available)
        return std::nullopt;
    // Used is total minus available, clamped at zero should available exceed total.
    return Memory{*total, std::max(0.0, *total - *available)};
}

std::optional<Disk> disk(const std::filesystem::path& volume)
{
    struct statvfs info {};
    if (::statvfs(volume.c_str(), &info) != 0)
        return std::nullopt;
    // f_bavail leaves out blocks reserved for the superuser, so free is what an ordinary user can
    // write.
    return Disk{double(info.f_blocks) * double(info.f_frsize), double(info.f_bavail) * double(info.f_frsize)};
}

std::optional<NetBytes> networkBytes(const std::filesystem::path& root)
{
    std::ifstream in(root / "proc/net/dev");
    // Only a file that cannot be opened gives none; a file with no counted interface gives zero
    // totals.
    if (!in)
        return std::nullopt;
    NetBytes total;
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        // The two header lines have no colon and are skipped.
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        // Interface names are padded with leading spaces in the file.
        name.erase(0, name.find_first_not_of(' '));
        if (!countsAsNetwork(name))
            continue;
        const std::optional<unsigned long> flags = interfaceFlags(root, name);
        // Interfaces whose flags cannot be read are skipped, as are those that are down or
        // loopback.
        if (!flags || !(*flags & flagUp) || (*flags & flagLoopback))
            continue;
        std::istringstream fields(line.substr(colon + 1));
        std::vector<std::uint64_t> v;
        std::uint64_t n = 0;
        while (fields >> n)
            v.push_back(n);
        if (v.size() < 9)
            continue;
        total.rx += v[0];
        // Field 0 is bytes received; field 8, the first after the eight receive columns, is bytes
        // sent.
        total.tx += v[8];
    }
    return total;
}

std::optional<double> uptime(const std::filesystem::path& root)
{
    std::ifstream in(root / "proc/uptime");
    double seconds = 0;
    // Only the first number, the uptime, is read; the idle time after it is ignored.
    if (!(in >> seconds))
        return std::nullopt;
    return seconds;
}

QString systemVersion(const std::filesystem::path& root)
{
    std::ifstream in(root / "etc/os-release");
    QString name;
    QString version;
    QString pretty;
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const QString value = unquoted(line.substr(equals + 1));
        if (key == "NAME")
            name = value;
        else if (key == "VERSION_ID")
            version = value;
        else if (key == "PRETTY_NAME")
            pretty = value;
    }
    // Example: NAME=Foo with no VERSION_ID gives "Foo"; PRETTY_NAME is used only when NAME is
    // missing or empty.
    if (!name.isEmpty())
        return version.isEmpty() ? name : name + QLatin1Char(' ') + version;
    if (!pretty.isEmpty())
        return pretty;
    // Also the result when the file is missing.
    return QStringLiteral("Linux");
}

} // namespace MachineReadings
