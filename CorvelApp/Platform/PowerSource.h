#pragma once

#include "Platform/BusValues.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The machine's power: its internal battery and whether it runs on the
// adapter. The source pushes a new reading on every change it is told of.
class PowerSource : public QObject {
    Q_OBJECT
public:
    struct Reading {
        bool hasBattery = false;
        int percent = 100;     // meaningful with a battery
        bool charging = false; // meaningful with a battery
        bool onAC = false;
        bool operator==(const Reading&) const = default;
    };

    using QObject::QObject;
    ~PowerSource() override = default;

    // None until the source has answered once.
    virtual std::optional<Reading> reading() const = 0;

Q_SIGNALS:
    void readingChanged();
};

// Driven by hand: demonstration runs and tests.
class DemoPowerSource final : public PowerSource {
    Q_OBJECT
public:
    using PowerSource::PowerSource;
    std::optional<Reading> reading() const override { return m_reading; }
    void setReading(const std::optional<Reading>& reading)
    {
        m_reading = reading;
        Q_EMIT readingChanged();
    }

private:
    std::optional<Reading> m_reading;
};

// UPower on the system bus: its display device (type, percentage, state) and
// its OnBattery flag, read again whenever either reports a change or the
// service comes or goes. Without UPower the reading says no battery.
class UPowerSource final : public PowerSource {
    Q_OBJECT
public:
    explicit UPowerSource(QObject* parent = nullptr);
    std::optional<Reading> reading() const override { return m_reading; }

    // The reading of a display device's properties and OnBattery (none when unknown).
    static Reading fromProperties(const QVariantMap& device, std::optional<bool> onBattery);

private Q_SLOTS:
    void onProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void read(std::function<void()> done);
    void publish(const Reading& reading);

    std::optional<Reading> m_reading;
    ReadAgain m_reads;
};
