#pragma once

#include "Base/Published.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class SoundOutput;
class Backlight;
class BluetoothRadio;
class ColorScheme;
class DesktopActions;
class PowerSource;
class SessionControl;
class WifiRadio;

// The machine's sound, display, power, Wi-Fi, Bluetooth and dark style for
// the panel, and the controls that change them. The desktop's services push
// their changes; a 1.5-second refresh (while the user is there) applies what
// an edit hold kept back and reads the backlight. A control sets its field at
// once and the system corrects it when it answers. GUI thread only.
class SystemState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged FINAL)
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY isMutedChanged FINAL)
    Q_PROPERTY(double brightness READ brightness NOTIFY brightnessChanged FINAL)
    Q_PROPERTY(bool brightnessAvailable READ brightnessAvailable NOTIFY brightnessAvailableChanged FINAL)
    Q_PROPERTY(bool hasBattery READ hasBattery WRITE setHasBattery NOTIFY hasBatteryChanged FINAL)
    Q_PROPERTY(int batteryPercent READ batteryPercent WRITE setBatteryPercent NOTIFY batteryPercentChanged FINAL)
    Q_PROPERTY(bool isCharging READ isCharging WRITE setCharging NOTIFY isChargingChanged FINAL)
    Q_PROPERTY(bool onACPower READ onACPower WRITE setOnACPower NOTIFY onACPowerChanged FINAL)
    Q_PROPERTY(bool wifiOn READ wifiOn NOTIFY wifiOnChanged FINAL)
    Q_PROPERTY(bool bluetoothOn READ bluetoothOn NOTIFY bluetoothOnChanged FINAL)
    Q_PROPERTY(bool bluetoothAvailable READ bluetoothAvailable NOTIFY bluetoothAvailableChanged FINAL)
    Q_PROPERTY(bool bluetoothKnown READ bluetoothKnown NOTIFY bluetoothKnownChanged FINAL)
    Q_PROPERTY(bool darkMode READ darkMode NOTIFY darkModeChanged FINAL)
    Q_PROPERTY(bool keepAwake READ keepAwake NOTIFY keepAwakeChanged FINAL)
    Q_PROPERTY(QString outputName READ outputName WRITE setOutputName NOTIFY outputNameChanged FINAL)
    // The joined Wi-Fi network's name; empty when none.
    Q_PROPERTY(QString wifiNetwork READ wifiNetworkText NOTIFY wifiNetworkChanged FINAL)
    // The dark style can be switched from here (the desktop has a setting for it).
    Q_PROPERTY(bool canSwitchDarkMode READ canSwitchDarkMode NOTIFY canSwitchDarkModeChanged FINAL)
    // Files can be sent to a nearby device (the desktop has a program for it).
    Q_PROPERTY(bool canShareNearby READ canShareNearby NOTIFY canShareNearbyChanged FINAL)
public:
    using Clock = std::function<double()>; // seconds, steadily increasing

    // The desktop services the state reads and drives; each optional (a
    // missing one reads as absent). The references outlive the state.
    struct Services {
        SoundOutput* audio = nullptr;
        PowerSource* power = nullptr;
        WifiRadio* wifi = nullptr;
        BluetoothRadio* bluetooth = nullptr;
        ColorScheme* colorScheme = nullptr;
        SessionControl* session = nullptr;
        Backlight* backlight = nullptr;
        DesktopActions* desktop = nullptr;
    };

    // Seconds after an edit during which the system's own value is not applied.
    static constexpr double editHold = 1.5;
    static constexpr double refreshSeconds = 1.5;

    // A state that makes the desktop's services of this machine when it starts.
    explicit SystemState(QObject* parent = nullptr);
    // A state on the given services (tests, demonstrations).
    SystemState(Services services, Clock clock, QObject* parent = nullptr);
    ~SystemState() override;

    // Follows the services, reads once and refreshes every 1.5 seconds
    // while awake. Once; a second call does nothing.
    void start();
    // The process's own sound output, used in place of a new one when start()
    // makes this machine's services: one sound-server connection serves the
    // whole app. Set before start(); it outlives the state.
    void shareSoundOutput(SoundOutput* audio) { m_sharedAudio = audio; }
    // Demonstration values on services held in memory; nothing is refreshed.
    void loadDemo();
    // Refreshes are skipped while this says false (the user is away).
    void setAwakeCheck(std::function<bool()> awake) { m_awake = std::move(awake); }
    // One pass: applies every service's last answer and reads the backlight.
    void refresh();
    // What the refresh timer runs: counts the tick, refreshes while awake.
    void tick();
    bool started() const { return m_started; }
    const QTimer& refreshTimer() const { return m_timer; }

    double volume() const { return m_volume; }
    bool isMuted() const { return m_muted; }
    double brightness() const { return m_brightness; }
    bool brightnessAvailable() const { return m_brightnessAvailable; }
    bool hasBattery() const { return m_hasBattery; }
    void setHasBattery(bool has)
    {
        if (assignIfChanged(m_hasBattery, has))
            Q_EMIT hasBatteryChanged();
    }
    // 0-100.
    int batteryPercent() const { return m_batteryPercent; }
    void setBatteryPercent(int percent)
    {
        if (assignIfChanged(m_batteryPercent, percent))
            Q_EMIT batteryPercentChanged();
    }
    bool isCharging() const { return m_charging; }
    void setCharging(bool charging)
    {
        if (assignIfChanged(m_charging, charging))
            Q_EMIT isChargingChanged();
    }
    bool onACPower() const { return m_onACPower; }
    void setOnACPower(bool on)
    {
        if (assignIfChanged(m_onACPower, on))
            Q_EMIT onACPowerChanged();
    }
    bool wifiOn() const { return m_wifiOn; }
    bool bluetoothOn() const { return m_bluetoothOn; }
    bool bluetoothAvailable() const { return m_bluetoothAvailable; }
    bool bluetoothKnown() const { return m_bluetoothKnown; }
    // The power source has answered once: what onACPower says is a reading,
    // not the value from before the first answer.
    bool powerKnown() const { return m_powerKnown; }
    void setPowerKnown();
    bool darkMode() const { return m_darkMode; }
    bool keepAwake() const { return m_keepAwake; }
    // The default output device; empty when unknown.
    QString outputName() const { return m_outputName; }
    void setOutputName(const QString& name)
    {
        if (assignIfChanged(m_outputName, name))
            Q_EMIT outputNameChanged();
    }
    std::optional<QString> wifiNetwork() const { return m_wifiNetwork; }
    bool canSwitchDarkMode() const { return m_canSwitchDarkMode; }
    bool canShareNearby() const { return m_canShareNearby; }

    // The two sliders: the level is clamped to 0...1, published at once and
    // held against the system's own value for 1.5 seconds.
    Q_INVOKABLE void setVolume(double level);
    Q_INVOKABLE void setBrightness(double level);
    // The switches flip their field at once; the system's answer corrects it.
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void toggleWifi();
    Q_INVOKABLE void toggleBluetooth();
    Q_INVOKABLE void toggleDarkMode();
    // Published only once the hold is granted.
    Q_INVOKABLE void toggleKeepAwake();
    // One-shot requests; nothing happens where the desktop cannot do them.
    Q_INVOKABLE void sleepDisplay();
    Q_INVOKABLE void openNearbySharing();
    Q_INVOKABLE void lockScreen();
    Q_INVOKABLE void openSettings();

Q_SIGNALS:
    void volumeChanged();
    void isMutedChanged();
    void brightnessChanged();
    void brightnessAvailableChanged();
    void hasBatteryChanged();
    void batteryPercentChanged();
    void isChargingChanged();
    void onACPowerChanged();
    void wifiOnChanged();
    void bluetoothOnChanged();
    void bluetoothAvailableChanged();
    void bluetoothKnownChanged();
    void powerKnownChanged();
    void darkModeChanged();
    void keepAwakeChanged();
    void outputNameChanged();
    void wifiNetworkChanged();
    void canSwitchDarkModeChanged();
    void canShareNearbyChanged();

private:
    struct Owned;
    void follow();
    void applyPower();
    void applyAudio();
    void applyBrightness();
    void applyWifi();
    void applyBluetooth();
    void applyColorScheme();
    bool held(double since) const { return now() - since <= editHold; }
    double now() const { return m_clock(); }
    QString wifiNetworkText() const { return m_wifiNetwork.value_or(QString()); }

    void setVolumeField(double value);
    void setMutedField(bool muted);
    void setBrightnessField(double value);
    void setBrightnessAvailable(bool available);
    void setWifiOn(bool on);
    void setWifiNetwork(const std::optional<QString>& network);
    void setBluetoothOn(bool on);
    void setBluetoothAvailable(bool available);
    void setBluetoothKnown(bool known);
    void setDarkMode(bool dark);
    void setKeepAwake(bool on);
    void setCanSwitchDarkMode(bool can);
    void setCanShareNearby(bool can);

    Services m_services;
    std::unique_ptr<Owned> m_owned; // the services this state made itself
    SoundOutput* m_sharedAudio = nullptr;
    Clock m_clock;
    std::function<bool()> m_awake;
    QTimer m_timer;
    bool m_started = false;

    // Switches flipped here win over the system's last answer for a moment,
    // so a refresh right after a tap does not flip them back before the
    // system has heard of the change.
    static constexpr double distantPast = -1e12;
    double m_lastVolumeEdit = distantPast;
    double m_lastBrightnessEdit = distantPast;
    double m_lastWifiToggle = distantPast;
    double m_lastBluetoothToggle = distantPast;
    double m_lastDarkToggle = distantPast;
    bool m_awakePending = false;

    double m_volume = 0.5;
    bool m_muted = false;
    double m_brightness = 0.5;
    bool m_brightnessAvailable = false;
    bool m_hasBattery = true;
    int m_batteryPercent = 100;
    bool m_charging = false;
    bool m_onACPower = false;
    bool m_wifiOn = false;
    bool m_bluetoothOn = false;
    bool m_bluetoothAvailable = false;
    bool m_bluetoothKnown = false;
    bool m_powerKnown = false;
    bool m_darkMode = false;
    bool m_keepAwake = false;
    QString m_outputName;
    std::optional<QString> m_wifiNetwork;
    bool m_canSwitchDarkMode = false;
    bool m_canShareNearby = false;
};
