// Machine statistics from fixture files of /proc and /sys (and once from the
// real ones), and the texts of rates and sizes.
#include "Modules/Stats/StatsState.h"

#include "TempDir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// FakeMachine builds a small root tree in a temporary folder. By default it has 16,000,000 kB of
// memory with 6,000,000 available, 150 busy and 850 idle CPU ticks, an uptime of 1000 s, and six
// network interfaces.
class FakeMachine {
public:
    FakeMachine()
    {
        write("etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n");
        meminfo(16'000'000, 6'000'000);
        stat(100, 0, 50, 850);
        uptime(1000);
        // These are Linux interface flags. 0x1003 is up, broadcast and multicast. 0x1002 lacks the
        // up bit, and 0x9 is up plus loopback.
        flags("enp3s0", "0x1003");
        flags("wlp2s0", "0x1003");
        flags("eth1", "0x1002");    // down
        flags("lo", "0x9");         // loopback
        flags("enlo", "0x9");       // loopback, whatever its name
        flags("docker0", "0x1003"); // not Ethernet or Wi-Fi
        net(1000, 500);
    }
    const std::filesystem::path& root() const { return dir.path(); }

    void write(const std::string& file, const std::string& text)
    {
        const auto path = dir.path() / file;
        std::filesystem::create_directories(path.parent_path());
        // Each write replaces the whole file, so a later call such as stat() or net() overwrites
        // the earlier figures.
        std::ofstream(path) << text;
    }
    void stat(uint64_t user, uint64_t nice, uint64_t system, uint64_t idle)
    {
        // The aggregate "cpu" line carries user, nice, system and idle, then six zeros. The "cpu0"
        // and "intr" lines are there to be ignored.
        write("proc/stat", "cpu  " + std::to_string(user) + " " + std::to_string(nice) + " " +
                               std::to_string(system) + " " + std::to_string(idle) +
                               " 0 0 0 0 0 0\ncpu0 1 2 3 4 0 0 0 0 0 0\nintr 1\n");
    }
    void meminfo(uint64_t totalKb, uint64_t availableKb)
    {
        // MemFree is set to 1 kB so that a reader using it instead of MemAvailable would fail.
        // Used memory here is 16,000,000 − 6,000,000 kB.
        write("proc/meminfo", "MemTotal:       " + std::to_string(totalKb) + " kB\nMemFree:  1 kB\nMemAvailable:   " +
                                  std::to_string(availableKb) + " kB\n");
    }
    void uptime(double seconds) { write("proc/uptime", std::to_string(seconds) + " 12345.00\n"); }
    void flags(const std::string& name, const std::string& value) { write("sys/class/net/" + name + "/flags", value + "\n"); }
    // The counted interfaces share `rx` and `tx`; the others carry noise that must not count.
    void net(uint64_t rx, uint64_t tx)
    {
        // The row follows /proc/net/dev: received bytes and seven more fields, then sent bytes and
        // seven more.
        auto row = [](const std::string& name, uint64_t r, uint64_t t) {
            return name + ": " + std::to_string(r) + " 1 0 0 0 0 0 0 " + std::to_string(t) + " 1 0 0 0 0 0 0\n";
        };
        // The total is split as rx/2 and rx − rx/2 so that odd totals still add up exactly. Names
        // are padded like the kernel's, and the loopback, down and docker interfaces carry large
        // counts that would show if counted.
        write("proc/net/dev", "Inter-|   Receive |  Transmit\n face |bytes packets|bytes packets\n" +
                                  row("    lo", 999999, 999999) + row("enp3s0", rx / 2, tx / 2) +
                                  row("wlp2s0", rx - rx / 2, tx - tx / 2) + row("  eth1", 777777, 777777) +
                                  row("enlo", 555555, 555555) + row("docker0", 888888, 888888));
    }

private:
    corvel::test::TempDir dir;
};


TEST(StatsState, FixedFactsComeFromTheMachine)
{
    FakeMachine machine;
    StatsState::Sources sources{machine.root(), machine.root(), QStringLiteral("studio")};
    StatsState stats(sources);
    // MemTotal is in kB, and the figure is reported in bytes at 1024 per kB.
    EXPECT_DOUBLE_EQ(stats.memoryTotal(), 16'000'000.0 * 1024);
    EXPECT_EQ(stats.computerName(), "studio");
    // The parenthesised part of PRETTY_NAME is dropped. A single-quoted value is read as well, and
    // an empty file falls back to "Linux".
    EXPECT_EQ(stats.systemVersion(), "Debian GNU/Linux 12");

    machine.write("etc/os-release", "PRETTY_NAME='Some Linux'\n");
    EXPECT_EQ(StatsState(sources).systemVersion(), "Some Linux");
    machine.write("etc/os-release", "");
    EXPECT_EQ(StatsState(sources).systemVersion(), "Linux");
}

TEST(StatsState, LoadAndRatesStartWithTheSecondSample)
{
    FakeMachine machine;
    StatsState::Sources sources{machine.root(), machine.root(), QStringLiteral("studio")};
    StatsState stats(sources);
    // Turning on takes a first sample at once. Memory, disk and uptime are filled, but CPU and
    // rates need a previous sample and stay 0.
    stats.setActive(true);
    EXPECT_TRUE(stats.active());
    EXPECT_DOUBLE_EQ(stats.cpu(), 0);
    EXPECT_DOUBLE_EQ(stats.download(), 0);
    EXPECT_DOUBLE_EQ(stats.memoryUsed(), 10'000'000.0 * 1024);
    EXPECT_GT(stats.diskTotal(), 0);
    EXPECT_DOUBLE_EQ(stats.uptime(), 1000);

    // One second: 30 busy ticks and 70 idle; 2000 bytes in, 1000 out.
    machine.stat(120, 0, 60, 920);
    machine.uptime(1001);
    machine.net(3000, 1500);
    stats.sample();
    EXPECT_NEAR(stats.cpu(), 0.3, 1e-12);
    EXPECT_NEAR(stats.download(), 2000 * 0.65, 1e-9) << "smoothed from 0";
    EXPECT_NEAR(stats.upload(), 1000 * 0.65, 1e-9);

    machine.uptime(1002);
    machine.net(5000, 2500);
    stats.sample();
    // The next second also brings 2000 bytes, giving 0.65 × 2000 + 0.35 × 1300 = 1755.
    EXPECT_NEAR(stats.download(), 2000 * 0.65 + 1300 * 0.35, 1e-9);
}

TEST(StatsState, CountersThatGoBackOrATimeThatStandsKeepTheRates)
{
    FakeMachine machine;
    StatsState::Sources sources{machine.root(), machine.root(), QStringLiteral("studio")};
    StatsState stats(sources);
    // These counts lie just under 2^32. Going from 4,294,967,000 to 4,294,967,200 over one second
    // gives 200 bytes and a rate of 130.
    machine.net(4'294'967'000ull, 100);
    stats.sample();
    machine.uptime(1001);
    machine.net(4'294'967'200ull, 300);
    stats.sample();
    const double before = stats.download();
    ASSERT_GT(before, 0);

    // The interface came back: counts restart low.
    machine.uptime(1002);
    // A count lower than the last one is not read as a wrap into a huge difference. The rate stays
    // where it was.
    machine.net(1000, 50);
    stats.sample();
    EXPECT_DOUBLE_EQ(stats.download(), before);
    // The next difference measures from the small counts.
    machine.uptime(1003);
    machine.net(2000, 60);
    stats.sample();
    // From 1000 to 2000 over one second is 1000 bytes, blended with the held rate.
    EXPECT_NEAR(stats.download(), 1000 * 0.65 + before * 0.35, 1e-9);

    // The same uptime twice: nothing to divide by.
    const double rate = stats.download();
    // Uptime stays at 1003, so the interval is zero and the grown counters must not change the
    // rate.
    machine.net(9000, 90);
    stats.sample();
    EXPECT_DOUBLE_EQ(stats.download(), rate);
}

TEST(StatsState, SwitchingOffForgetsTheNetworkButNotTheProcessor)
{
    FakeMachine machine;
    StatsState::Sources sources{machine.root(), machine.root(), QStringLiteral("studio")};
    StatsState stats(sources);
    QSignalSpy active(&stats, &StatsState::activeChanged);
    stats.setActive(true);
    stats.setActive(true);
    EXPECT_EQ(active.count(), 1) << "on while on does nothing";
    stats.setActive(false);
    EXPECT_FALSE(stats.active());

    // While off the machine worked half the time.
    machine.stat(300, 0, 150, 1150);
    machine.uptime(1100);
    machine.net(900000, 900000);
    stats.setActive(true);
    EXPECT_NEAR(stats.cpu(), 0.5, 1e-12) << "the average over the time off";
    EXPECT_DOUBLE_EQ(stats.download(), 0) << "rates wait for the second sample";
    stats.setActive(false);
}

TEST(StatsState, MissingFilesLeaveTheFiguresAlone)
{
    corvel::test::TempDir empty;
    // The first root is an empty folder and the second does not exist, so every read fails.
    StatsState::Sources sources{empty.path(), empty.path() / "nowhere", QStringLiteral("x")};
    StatsState stats(sources);
    // Two samples over missing files leave every figure at zero and the version at "Linux".
    stats.sample();
    stats.sample();
    EXPECT_DOUBLE_EQ(stats.cpu(), 0);
    EXPECT_DOUBLE_EQ(stats.memoryUsed(), 0);
    EXPECT_DOUBLE_EQ(stats.diskTotal(), 0);
    EXPECT_DOUBLE_EQ(stats.memoryTotal(), 0);
    EXPECT_EQ(stats.systemVersion(), "Linux");
}

TEST(StatsState, TheRealMachineGivesPlausibleFigures)
{
    // The default sources read the live machine, so only ranges and non-empty texts are checked.
    StatsState stats;
    stats.sample();
    stats.sample();
    EXPECT_GT(stats.memoryTotal(), 0);
    EXPECT_GT(stats.memoryUsed(), 0);
    EXPECT_LE(stats.memoryUsed(), stats.memoryTotal());
    EXPECT_GT(stats.diskTotal(), 0);
    EXPECT_LE(stats.diskFree(), stats.diskTotal());
    EXPECT_GT(stats.uptime(), 0);
    EXPECT_GE(stats.cpu(), 0);
    EXPECT_LE(stats.cpu(), 1);
    EXPECT_FALSE(stats.computerName().isEmpty());
    EXPECT_FALSE(stats.systemVersion().isEmpty());
}

TEST(StatsState, RateAndSizeTexts)
{
    struct Row {
        double bytes;
        const char* value;
        const char* unit;
    };
    // Bytes per second are shown as bits: 125,000 × 8 is 1.0 Mbps and 1,250,000 × 8 is 10.0 Mbps,
    // while 100 Mbps has no decimal. The kbps rows, 8 and 0, are whole numbers.
    const Row rows[] = {
        {125'000, "1.0", "Mbps"}, {12'500'000, "100", "Mbps"}, {125'000'000, "1.0", "Gbps"},
        {1'000, "8", "kbps"},     {0, "0", "kbps"},            {1'250'000, "10.0", "Mbps"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(StatsState::speedText(row.bytes), (StatsState::Speed{row.value, row.unit}));
    }
    // 512 GB is shown whole and 99.9 GB with one decimal. Zero still prints "0.0".
    EXPECT_EQ(StatsState::gigabytes(512e9), "512 GB");
    EXPECT_EQ(StatsState::gigabytes(99.9e9), "99.9 GB");
    EXPECT_EQ(StatsState::gigabytes(0), "0.0 GB");
    // 99.96e9 is below 100, so the one-decimal form is chosen, and rounding then prints "100.0".
    EXPECT_EQ(StatsState::gigabytes(99.96e9), "100.0 GB") << "below 100 before rounding: one decimal";
}

} // namespace
