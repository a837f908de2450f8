#pragma once

#include <QString>

#include <filesystem>
#include <optional>

class SessionControl;

// The built-in display's backlight.
class Backlight {
public:
    virtual ~Backlight() = default;
    // The level 0...1 read now; none when there is no backlight or it cannot be read.
    virtual std::optional<double> read() = 0;
    // Sets the level 0...1; without a backlight nothing happens.
    virtual void write(double level) = 0;
};

// A level held in memory: demonstration runs and tests. None until set.
class DemoBacklight final : public Backlight {
public:
    std::optional<double> read() override { return level; }
    void write(double value) override
    {
        ++writes;
        if (level)
            level = value;
    }
    std::optional<double> level;
    int writes = 0;
};

// The kernel's backlight devices in `folder` (normally /sys/class/backlight):
// the first firmware device, else platform, else raw, read directly; written
// through the login manager so that no special rights are needed.
class SysfsBacklight final : public Backlight {
public:
    SysfsBacklight(std::filesystem::path folder, SessionControl& session);
    std::optional<double> read() override;
    void write(double level) override;

    static std::filesystem::path standardFolder() { return "/sys/class/backlight"; }
    // The device chosen in `folder`; none without one.
    static std::optional<std::filesystem::path> device(const std::filesystem::path& folder);

private:
    std::filesystem::path m_folder;
    SessionControl& m_session;
};
