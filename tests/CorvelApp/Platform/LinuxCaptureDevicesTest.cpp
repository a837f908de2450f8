#include "Platform/LinuxCaptureDevices.h"

#include "TempDir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using corvel::test::TempDir;

namespace {

// A /proc look-alike: one folder per process with an fd folder of links.
void addProcess(const TempDir& proc, const std::string& pid, std::initializer_list<const char*> targets)
{
    const fs::path fd = proc.path() / pid / "fd";
    fs::create_directories(fd);
    int n = 0;
    for (const char* target : targets)
        fs::create_symlink(target, fd / std::to_string(n++));
}

void writeScript(const fs::path& file, const std::string& body)
{
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(file, fs::perms::owner_all);
}

} // namespace

TEST(LinuxCaptureDevicesTest, ReadsRunningCaptureSourcesFromPactl)
{
    struct Row {
        const char* name;
        const char* json;
        bool recording;
    };
    const Row rows[] = {
        {"no sources", "[]", false},
        {"microphone running",
         R"([{"index":1,"name":"alsa_input.pci-0000_00_1f.3.analog-stereo","state":"RUNNING","monitor_of_sink":"n/a"}])",
         true},
        {"microphone suspended", R"([{"name":"alsa_input.usb","state":"SUSPENDED","monitor_of_sink":null}])",
         false},
        {"microphone idle", R"([{"name":"alsa_input.usb","state":"IDLE"}])", false},
        {"a recorded output monitor is no microphone",
         R"([{"name":"alsa_output.hdmi.monitor","state":"RUNNING","monitor_of_sink":"alsa_output.hdmi"}])",
         false},
        {"monitor given by index", R"([{"name":"speakers-tap","state":"RUNNING","monitor_of_sink":3}])",
         false},
        {"invalid index means no monitor",
         R"([{"name":"mic","state":"RUNNING","monitor_of_sink":4294967295}])", true},
        {"monitor by device class",
         R"([{"name":"tap","state":"RUNNING","properties":{"device.class":"monitor"}}])", false},
        {"second source running",
         R"([{"name":"a.monitor","state":"RUNNING"},{"name":"bluez_input.headset","state":"running"}])",
         true},
        {"not json", "Connection failure: Connection refused", false},
        {"not a list", R"({"name":"mic","state":"RUNNING"})", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LinuxCaptureDevices::captureSourceRunning(QByteArray(row.json)), row.recording) << row.name;
}

TEST(LinuxCaptureDevicesTest, FindsOpenVideoNodesOfTheUsersProcesses)
{
    TempDir proc;
    addProcess(proc, "100", {"/dev/null", "socket:[1234]", "/dev/snd/pcmC0D0c"});
    addProcess(proc, "self", {"/dev/video0"}); // not a process folder
    addProcess(proc, "200", {"/dev/videodrome"});
    EXPECT_FALSE(LinuxCaptureDevices::videoDeviceOpen(proc.path(), ::getuid()));

    addProcess(proc, "300", {"/dev/pts/1", "/dev/video2"});
    EXPECT_TRUE(LinuxCaptureDevices::videoDeviceOpen(proc.path(), ::getuid()));
    EXPECT_FALSE(LinuxCaptureDevices::videoDeviceOpen(proc.path(), ::getuid() + 1))
        << "another user's process";
    EXPECT_FALSE(LinuxCaptureDevices::videoDeviceOpen(proc.path() / "missing", ::getuid()));
}

TEST(LinuxCaptureDevicesTest, ProbesThroughTheRealProcessAndScan)
{
    TempDir dir;
    TempDir proc;
    addProcess(proc, "42", {"/dev/video0"});
    const fs::path pactl = dir / "pactl";
    writeScript(pactl, R"(test "$*" = "-f json list sources" || exit 3
echo '[{"name":"alsa_input.usb","state":"RUNNING","monitor_of_sink":"n/a"}]')");

    LinuxCaptureDevices::Options options;
    options.procRoot = proc.path();
    options.pactl = QString::fromStdString(pactl.string());
    options.pactlTimeout = std::chrono::seconds(20);
    LinuxCaptureDevices devices(options);
    QSignalSpy spy(&devices, &CaptureDevices::probed);

    devices.probe(true);
    EXPECT_TRUE(devices.isProbing());
    ASSERT_TRUE(spy.wait(10000));
    ASSERT_EQ(spy.count(), 1);
    auto use = spy.takeFirst().at(0).value<CaptureUse>();
    EXPECT_TRUE(use.camera);
    EXPECT_EQ(use.microphone, true);
    EXPECT_FALSE(devices.isProbing());

    // Without the microphone asked for, pactl is not run.
    fs::remove(proc.path() / "42" / "fd" / "0");
    devices.probe(false);
    ASSERT_TRUE(spy.wait(10000));
    use = spy.takeFirst().at(0).value<CaptureUse>();
    EXPECT_FALSE(use.camera);
    EXPECT_FALSE(use.microphone.has_value());
}

TEST(LinuxCaptureDevicesTest, MissingOrFailingPactlReadsAsNotRecording)
{
    TempDir dir;
    TempDir proc;
    const fs::path failing = dir / "pactl";
    writeScript(failing, R"(echo '[{"name":"mic","state":"RUNNING"}]'; exit 1)");

    for (const fs::path& program : {dir / "absent", failing}) {
        LinuxCaptureDevices::Options options;
        options.procRoot = proc.path();
        options.pactl = QString::fromStdString(program.string());
        LinuxCaptureDevices devices(options);
        QSignalSpy spy(&devices, &CaptureDevices::probed);
        devices.probe(true);
        ASSERT_TRUE(spy.wait(10000)) << program;
        const auto use = spy.takeFirst().at(0).value<CaptureUse>();
        EXPECT_EQ(use.microphone, false) << program;
        EXPECT_FALSE(use.camera);
    }
}
