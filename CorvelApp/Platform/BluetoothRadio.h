#pragma once

#include "Platform/BusValues.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

// The Bluetooth controller's power and the devices it knows.
class BluetoothRadio : public QObject {
    Q_OBJECT
public:
    struct Reading {
        bool available = false; // a controller exists
        bool powered = false;
        bool operator==(const Reading&) const = default;
    };
    struct Device {
        QString name;
        bool connected = false;
        std::optional<int> battery; // percent, when the device reports it
        bool operator==(const Device&) const = default;
    };
    using DevicesAnswer = std::function<void(std::optional<QList<Device>>)>;

    using QObject::QObject;
    ~BluetoothRadio() override = default;

    // None until the source has answered once.
    virtual std::optional<Reading> reading() const = 0;
    // Switches the controller; the next reading tells whether it took.
    virtual void setPowered(bool on) = 0;
    // The known devices, connected ones first, each list in the service's
    // order. Answers exactly once, on this object's thread, never from inside
    // the call, as long as the source lives: none when the service did not
    // answer within `timeoutMs`.
    virtual void devices(int timeoutMs, DevicesAnswer answer) = 0;

Q_SIGNALS:
    void readingChanged();
};

// Driven by hand: demonstration runs and tests. With no device list set,
// devices() never answers by itself (a service that hangs): answerDevices() does.
class DemoBluetoothRadio final : public BluetoothRadio {
    Q_OBJECT
public:
    using BluetoothRadio::BluetoothRadio;
    std::optional<Reading> reading() const override { return m_reading; }
    void setPowered(bool on) override { m_requests.append(on); }
    void devices(int timeoutMs, DevicesAnswer answer) override;

    void setReading(const std::optional<Reading>& reading)
    {
        m_reading = reading;
        Q_EMIT readingChanged();
    }
    void setDevices(const std::optional<QList<Device>>& devices) { m_devices = devices; }
    // Answers the questions still waiting with `devices`.
    void answerDevices(const std::optional<QList<Device>>& devices);
    const QList<bool>& requests() const { return m_requests; }
    int asked() const { return m_asked; }

private:
    std::optional<Reading> m_reading;
    std::optional<QList<Device>> m_devices;
    QList<DevicesAnswer> m_waiting;
    QList<bool> m_requests;
    int m_asked = 0;
};

// BlueZ on the system bus: the first adapter's Powered, followed through the
// object manager's and the properties' signals; devices with their Battery1
// percentage from one GetManagedObjects. Without BlueZ no controller exists.
class BlueZRadio final : public BluetoothRadio {
    Q_OBJECT
public:
    explicit BlueZRadio(QObject* parent = nullptr);
    std::optional<Reading> reading() const override { return m_reading; }
    void setPowered(bool on) override;
    void devices(int timeoutMs, DevicesAnswer answer) override;

    // The devices among BlueZ's objects, connected first.
    static QList<Device> devicesOf(const BusValues::ManagedObjects& objects);
    // The first adapter's path; empty without one.
    static QString adapterOf(const BusValues::ManagedObjects& objects);

private Q_SLOTS:
    void onProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void onObjectsChanged();

private:
    void publish(const Reading& reading);

    std::optional<Reading> m_reading;
    QString m_adapter;
    ReadAgain m_reads;
};
