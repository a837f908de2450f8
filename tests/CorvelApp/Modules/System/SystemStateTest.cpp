// The system state's rules on services driven by hand, with a clock the test
// moves: the edit holds, the switches, the battery and the defaults.
#include "Modules/System/SystemState.h"

#include "DemoSystemServices.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks SystemState's own rules on the demo services from DemoSystemServices, which the test sets
// by hand, with a clock that only moves when the test moves it. make() builds a state on those
// services and the test's clock and starts it. Readings that the test pushes into a service show
// up on the state at once, while values that are pulled from a service show up only after
// refresh() or tick(). A user edit holds its value against device readings for 1.5 s of the clock.
// Moving the clock by 1 keeps the held value, and moving it by 2 lets the device value win.
// Switches flip optimistically, send a request to their service and are corrected by a later
// refresh.
class SystemStateTest : public ::testing::Test, protected corvel::test::DemoSystemServices {
protected:
    double clock = 1000;

    std::unique_ptr<SystemState> make()
    {
        auto state = std::make_unique<SystemState>(services, [this] { return clock; });
        state->start();
        return state;
    }
    void speakers(double volume, bool muted = false)
    {
        audio.setReading({true, volume, QStringLiteral("Speakers"), muted});
    }
};

TEST_F(SystemStateTest, BeforeAnyAnswerTheFieldsKeepTheirDefaults)
{
    SystemState fresh;
    EXPECT_DOUBLE_EQ(fresh.volume(), 0.5);
    EXPECT_DOUBLE_EQ(fresh.brightness(), 0.5);
    EXPECT_TRUE(fresh.hasBattery());
    EXPECT_EQ(fresh.batteryPercent(), 100);
    EXPECT_FALSE(fresh.wifiOn());
    EXPECT_EQ(fresh.outputName(), "");
    EXPECT_FALSE(fresh.wifiNetwork());
    EXPECT_FALSE(fresh.started());

    auto state = make();
    EXPECT_DOUBLE_EQ(state->volume(), 0.5) << "no output answered yet";
    EXPECT_FALSE(state->brightnessAvailable()) << "no backlight";
    EXPECT_FALSE(state->bluetoothAvailable());
    EXPECT_FALSE(state->bluetoothKnown());
    EXPECT_TRUE(state->refreshTimer().isActive());
    EXPECT_EQ(state->refreshTimer().interval(), 1500);
}

TEST_F(SystemStateTest, SetVolumeClampsAndUnmutesOnlyAboveZero)
{
    speakers(0.4, true);
    auto state = make();
    ASSERT_TRUE(state->isMuted());

    state->setVolume(-0.2);
    EXPECT_DOUBLE_EQ(state->volume(), 0);
    EXPECT_TRUE(state->isMuted()) << "zero does not unmute";
    EXPECT_TRUE(audio.reading().muted);

    state->setVolume(1.7);
    EXPECT_DOUBLE_EQ(state->volume(), 1);
    EXPECT_FALSE(state->isMuted());
    EXPECT_FALSE(audio.reading().muted) << "the device's mute is cleared too";
    EXPECT_DOUBLE_EQ(*audio.reading().volume, 1);
}

TEST_F(SystemStateTest, TheEditHoldKeepsTheSliderValueForOneAndAHalfSeconds)
{
    speakers(0.2);
    auto state = make();
    QSignalSpy volume(state.get(), &SystemState::volumeChanged);
    state->setVolume(0.4);
    ASSERT_EQ(volume.count(), 1);

    // The device reports something else within the hold: kept back.
    clock += 1.0;
    audio.setReading({true, 0.9, QStringLiteral("Headset"), true});
    state->refresh();
    EXPECT_DOUBLE_EQ(state->volume(), 0.4);
    EXPECT_EQ(state->outputName(), "Speakers");
    EXPECT_FALSE(state->isMuted());

    // After the hold, the next refresh takes the device's values.
    clock += 1.0;
    state->refresh();
    EXPECT_DOUBLE_EQ(state->volume(), 0.9);
    EXPECT_EQ(state->outputName(), "Headset");
    EXPECT_TRUE(state->isMuted());
}

TEST_F(SystemStateTest, WithoutAnOutputOnlyThePublishedVolumeChanges)
{
    auto state = make();
    state->setVolume(0.3);
    EXPECT_DOUBLE_EQ(state->volume(), 0.3);
    EXPECT_EQ(audio.writes(), 0);
    QSignalSpy muted(state.get(), &SystemState::isMutedChanged);
    state->toggleMute();
    EXPECT_EQ(muted.count(), 0) << "no output: nothing to mute";
    EXPECT_FALSE(state->isMuted());
}

TEST_F(SystemStateTest, AQuietRefreshPublishesNothing)
{
    speakers(0.3);
    power.setReading(PowerSource::Reading{true, 60, true, true});
    wifi.setReading(WifiRadio::Reading{true, QStringLiteral("Home")});
    bluetooth.setReading(BluetoothRadio::Reading{true, false});
    scheme.setReading(true);
    backlight.level = 0.25;
    auto state = make();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    const QMetaObject& meta = SystemState::staticMetaObject;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            spies.push_back(std::make_unique<QSignalSpy>(state.get(), meta.method(i)));
    }
    state->refresh();
    state->refresh();
    for (const auto& spy : spies)
        EXPECT_EQ(spy->count(), 0) << spy->signal().toStdString();
    EXPECT_EQ(state->wifiNetwork(), QStringLiteral("Home"));
    EXPECT_DOUBLE_EQ(state->brightness(), 0.25);
    EXPECT_TRUE(state->brightnessAvailable());
    EXPECT_TRUE(state->darkMode());
}

TEST_F(SystemStateTest, BatteryReadingsAndAMachineWithoutOne)
{
    auto state = make();
    power.setReading(PowerSource::Reading{true, 91, true, true});
    EXPECT_EQ(state->batteryPercent(), 91);
    EXPECT_TRUE(state->isCharging());
    EXPECT_TRUE(state->onACPower());
    EXPECT_TRUE(state->hasBattery());

    // A battery that goes away leaves the last values in place.
    power.setReading(PowerSource::Reading{false, 100, false, false});
    EXPECT_FALSE(state->hasBattery());
    EXPECT_EQ(state->batteryPercent(), 91);
    EXPECT_TRUE(state->onACPower());

    SystemState::Services none{};
    none.audio = &audio; // some service, so the state does not make its own
    SystemState desktopMachine(none, [this] { return clock; });
    desktopMachine.start();
    EXPECT_FALSE(desktopMachine.hasBattery()) << "no power source at all";
    EXPECT_EQ(desktopMachine.batteryPercent(), 100);
}

TEST_F(SystemStateTest, SwitchesFlipAtOnceAndTheSystemHasTheLastWord)
{
    wifi.setReading(WifiRadio::Reading{false, std::nullopt});
    auto state = make();
    state->toggleWifi();
    EXPECT_TRUE(state->wifiOn()) << "optimistic";
    EXPECT_EQ(wifi.requests(), QList<bool>{true});
    state->refresh();
    EXPECT_TRUE(state->wifiOn()) << "a refresh right after the tap does not flip it back";
    clock += 2;
    state->refresh();
    EXPECT_FALSE(state->wifiOn()) << "the system never switched: corrected";

    state->toggleWifi();
    wifi.setReading(WifiRadio::Reading{true, QStringLiteral("Cafe")});
    EXPECT_TRUE(state->wifiOn());
    EXPECT_EQ(state->wifiNetwork(), QStringLiteral("Cafe"));
}

TEST_F(SystemStateTest, BluetoothNeedsAControllerAndAFirstAnswer)
{
    auto state = make();
    state->toggleBluetooth();
    EXPECT_TRUE(bluetooth.requests().isEmpty()) << "no controller";

    bluetooth.setReading(BluetoothRadio::Reading{true, true});
    EXPECT_TRUE(state->bluetoothAvailable());
    EXPECT_TRUE(state->bluetoothKnown());
    EXPECT_TRUE(state->bluetoothOn());
    state->toggleBluetooth();
    EXPECT_FALSE(state->bluetoothOn());
    EXPECT_EQ(bluetooth.requests(), QList<bool>{false});
    bluetooth.setReading(BluetoothRadio::Reading{true, false});
    EXPECT_FALSE(state->bluetoothOn());
}

TEST_F(SystemStateTest, DarkStyleSwitchesOnlyWhereTheDesktopLetsIt)
{
    scheme.setReading(false);
    scheme.setCanSwitch(false);
    auto state = make();
    EXPECT_FALSE(state->canSwitchDarkMode());
    state->toggleDarkMode();
    EXPECT_FALSE(state->darkMode());
    EXPECT_TRUE(scheme.requests().isEmpty());

    scheme.setCanSwitch(true);
    EXPECT_TRUE(state->canSwitchDarkMode());
    state->toggleDarkMode();
    EXPECT_TRUE(state->darkMode());
    EXPECT_EQ(scheme.requests(), QList<bool>{true});
    // The desktop did not follow: the next refresh after the hold restores the real style.
    clock += 2;
    state->refresh();
    EXPECT_FALSE(state->darkMode());
}

TEST_F(SystemStateTest, KeepAwakeIsPublishedOnceGrantedAndReleasedOnTheSecondTap)
{
    auto state = make();
    state->toggleKeepAwake();
    EXPECT_FALSE(state->keepAwake()) << "not before the answer";
    QSignalSpy spy(state.get(), &SystemState::keepAwakeChanged);
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_TRUE(state->keepAwake());
    EXPECT_TRUE(session.holdsAwake());
    state->toggleKeepAwake();
    EXPECT_FALSE(state->keepAwake());
    EXPECT_FALSE(session.holdsAwake());

    session.grants = false;
    state->toggleKeepAwake();
    QTest::qWait(20);
    EXPECT_FALSE(state->keepAwake()) << "a refused hold changes nothing";
}

TEST_F(SystemStateTest, BrightnessFollowsTheBacklightAndItsHold)
{
    auto state = make();
    state->setBrightness(0.8);
    EXPECT_DOUBLE_EQ(state->brightness(), 0.8) << "published even without a backlight";
    clock += 2;
    state->refresh();
    EXPECT_FALSE(state->brightnessAvailable());
    EXPECT_DOUBLE_EQ(state->brightness(), 0.8) << "kept when it cannot be read";

    backlight.level = 0.5;
    state->refresh();
    EXPECT_TRUE(state->brightnessAvailable());
    EXPECT_DOUBLE_EQ(state->brightness(), 0.5);
    state->setBrightness(1.4);
    EXPECT_DOUBLE_EQ(*backlight.level, 1.0);
    backlight.level = 0.1;
    state->refresh();
    EXPECT_DOUBLE_EQ(state->brightness(), 1.0) << "held";
}

TEST_F(SystemStateTest, OneShotActionsReachTheDesktop)
{
    auto state = make();
    state->lockScreen();
    state->openSettings();
    state->openNearbySharing();
    state->sleepDisplay();
    EXPECT_EQ(session.locks(), 1);
    EXPECT_EQ(desktop.calls, (QStringList{"settings", "send", "sleep"}));
    EXPECT_TRUE(state->canShareNearby());

    desktop.sending = false;
    desktop.calls.clear();
    auto other = make();
    EXPECT_FALSE(other->canShareNearby());
    other->openNearbySharing();
    EXPECT_TRUE(desktop.calls.isEmpty());
}

TEST_F(SystemStateTest, RefreshesPauseWhileAway)
{
    auto state = make();
    bool awake = false;
    state->setAwakeCheck([&] { return awake; });
    power.setReading(PowerSource::Reading{true, 40, false, false});
    EXPECT_EQ(state->batteryPercent(), 40) << "pushed changes still apply";
    backlight.level = 0.3;
    state->tick();
    EXPECT_FALSE(state->brightnessAvailable()) << "no refresh while away";
    awake = true;
    state->tick();
    EXPECT_TRUE(state->brightnessAvailable());
}

TEST_F(SystemStateTest, TheDemonstrationShowsAPlausibleMachine)
{
    SystemState demo;
    demo.loadDemo();
    EXPECT_EQ(demo.outputName(), "Built-in Audio Analog Stereo");
    EXPECT_TRUE(demo.wifiOn());
    EXPECT_TRUE(demo.bluetoothOn());
    EXPECT_TRUE(demo.darkMode());
    EXPECT_TRUE(demo.brightnessAvailable());
    EXPECT_EQ(demo.batteryPercent(), 84);
    EXPECT_FALSE(demo.refreshTimer().isActive());
    demo.toggleMute();
    EXPECT_TRUE(demo.isMuted());
}

} // namespace
