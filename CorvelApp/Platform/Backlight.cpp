#include "Platform/Backlight.h"

#include "Platform/SessionControl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string>

namespace {

std::optional<long long> number(const std::filesystem::path& file)
{
    std::ifstream in(file);
    long long value = 0;
    if (!(in >> value))
        return std::nullopt;
    return value;
}

std::string word(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string value;
    in >> value;
    return value;
}

} // namespace

SysfsBacklight::SysfsBacklight(std::filesystem::path folder, SessionControl& session)
    : m_folder(std::move(folder)), m_session(session)
{}

std::optional<std::filesystem::path> SysfsBacklight::device(const std::filesystem::path& folder)
{
    std::error_code error;
    std::vector<std::filesystem::path> devices;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        devices.push_back(entry.path());
    // The same preference as the desktop's own tools: firmware interfaces
    // drive the panel best, raw ones least.
    std::ranges::sort(devices);
    for (const char* type : {"firmware", "platform", "raw"}) {
        for (const auto& path : devices) {
            if (word(path / "type") == type)
                return path;
        }
    }
    return std::nullopt;
}

std::optional<double> SysfsBacklight::read()
{
    const std::optional<std::filesystem::path> path = device(m_folder);
    if (!path)
        return std::nullopt;
    const std::optional<long long> level = number(*path / "brightness");
    const std::optional<long long> maximum = number(*path / "max_brightness");
    if (!level || !maximum || *maximum <= 0)
        return std::nullopt;
    return std::clamp(double(*level) / double(*maximum), 0.0, 1.0);
}

void SysfsBacklight::write(double level)
{
    const std::optional<std::filesystem::path> path = device(m_folder);
    if (!path)
        return;
    const std::optional<long long> maximum = number(*path / "max_brightness");
    if (!maximum || *maximum <= 0)
        return;
    const auto raw = quint32(std::lround(std::clamp(level, 0.0, 1.0) * double(*maximum)));
    m_session.setBrightness(QString::fromStdString(path->filename().string()), raw);
}
