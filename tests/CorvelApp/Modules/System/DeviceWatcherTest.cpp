// The device watcher over a USB source driven by hand and displays reported
// by identity; the symbol rule of device events.
#include "Modules/System/DeviceWatcher.h"
#include "Platform/UsbDevices.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

class DeviceWatcherTest : public ::testing::Test {
protected:
    // usb is declared before watcher, so it is built first and outlives the watcher that holds it.
    DemoUsbDevices usb;
    DeviceWatcher watcher{usb};
    std::vector<DeviceEvent> events;
    void SetUp() override
    {
        // The listener is installed in SetUp, after both members exist. A test may still replace
        // it, as WithoutAListenerNothingBreaks clears it.
        watcher.onEvent = [this](const DeviceEvent& e) { events.push_back(e); };
    }
};

TEST_F(DeviceWatcherTest, NothingIsReportedBeforeStartAndStartingTwiceWatchesOnce)
{
    // Attaching before start() must neither report an event nor start the USB source.
    usb.attach(QStringLiteral("/1"), QStringLiteral("Keyboard"));
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(usb.started());
    watcher.start();
    watcher.start();
    EXPECT_TRUE(usb.started());
    usb.attach(QStringLiteral("/2"), QStringLiteral("Desk Webcam"));
    ASSERT_EQ(events.size(), 1u) << "one event, not one per start";
}

TEST_F(DeviceWatcherTest, UsbNamesAreTrimmedAndTheMachinesOwnFunctionsAreSkipped)
{
    watcher.start();
    struct Row {
        const char* name;
        bool reported;
        const char* shown;
        const char* symbol;
    };
    // Each row gives the raw USB name, whether an event is expected, the trimmed name shown, and
    // the symbol. A blank name becomes "USB device", and hubs, host controllers and a bare "USB
    // Controller" are dropped while "Game Controller" is kept.
    const Row rows[] = {
        {"  Desk Webcam\n", true, "Desk Webcam", "web.camera.fill"},
        {"Magic Keyboard", true, "Magic Keyboard", "keyboard.fill"},
        {"Magic Trackpad", true, "Magic Trackpad", "computermouse.fill"},
        {"USB Microphone", true, "USB Microphone", "iphone"},
        {"Game Controller", true, "Game Controller", "gamecontroller.fill"},
        {"USB Controller", false, "", ""},
        {"4-Port USB 3.0 Hub", false, "", ""},
        {"xHCI Host Controller", false, "", ""},
        {"Linux Foundation 2.0 root hub", false, "", ""},
        {"", true, "USB device", "cable.connector"},
        {"Portable SSD T7", true, "Portable SSD T7", "externaldrive.fill"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clearing per row makes the size checks count only the attach of that row.
        events.clear();
        // Every row attaches at the same path "/x" with no detach in between, so a repeated path
        // must still report.
        usb.attach(QStringLiteral("/x"), QString::fromUtf8(row.name));
        if (!row.reported) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, DeviceEvent::Kind::usb);
        EXPECT_EQ(events[0].name, row.shown);
        EXPECT_TRUE(events[0].connected);
        EXPECT_EQ(events[0].symbol(), row.symbol);
    }
    events.clear();
    // Detaching the same path reports the device with connected false.
    usb.detach(QStringLiteral("/x"), QStringLiteral("Desk Webcam"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].connected);
}

TEST_F(DeviceWatcherTest, AHubWithTwoDevicesGivesOneEventPerDevice)
{
    watcher.start();
    // The hub at "/1" is dropped, but each device behind it at "/1/1" and "/1/2" gives its own
    // event. "Card Reader" takes the drive symbol, as the SSD does.
    usb.attach(QStringLiteral("/1"), QStringLiteral("USB2.0 Hub"));
    usb.attach(QStringLiteral("/1/1"), QStringLiteral("Wireless Mouse"));
    usb.attach(QStringLiteral("/1/2"), QStringLiteral("Card Reader"));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "Wireless Mouse");
    EXPECT_EQ(events[1].symbol(), "externaldrive.fill");
}

TEST_F(DeviceWatcherTest, DisplaysAreNamedByTheirOwnIdentity)
{
    watcher.start();
    // Two external displays beside the built-in one: connecting B names B.
    watcher.displayAdded({QStringLiteral("DP-2"), QStringLiteral("Dell"), QStringLiteral("U2720Q")});
    watcher.displayAdded({QStringLiteral("HDMI-1"), QStringLiteral("LG"), QStringLiteral("LG UltraFine")});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "Dell U2720Q");
    // The model "LG UltraFine" already holds the maker "LG", so the maker is not put in front
    // again.
    EXPECT_EQ(events[1].name, "LG UltraFine") << "the model already says who made it";
    EXPECT_EQ(events[1].symbol(), "display");

    // Leaving names the one that left, with the warning symbol.
    watcher.displayRemoved({QStringLiteral("DP-2"), QStringLiteral("Dell"), QStringLiteral("U2720Q")});
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].name, "Dell U2720Q");
    EXPECT_FALSE(events[2].connected);
    EXPECT_EQ(events[2].symbol(), "display.trianglebadge.exclamationmark");

    // Without maker and model the connector names the display. With nothing at all, the name falls
    // back to "Display".
    EXPECT_EQ(DeviceWatcher::displayName({QStringLiteral("HDMI-2"), {}, {}}), "HDMI-2");
    EXPECT_EQ(DeviceWatcher::displayName({}), "Display");
}

TEST_F(DeviceWatcherTest, WithoutAListenerNothingBreaks)
{
    // With no listener, USB and display events must be dropped without calling an empty function.
    watcher.onEvent = nullptr;
    watcher.start();
    usb.attach(QStringLiteral("/1"), QStringLiteral("Keyboard"));
    watcher.displayAdded({QStringLiteral("DP-1"), {}, {}});
    SUCCEED();
}

TEST(DeviceEvent, SymbolsOfBluetoothOutputs)
{
    // For Bluetooth, a name holding "Speaker" gets the speaker symbol, and any other name gets the
    // generic wave symbol.
    EXPECT_EQ((DeviceEvent{DeviceEvent::Kind::bluetooth, QStringLiteral("Office Speaker"), true}.symbol()),
              "hifispeaker.fill");
    EXPECT_EQ((DeviceEvent{DeviceEvent::Kind::bluetooth, QStringLiteral("Something"), true}.symbol()), "wave.3.right");
}

TEST(UdevUsbDevices, NamesComeFromTheProductThenTheHardwareDatabase)
{
    // The arguments are tried in order: the product text trimmed, then the second text, then the
    // third with underscores turned into spaces. A blank "  " counts as absent, and all null gives
    // an empty name.
    EXPECT_EQ(UdevUsbDevices::nameOf(" Desk Webcam \n", "Webcam C920", "HD_Pro_Webcam"), "Desk Webcam");
    EXPECT_EQ(UdevUsbDevices::nameOf(nullptr, "Webcam C920", "HD_Pro_Webcam"), "Webcam C920");
    EXPECT_EQ(UdevUsbDevices::nameOf("  ", nullptr, "HD_Pro_Webcam"), "HD Pro Webcam");
    EXPECT_EQ(UdevUsbDevices::nameOf(nullptr, nullptr, nullptr), "");
}

TEST(UdevUsbDevices, StartsOnThisMachineAndReportsNothingPresent)
{
    UdevUsbDevices usb;
    int reported = 0;
    QObject::connect(&usb, &UsbDevices::attached, [&] { ++reported; });
    // Whether udev starts depends on the host, so the test only demands that a second start gives
    // the same result as the first.
    const bool first = usb.start();
    EXPECT_EQ(usb.start(), first) << "a second start says the same";
    // Processing events lets any queued attached signals fire. Devices already present must not be
    // reported.
    QCoreApplication::processEvents();
    EXPECT_EQ(reported, 0);
}

} // namespace
