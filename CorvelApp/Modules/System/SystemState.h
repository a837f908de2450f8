#pragma once

#include "Base/Published.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QString>

// Power and audio output of the machine. Fields only for now: the readers
// (sysfs power supplies, the sound server) come with the system feature.
class SystemState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(bool onACPower READ onACPower WRITE setOnACPower NOTIFY onACPowerChanged FINAL)
    Q_PROPERTY(bool isCharging READ isCharging WRITE setCharging NOTIFY isChargingChanged FINAL)
    Q_PROPERTY(bool hasBattery READ hasBattery WRITE setHasBattery NOTIFY hasBatteryChanged FINAL)
    Q_PROPERTY(int batteryPercent READ batteryPercent WRITE setBatteryPercent NOTIFY batteryPercentChanged FINAL)
    Q_PROPERTY(QString outputName READ outputName WRITE setOutputName NOTIFY outputNameChanged FINAL)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged FINAL)
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY isMutedChanged FINAL)
public:
    using QObject::QObject;

    bool onACPower() const { return m_onACPower; }
    void setOnACPower(bool on)
    {
        if (assignIfChanged(m_onACPower, on))
            Q_EMIT onACPowerChanged();
    }

    bool isCharging() const { return m_charging; }
    void setCharging(bool charging)
    {
        if (assignIfChanged(m_charging, charging))
            Q_EMIT isChargingChanged();
    }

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

    // The default output device; empty when unknown.
    QString outputName() const { return m_outputName; }
    void setOutputName(const QString& name)
    {
        if (assignIfChanged(m_outputName, name))
            Q_EMIT outputNameChanged();
    }

    // The default output's volume, 0...1, and mute. Only the published values
    // change for now: the sound server's output comes with the system feature.
    double volume() const { return m_volume; }
    Q_INVOKABLE void setVolume(double level)
    {
        const double v = level > 0 ? (level < 1 ? level : 1.0) : 0.0;
        if (assignIfChanged(m_volume, v))
            Q_EMIT volumeChanged();
        if (m_muted && v > 0 && assignIfChanged(m_muted, false))
            Q_EMIT isMutedChanged();
    }
    bool isMuted() const { return m_muted; }
    Q_INVOKABLE void toggleMute()
    {
        m_muted = !m_muted;
        Q_EMIT isMutedChanged();
    }

Q_SIGNALS:
    void volumeChanged();
    void isMutedChanged();
    void onACPowerChanged();
    void isChargingChanged();
    void hasBatteryChanged();
    void batteryPercentChanged();
    void outputNameChanged();

private:
    bool m_onACPower = false;
    bool m_charging = false;
    bool m_hasBattery = true;
    int m_batteryPercent = 100;
    QString m_outputName;
    double m_volume = 0.5;
    bool m_muted = false;
};
