/*
 * Mirrors the desktop's sound, power, backlight, Wi-Fi, Bluetooth and color-scheme services into
 * published fields, and forwards the panel's controls back to them. start() either uses the
 * services given to the constructor or, when all of them are null, builds this machine's own in
 * Owned. follow() then subscribes to the services' change signals, and a QTimer runs refresh()
 * every refreshSeconds. Each apply step reads one service and writes through setters that emit
 * only on a real change. Edits stamp a time from the clock, and held() makes the matching apply
 * step skip that field for editHold seconds, so a stale reading cannot undo a tap.
 */
#include "Modules/System/SystemState.h"

#include "Base/TimerTrace.h"
#include "Platform/SoundOutput.h"
#include "Platform/Backlight.h"
#include "Platform/BluetoothRadio.h"
#include "Platform/ColorScheme.h"
#include "Platform/DesktopActions.h"
#include "Platform/PowerSource.h"
#include "Platform/SessionControl.h"
#include "Platform/WifiRadio.h"

#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>

namespace {

// One process-wide timer starts on the first call, so readings count up from about 0. It is used
// whenever no clock is given.
double steadySeconds()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return double(timer.nsecsElapsed()) / 1e9;
}

double clamped(double level)
{
    // Values at or below 0 become 0, and so does NaN because the comparison fails; values above 1
    // become 1, so 1.3 gives 1.0 and -0.2 gives 0.0.
    return level > 0 ? std::min(level, 1.0) : 0.0;
}

} // namespace

// The services this state made itself, destroyed with it (the keep-awake
// hold ends with its session control).
struct SystemState::Owned {
    // The declaration order sets destruction order: backlight is destroyed before the session it
    // was given.
    std::unique_ptr<SoundOutput> audio;
    std::unique_ptr<PowerSource> power;
    std::unique_ptr<WifiRadio> wifi;
    std::unique_ptr<BluetoothRadio> bluetooth;
    std::unique_ptr<ColorScheme> colorScheme;
    std::unique_ptr<SessionControl> session;
    std::unique_ptr<Backlight> backlight;
    std::unique_ptr<DesktopActions> desktop;

    SystemState::Services services() const
    {
        // Raw pointers in the order of Services' fields; they stay valid only while this Owned
        // lives.
        return {audio.get(), power.get(), wifi.get(), bluetooth.get(), colorScheme.get(),
                session.get(), backlight.get(), desktop.get()};
    }
};

SystemState::SystemState(QObject* parent) : QObject(parent), m_clock(&steadySeconds) {}

// An empty clock falls back to steadySeconds, so now() can always be called.
SystemState::SystemState(Services services, Clock clock, QObject* parent)
    : QObject(parent), m_services(services), m_clock(clock ? std::move(clock) : Clock(&steadySeconds))
{}

SystemState::~SystemState() = default;

void SystemState::start()
{
    if (m_started)
        return;
    m_started = true;
    // Services are built only when all of them are null; if even one is given, the rest stay null
    // and read as absent.
    if (!m_services.audio && !m_services.power && !m_services.wifi && !m_services.bluetooth &&
        !m_services.colorScheme && !m_services.session && !m_services.backlight && !m_services.desktop) {
        m_owned = std::make_unique<Owned>();
        // With a shared output, none is made here; the shared one is put in after services()
        // copies the null audio pointer.
        if (!m_sharedAudio)
            m_owned->audio = std::make_unique<PulseSoundOutput>();
        m_owned->power = std::make_unique<UPowerSource>();
        m_owned->wifi = std::make_unique<NetworkManagerWifi>();
        m_owned->bluetooth = std::make_unique<BlueZRadio>();
        m_owned->colorScheme = std::make_unique<PortalColorScheme>();
        m_owned->session = std::make_unique<LogindSessionControl>();
        // The session is created first because the backlight takes it by reference.
        m_owned->backlight = std::make_unique<SysfsBacklight>(SysfsBacklight::standardFolder(), *m_owned->session);
        m_owned->desktop = std::make_unique<LinuxDesktopActions>();
        m_services = m_owned->services();
        if (m_sharedAudio)
            m_services.audio = m_sharedAudio;
    }
    // The services are subscribed to first, then read once so the fields hold real values before
    // the first tick, and only then is the timer armed.
    follow();
    refresh();
    // 1.5 seconds becomes 1500 ms.
    m_timer.setInterval(int(refreshSeconds * 1000));
    connect(&m_timer, &QTimer::timeout, this, &SystemState::tick);
    m_timer.start();
}

void SystemState::tick()
{
    TimerTrace::tick(QStringLiteral("system"));
    // With no awake check set, every tick refreshes.
    if (!m_awake || m_awake())
        refresh();
}

void SystemState::loadDemo()
{
    // This replaces any services start() made. No timer is armed, so values change only through
    // controls and the demo services' signals.
    m_owned = std::make_unique<Owned>();
    auto audio = std::make_unique<DemoSoundOutput>();
    audio->setReading({true, 0.62, QStringLiteral("Built-in Audio Analog Stereo"), false});
    auto power = std::make_unique<DemoPowerSource>();
    power->setReading(PowerSource::Reading{true, 84, false, false});
    auto wifi = std::make_unique<DemoWifiRadio>();
    wifi->setReading(WifiRadio::Reading{true, QStringLiteral("Studio")});
    auto bluetooth = std::make_unique<DemoBluetoothRadio>();
    bluetooth->setReading(BluetoothRadio::Reading{true, true});
    bluetooth->setDevices(QList<BluetoothRadio::Device>{{QStringLiteral("AirPods Pro"), true, 76}});
    auto scheme = std::make_unique<DemoColorScheme>();
    scheme->setReading(true);
    auto backlight = std::make_unique<DemoBacklight>();
    backlight->level = 0.7;
    m_owned->audio = std::move(audio);
    m_owned->power = std::move(power);
    m_owned->wifi = std::move(wifi);
    m_owned->bluetooth = std::move(bluetooth);
    m_owned->colorScheme = std::move(scheme);
    m_owned->session = std::make_unique<DemoSessionControl>();
    m_owned->backlight = std::move(backlight);
    m_owned->desktop = std::make_unique<DemoDesktopActions>();
    m_services = m_owned->services();
    follow();
    refresh();
}

void SystemState::follow()
{
    const Services& s = m_services;
    // The search path is looked at once: a program installed later counts from the next launch.
    setCanShareNearby(s.desktop && s.desktop->canSendFiles());
    if (s.audio)
        connect(s.audio, &SoundOutput::readingChanged, this, &SystemState::applyAudio);
    if (s.power)
        connect(s.power, &PowerSource::readingChanged, this, &SystemState::applyPower);
    if (s.wifi)
        connect(s.wifi, &WifiRadio::readingChanged, this, [this] {
            // A fresh answer from the system wins over a switch just flipped.
            m_lastWifiToggle = distantPast;
            applyWifi();
        });
    if (s.bluetooth)
        connect(s.bluetooth, &BluetoothRadio::readingChanged, this, [this] {
            // The same rule holds for Bluetooth: a pushed reading ends the toggle hold.
            m_lastBluetoothToggle = distantPast;
            applyBluetooth();
        });
    if (s.colorScheme) {
        connect(s.colorScheme, &ColorScheme::darkChanged, this, [this] {
            m_lastDarkToggle = distantPast;
            applyColorScheme();
        });
        // canSwitch changes have no hold and are published as they come.
        connect(s.colorScheme, &ColorScheme::canSwitchChanged, this,
                [this] { setCanSwitchDarkMode(m_services.colorScheme->canSwitch()); });
    }
}

void SystemState::refresh()
{
    // Each apply step checks its own hold and its own missing service, so one absent service does
    // not stop the others.
    applyPower();
    applyAudio();
    applyBrightness();
    applyWifi();
    applyBluetooth();
    applyColorScheme();
    if (m_services.colorScheme)
        setCanSwitchDarkMode(m_services.colorScheme->canSwitch());
}

void SystemState::applyPower()
{
    // With no power service, the state reads as having no battery.
    if (!m_services.power) {
        setHasBattery(false);
        return;
    }
    const std::optional<PowerSource::Reading> reading = m_services.power->reading();
    // No answer yet leaves every power field as it was, including powerKnown.
    if (!reading)
        return;
    // Without a battery the other fields keep what they last knew.
    if (!reading->hasBattery) {
        setHasBattery(false);
        setPowerKnown();
        return;
    }
    setBatteryPercent(reading->percent);
    setCharging(reading->charging);
    setOnACPower(reading->onAC);
    // hasBattery is set after percent, charging and AC, so a hasBatteryChanged listener already
    // sees the new values.
    setHasBattery(true);
    setPowerKnown();
}

void SystemState::setPowerKnown()
{
    if (m_powerKnown)
        return;
    m_powerKnown = true;
    Q_EMIT powerKnownChanged();
}

void SystemState::applyAudio()
{
    // During a volume hold, nothing from the reading is applied, not even the name or the mute
    // state.
    if (!m_services.audio || held(m_lastVolumeEdit))
        return;
    const SoundOutput::Reading reading = m_services.audio->reading();
    if (!reading.hasDevice)
        return;
    // Volume and name may be missing from a reading; a missing one keeps its last value, while
    // muted always applies.
    if (reading.volume)
        setVolumeField(*reading.volume);
    if (reading.name)
        setOutputName(*reading.name);
    setMutedField(reading.muted);
}

void SystemState::applyBrightness()
{
    if (held(m_lastBrightnessEdit))
        return;
    const std::optional<double> level = m_services.backlight ? m_services.backlight->read() : std::nullopt;
    // A missing backlight or a failed read marks brightness unavailable, but the last level stays.
    if (!level) {
        setBrightnessAvailable(false);
        return;
    }
    setBrightnessAvailable(true);
    setBrightnessField(*level);
}

void SystemState::applyWifi()
{
    if (held(m_lastWifiToggle))
        return;
    // With no Wi-Fi service, the fields take a default-constructed Reading's values instead of
    // keeping their own.
    const std::optional<WifiRadio::Reading> reading =
        m_services.wifi ? m_services.wifi->reading() : std::optional(WifiRadio::Reading{});
    if (!reading)
        return;
    setWifiOn(reading->on);
    setWifiNetwork(reading->network);
}

void SystemState::applyBluetooth()
{
    // Unlike Wi-Fi, a missing Bluetooth service leaves every Bluetooth field as it was.
    if (held(m_lastBluetoothToggle) || !m_services.bluetooth)
        return;
    const std::optional<BluetoothRadio::Reading> reading = m_services.bluetooth->reading();
    if (!reading)
        return;
    setBluetoothAvailable(reading->available);
    // For an unavailable adapter, the on and known fields keep their last values.
    if (!reading->available)
        return;
    setBluetoothOn(reading->powered);
    // known becomes true only here, after a reading with an available adapter.
    setBluetoothKnown(true);
}

void SystemState::applyColorScheme()
{
    if (held(m_lastDarkToggle) || !m_services.colorScheme)
        return;
    // When dark() gives none, the current value stays.
    if (const std::optional<bool> dark = m_services.colorScheme->dark())
        setDarkMode(*dark);
}

void SystemState::setVolume(double level)
{
    const double value = clamped(level);
    setVolumeField(value);
    // The stamp is taken even when there is no device, so audio readings are held off for 1.5
    // seconds either way.
    m_lastVolumeEdit = now();
    if (!m_services.audio || !m_services.audio->reading().hasDevice)
        return;
    if (m_services.audio->reading().volume)
        m_services.audio->setVolume(value);
    // Raising the volume from muted also unmutes: muted at 0.4 and dragged to 0.5 unmutes, while
    // dragging to 0 keeps the mute.
    if (m_muted && value > 0) {
        m_services.audio->setMuted(false);
        setMutedField(false);
    }
}

void SystemState::setBrightness(double level)
{
    const double value = clamped(level);
    setBrightnessField(value);
    m_lastBrightnessEdit = now();
    if (m_services.backlight)
        m_services.backlight->write(value);
}

void SystemState::toggleMute()
{
    if (!m_services.audio || !m_services.audio->reading().hasDevice)
        return;
    // Mute stamps no hold, so the next audio reading can correct it at once.
    const bool muted = !m_muted;
    setMutedField(muted);
    m_services.audio->setMuted(muted);
}

void SystemState::toggleWifi()
{
    // The field flips even when there is no Wi-Fi service, because it is set before the service
    // check.
    const bool target = !m_wifiOn;
    setWifiOn(target);
    m_lastWifiToggle = now();
    if (m_services.wifi)
        m_services.wifi->setEnabled(target);
}

void SystemState::toggleBluetooth()
{
    if (!m_bluetoothAvailable || !m_services.bluetooth)
        return;
    // Before the first reading the power state is unknown, so a tap only asks for a reading and
    // does not flip a guess.
    if (!m_bluetoothKnown) {
        applyBluetooth();
        return;
    }
    const bool target = !m_bluetoothOn;
    setBluetoothOn(target);
    m_lastBluetoothToggle = now();
    m_services.bluetooth->setPowered(target);
}

void SystemState::toggleDarkMode()
{
    if (!m_canSwitchDarkMode || !m_services.colorScheme)
        return;
    const bool target = !m_darkMode;
    setDarkMode(target);
    m_lastDarkToggle = now();
    m_services.colorScheme->setDark(target);
}

void SystemState::toggleKeepAwake()
{
    if (!m_services.session)
        return;
    // Releasing also cancels a request still pending: clearing m_awakePending makes the callback
    // below ignore its answer.
    if (m_keepAwake) {
        m_services.session->releaseAwake();
        m_awakePending = false;
        setKeepAwake(false);
        return;
    }
    // A second tap while a request is pending is ignored.
    if (m_awakePending)
        return;
    m_awakePending = true;
    // The QPointer lets the callback notice that the state was destroyed before the answer came.
    m_services.session->holdAwake([self = QPointer<SystemState>(this)](bool granted) {
        if (!self || !self->m_awakePending)
            return;
        self->m_awakePending = false;
        // A refused hold leaves keepAwake false and allows a new attempt.
        if (granted)
            self->setKeepAwake(true);
    });
}

void SystemState::sleepDisplay()
{
    if (m_services.desktop)
        m_services.desktop->sleepDisplays();
}

void SystemState::openNearbySharing()
{
    // canSendFiles is asked again at tap time, while canShareNearby was fixed once in follow().
    if (m_services.desktop && m_services.desktop->canSendFiles())
        m_services.desktop->sendFiles();
}

void SystemState::lockScreen()
{
    if (m_services.session)
        m_services.session->lockScreen();
}

void SystemState::openSettings()
{
    if (m_services.desktop)
        m_services.desktop->openSettings();
}

// ---- Fields ----

void SystemState::setVolumeField(double value)
{
    // Each field setter emits only when assignIfChanged reports a change, so a refresh that
    // repeats the same reading sends no signals.
    if (assignIfChanged(m_volume, value))
        Q_EMIT volumeChanged();
}

void SystemState::setMutedField(bool muted)
{
    if (assignIfChanged(m_muted, muted))
        Q_EMIT isMutedChanged();
}

void SystemState::setBrightnessField(double value)
{
    if (assignIfChanged(m_brightness, value))
        Q_EMIT brightnessChanged();
}

void SystemState::setBrightnessAvailable(bool available)
{
    if (assignIfChanged(m_brightnessAvailable, available))
        Q_EMIT brightnessAvailableChanged();
}

void SystemState::setWifiOn(bool on)
{
    if (assignIfChanged(m_wifiOn, on))
        Q_EMIT wifiOnChanged();
}

void SystemState::setWifiNetwork(const std::optional<QString>& network)
{
    if (assignIfChanged(m_wifiNetwork, network))
        Q_EMIT wifiNetworkChanged();
}

void SystemState::setBluetoothOn(bool on)
{
    if (assignIfChanged(m_bluetoothOn, on))
        Q_EMIT bluetoothOnChanged();
}

void SystemState::setBluetoothAvailable(bool available)
{
    if (assignIfChanged(m_bluetoothAvailable, available))
        Q_EMIT bluetoothAvailableChanged();
}

void SystemState::setBluetoothKnown(bool known)
{
    if (assignIfChanged(m_bluetoothKnown, known))
        Q_EMIT bluetoothKnownChanged();
}

void SystemState::setDarkMode(bool dark)
{
    if (assignIfChanged(m_darkMode, dark))
        Q_EMIT darkModeChanged();
}

void SystemState::setKeepAwake(bool on)
{
    if (assignIfChanged(m_keepAwake, on))
        Q_EMIT keepAwakeChanged();
}

void SystemState::setCanSwitchDarkMode(bool can)
{
    if (assignIfChanged(m_canSwitchDarkMode, can))
        Q_EMIT canSwitchDarkModeChanged();
}

void SystemState::setCanShareNearby(bool can)
{
    if (assignIfChanged(m_canShareNearby, can))
        Q_EMIT canShareNearbyChanged();
}
