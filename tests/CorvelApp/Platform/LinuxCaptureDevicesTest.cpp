#include "Platform/LinuxCaptureDevices.h"
#include "Platform/SoundOutput.h"
#include "Platform/VideoDeviceWatch.h"

#include "HeldPool.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using corvel::test::TempDir;

namespace {

// A /proc look-alike: one folder per process with an fd folder of links.
void addProcess(const TempDir& proc, const std::string& pid, std::initializer_list<std::string> targets)
{
    const fs::path fd = proc.path() / pid / "fd";
    fs::create_directories(fd);
    int n = 0;
    for (const std::string& target : targets)
        fs::create_symlink(target, fd / std::to_string(n++));
}

void touch(const fs::path& file)
{
    std::ofstream{file};
}

// A file descriptor of the test process, closed when it goes.
class OpenFile {
public:
    explicit OpenFile(const fs::path& file) : m_fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() { close(); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    bool isOpen() const { return m_fd >= 0; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Waits for the watch to report a change, which its inotify events bring.
bool changesTo(VideoDeviceWatch& watch, bool inUse)
{
    if (watch.inUse() == inUse)
        return true;
    QSignalSpy spy(&watch, &VideoDeviceWatch::inUseChanged);
    while (watch.inUse() != inUse)
        if (!spy.wait(5000))
            return false;
    return true;
}

bool settles(VideoDeviceWatch& watch)
{
    QSignalSpy spy(&watch, &VideoDeviceWatch::settled);
    return watch.isSettled() || spy.wait(10000);
}

} // namespace

TEST(LinuxCaptureDevicesTest, OnlyARunningInputCountsAsRecording)
{
    using Source = PulseSoundOutput::CaptureSource;
    struct Row {
        const char* name;
        Source source;
        bool recording;
    };
    const Row rows[] = {
        {"microphone running",
         {"alsa_input.pci-0000_00_1f.3.analog-stereo", std::nullopt, "sound", true},
         true},
        {"microphone not recorded from", {"alsa_input.usb", std::nullopt, "sound", false}, false},
        {"a recorded output monitor is no microphone",
         {"alsa_output.hdmi.monitor", 3, "monitor", true},
         false},
        {"monitor given by the output it taps only", {"speakers-tap", 0, "", true}, false},
        {"monitor by name only", {"hdmi.monitor", std::nullopt, "", true}, false},
        {"monitor by device class only", {"tap", std::nullopt, "monitor", true}, false},
        {"a virtual input counts", {"bluez_input.headset", std::nullopt, "", true}, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PulseSoundOutput::recordsInput(row.source), row.recording) << row.name;
}

TEST(LinuxCaptureDevicesTest, FindsOpenVideoNodesOfTheUsersProcesses)
{
    TempDir proc;
    addProcess(proc, "100", {"/dev/null", "socket:[1234]", "/dev/snd/pcmC0D0c"});
    addProcess(proc, "self", {"/dev/video0"}); // not a process folder
    addProcess(proc, "200", {"/dev/videodrome", "/dev/video1 (deleted)", "/dev/v4l/video3"});
    EXPECT_TRUE(VideoDeviceWatch::openNodes(proc.path(), ::getuid(), "/dev").empty());

    addProcess(proc, "300", {"/dev/pts/1", "/dev/video2"});
    addProcess(proc, "400", {"/dev/video2", "/dev/video10"});
    EXPECT_EQ(VideoDeviceWatch::openNodes(proc.path(), ::getuid(), "/dev"),
              (std::set<std::string>{"video2", "video10"}));
    EXPECT_TRUE(VideoDeviceWatch::openNodes(proc.path(), ::getuid() + 1, "/dev").empty())
        << "another user's process";
    EXPECT_TRUE(VideoDeviceWatch::openNodes(proc.path(), ::getuid(), "/srv").empty()) << "another folder";
    EXPECT_TRUE(VideoDeviceWatch::openNodes(proc.path() / "missing", ::getuid(), "/dev").empty());
}

// A folder standing in for /dev, with real opens and closes of its files.
TEST(LinuxCaptureDevicesTest, TheWatchFollowsOpensAndClosesOfTheNodes)
{
    TempDir dev;
    touch(dev / "video0");
    touch(dev / "videodrome");
    touch(dev / "null");
    VideoDeviceWatch watch({dev.path(), "/proc"});
    watch.start();
    ASSERT_TRUE(settles(watch));
    EXPECT_FALSE(watch.inUse());
    EXPECT_EQ(watch.scanCount(), 1) << "what was open before the watch";

    {
        // Other files are not watched at all.
        OpenFile other(dev / "videodrome");
        OpenFile null(dev / "null");
        OpenFile first(dev / "video0");
        ASSERT_TRUE(first.isOpen());
        ASSERT_TRUE(changesTo(watch, true));
        EXPECT_EQ(watch.scanCount(), 1) << "an open is known without a scan";
        OpenFile second(dev / "video0");
        QSignalSpy spy(&watch, &VideoDeviceWatch::inUseChanged);
        first.close();
        second.close();
        ASSERT_TRUE(changesTo(watch, false));
        EXPECT_EQ(spy.count(), 1);
    }

    // A node that appears later is watched too; one that goes away while
    // open counts until it is closed.
    touch(dev / "video1");
    // The folder's event is waiting already; once read, the node is watched.
    QCoreApplication::processEvents();
    OpenFile added(dev / "video1");
    ASSERT_TRUE(changesTo(watch, true));
    fs::remove(dev / "video1");
    added.close();
    ASSERT_TRUE(changesTo(watch, false));
}

// inotify merges an event with the unread one before it when both are alike:
// two opens close together arrive as one, and only a scan can tell that a
// holder is left when one of them closes.
TEST(LinuxCaptureDevicesTest, MergedOpensAreSettledByTheScanOfAClose)
{
    TempDir dev;
    touch(dev / "video0");
    VideoDeviceWatch watch({dev.path(), "/proc"});
    watch.start();
    ASSERT_TRUE(settles(watch));

    OpenFile first(dev / "video0");
    OpenFile second(dev / "video0");
    ASSERT_TRUE(changesTo(watch, true));
    QSignalSpy spy(&watch, &VideoDeviceWatch::inUseChanged);
    first.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.scanCount() == 2 && !watch.isScanning(); }, 10000));
    EXPECT_TRUE(watch.inUse()) << "the second holder is still there";
    second.close();
    ASSERT_TRUE(changesTo(watch, false));
    EXPECT_EQ(spy.count(), 1) << "no flicker while the first holder left";
}

// What was open before the watch began cannot be counted: the scan at the
// start finds it, and the scan of its close finds whether another is left.
TEST(LinuxCaptureDevicesTest, NodesOpenBeforeTheWatchAreFoundAndFollowed)
{
    TempDir dev;
    touch(dev / "video0");
    OpenFile first(dev / "video0");
    OpenFile second(dev / "video0");
    VideoDeviceWatch watch({dev.path(), "/proc"});
    watch.start();
    EXPECT_FALSE(watch.isSettled()) << "the scan runs off the GUI thread";
    ASSERT_TRUE(settles(watch));
    EXPECT_TRUE(watch.inUse());
    EXPECT_EQ(watch.scanCount(), 1);

    QSignalSpy spy(&watch, &VideoDeviceWatch::inUseChanged);
    first.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.scanCount() == 2 && !watch.isScanning(); }, 10000));
    EXPECT_TRUE(watch.inUse());
    second.close();
    ASSERT_TRUE(changesTo(watch, false));
    EXPECT_EQ(spy.count(), 1);
}

// A scan the app's full workers refuse stays asked for and runs once there is
// room: the watch settles with what is open and follows it from then on.
TEST(LinuxCaptureDevicesTest, AScanTheBusyWorkersRefuseRunsOnceThereIsRoom)
{
    TempDir dev;
    touch(dev / "video0");
    OpenFile open(dev / "video0");
    VideoDeviceWatch watch({dev.path(), "/proc"});
    {
        corvel::test::HeldPool held;
        held.fill();
        watch.start();
        EXPECT_TRUE(watch.isScanning());
        EXPECT_EQ(BackgroundWork::shared().waitingForRoom(), 1);
        EXPECT_EQ(watch.scanCount(), 0) << "none started yet";
        held.release();
    }
    ASSERT_TRUE(settles(watch));
    EXPECT_TRUE(watch.inUse());
    EXPECT_EQ(watch.scanCount(), 1);
    open.close();
    ASSERT_TRUE(changesTo(watch, false));
}

TEST(LinuxCaptureDevicesTest, AnUnreadableNodeIsWatchedOnceItCanBeRead)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "every node is readable for root";
    TempDir dev;
    touch(dev / "video0");
    fs::permissions(dev / "video0", fs::perms::none);
    VideoDeviceWatch watch({dev.path(), "/proc"});
    watch.start();
    ASSERT_TRUE(settles(watch));
    fs::permissions(dev / "video0", fs::perms::owner_read);
    watch.retryUnwatched();
    OpenFile open(dev / "video0");
    ASSERT_TRUE(changesTo(watch, true));
}

TEST(LinuxCaptureDevicesTest, ProbesAnswerFromTheWatch)
{
    TempDir dev;
    touch(dev / "video0");
    LinuxCaptureDevices::Options options;
    options.deviceFolder = dev.path();
    LinuxCaptureDevices devices(options);
    QSignalSpy spy(&devices, &CaptureDevices::probed);

    OpenFile camera(dev / "video0");
    devices.probe(true);
    EXPECT_TRUE(devices.isProbing());
    EXPECT_EQ(spy.count(), 0) << "never from inside the call";
    ASSERT_TRUE(spy.wait(10000));
    ASSERT_EQ(spy.count(), 1);
    auto use = spy.takeFirst().at(0).value<CaptureUse>();
    EXPECT_TRUE(use.camera);
    EXPECT_EQ(use.microphone, false) << "no sound server connection: not recording";
    EXPECT_FALSE(devices.isProbing());

    // Once the close has arrived, the next probe says so; without the
    // microphone asked for, it has no answer for it.
    camera.close();
    for (;;) {
        devices.probe(false);
        ASSERT_TRUE(spy.wait(5000));
        use = spy.takeFirst().at(0).value<CaptureUse>();
        if (!use.camera)
            break;
    }
    EXPECT_FALSE(use.microphone.has_value());
}

TEST(LinuxCaptureDevicesTest, WithoutTheDeviceFolderNothingIsInUse)
{
    TempDir dir;
    LinuxCaptureDevices::Options options;
    options.deviceFolder = dir / "missing";
    LinuxCaptureDevices devices(options);
    QSignalSpy spy(&devices, &CaptureDevices::probed);
    devices.probe(true);
    ASSERT_TRUE(spy.wait(10000));
    const auto use = spy.takeFirst().at(0).value<CaptureUse>();
    EXPECT_FALSE(use.camera);
    EXPECT_EQ(use.microphone, false);
}
