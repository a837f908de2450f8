/*
 * Tests LinuxPermissionProbe against a temporary folder that holds the calendar, tasks, model,
 * sound card list and process folder it is given, with the data folders redirected there and the
 * system bus pointed at a path that does not exist. The first test creates files after the probe
 * is built and expects the answers to follow, so each state() call reads what is on disk at that
 * moment. The second test checks installed and running targets, found from desktop entries and
 * from the comm files of numbered process folders.
 */
#include "Platform/PermissionProbe.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using corvel::test::ScopedEnv;
using corvel::test::TempDir;

namespace {

// Makes the parent folders first, because the stream does not create them; each call replaces the
// file, which lets a test rewrite the sound card list.
void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// Each test gets a new folder, and the desktop entries it writes under data and shared lie where
// the probe looks for them.
struct LinuxPermissionProbeTest : ::testing::Test {
    TempDir dir;
    // Never the machine's own bus: the probe then answers from files alone.
    ScopedEnv systemBus{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus"};
    ScopedEnv dataHome{"XDG_DATA_HOME", (dir / "data").string()};
    ScopedEnv dataDirs{"XDG_DATA_DIRS", (dir / "shared").string()};

    // The values follow the order calendar, tasks, model, sound card list, process folder; none of
    // these exists yet when the fixture starts.
    LinuxPermissionProbe::Paths paths()
    {
        return {q(dir / "calendar.ics"), q(dir / "tasks.ics"), q(dir / "model"), q(dir / "pcm"),
                q(dir / "proc")};
    }
};

TEST_F(LinuxPermissionProbeTest, ReadsWhatTheSessionAllows)
{
    LinuxPermissionProbe probe(paths());
    EXPECT_EQ(probe.state(AppPermission::calendar), PermissionState::notAsked) << "no calendar yet";
    EXPECT_EQ(probe.state(AppPermission::microphone), PermissionState::notAsked) << "no sound card list";
    EXPECT_EQ(probe.state(AppPermission::speech), PermissionState::notAsked);
    EXPECT_EQ(probe.state(AppPermission::location), PermissionState::notAsked) << "no bus to ask";
    EXPECT_EQ(probe.state(AppPermission::screenRecording), PermissionState::notAsked)
        << "no X server offscreen";
    EXPECT_EQ(probe.state(AppPermission::accessibility), PermissionState::notAsked);

    write(dir / "calendar.ics", "BEGIN:VCALENDAR\nEND:VCALENDAR\n");
    // A card line that lists playback only leaves the microphone not asked; the rewrite below adds
    // a capture field and turns it to granted.
    write(dir / "pcm", "00-00: ALC3246 Analog : ALC3246 Analog : playback 1\n");
    // A model folder that exists is enough for speech to count as granted.
    fs::create_directories(dir / "model");
    EXPECT_EQ(probe.state(AppPermission::calendar), PermissionState::granted);
    EXPECT_EQ(probe.state(AppPermission::microphone), PermissionState::notAsked) << "playback only";
    EXPECT_EQ(probe.state(AppPermission::speech), PermissionState::granted);

    write(dir / "pcm", "00-00: ALC3246 Analog : ALC3246 Analog : playback 1 : capture 1\n");
    EXPECT_EQ(probe.state(AppPermission::microphone), PermissionState::granted);

    write(dir / "tasks.ics", "");
    // A tasks file that exists but has no permissions reads as denied, unlike a missing file,
    // which reads as not asked.
    fs::permissions(dir / "tasks.ics", fs::perms::none);
    if (::geteuid() != 0) { // root reads anything
        EXPECT_EQ(probe.state(AppPermission::reminders), PermissionState::denied);
    }
}

TEST_F(LinuxPermissionProbeTest, FindsTargetsByDesktopEntryAndRunningProcess)
{
    write(dir / "data/applications/firefox-esr.desktop", "[Desktop Entry]\nName=Firefox ESR\n");
    write(dir / "shared/applications/org.gnome.Notes.desktop", "[Desktop Entry]\nName=Notes\n");
    write(dir / "proc/4242/comm", "firefox-esr\n");
    write(dir / "proc/4243/comm", "bash\n");
    // The self folder is not numbered, so its comm is not read as a process and the target it
    // would match counts neither as installed nor as running.
    write(dir / "proc/self/comm", "spotify\n");
    LinuxPermissionProbe probe(paths());

    EXPECT_TRUE(probe.isInstalled(QStringLiteral("org.mozilla.firefox")));
    EXPECT_TRUE(probe.isInstalled(QStringLiteral("org.gnome.Notes")));
    EXPECT_FALSE(probe.isInstalled(QStringLiteral("com.spotify.Client")));
    // This id counts as installed even with no files, yet it is not running under the offscreen
    // platform.
    EXPECT_TRUE(probe.isInstalled(QStringLiteral("org.x.Xorg"))) << "always listed";

    EXPECT_EQ(probe.determine(QStringLiteral("org.mozilla.firefox")), AutomationState::allowed);
    EXPECT_EQ(probe.determine(QStringLiteral("com.spotify.Client")), AutomationState::notRunning)
        << "only numbered entries are processes";
    EXPECT_EQ(probe.determine(QStringLiteral("org.gnome.Notes")), AutomationState::notRunning);
    EXPECT_EQ(probe.determine(QStringLiteral("org.x.Xorg")), AutomationState::notRunning) << "offscreen";
    // waitFor blocks until the coroutine finishes; starting the target hidden gives false here.
    EXPECT_FALSE(QCoro::waitFor(probe.launchHidden(QStringLiteral("org.gnome.Notes"))));
}

} // namespace
