#pragma once

#include "Platform/BusValues.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// Wi-Fi power and the joined network. The source pushes a new reading on
// every change it is told of.
class WifiRadio : public QObject {
    Q_OBJECT
public:
    struct Reading {
        bool on = false;
        std::optional<QString> network; // the SSID of the joined network
        bool operator==(const Reading&) const = default;
    };

    using QObject::QObject;
    ~WifiRadio() override = default;

    // None until the source has answered once.
    virtual std::optional<Reading> reading() const = 0;
    // Switches Wi-Fi; the next reading tells whether it took.
    virtual void setEnabled(bool on) = 0;

Q_SIGNALS:
    void readingChanged();
};

// Driven by hand: demonstration runs and tests.
class DemoWifiRadio final : public WifiRadio {
    Q_OBJECT
public:
    using WifiRadio::WifiRadio;
    std::optional<Reading> reading() const override { return m_reading; }
    void setEnabled(bool on) override { m_requests.append(on); }
    void setReading(const std::optional<Reading>& reading)
    {
        m_reading = reading;
        Q_EMIT readingChanged();
    }
    const QList<bool>& requests() const { return m_requests; }

private:
    std::optional<Reading> m_reading;
    QList<bool> m_requests;
};

// NetworkManager on the system bus: WirelessEnabled and the SSID of the
// active access point of its Wi-Fi devices, read again when one of them
// changes or the service comes or goes; switching sets WirelessEnabled.
// Without NetworkManager, Wi-Fi reads as off.
class NetworkManagerWifi final : public WifiRadio {
    Q_OBJECT
public:
    explicit NetworkManagerWifi(QObject* parent = nullptr);
    std::optional<Reading> reading() const override { return m_reading; }
    void setEnabled(bool on) override;

private Q_SLOTS:
    void onProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void publish(const Reading& reading);

    std::optional<Reading> m_reading;
    ReadAgain m_reads;
};
