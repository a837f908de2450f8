#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The system's low-power mode.
class PowerProfile : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PowerProfile() override = default;

    // The last known mode; false until the source has answered.
    virtual bool lowPower() const = 0;

Q_SIGNALS:
    void lowPowerChanged(bool lowPower);
};

// Driven by hand: demonstration runs and tests.
class DemoPowerProfile final : public PowerProfile {
    Q_OBJECT
public:
    using PowerProfile::PowerProfile;

    bool lowPower() const override { return m_lowPower; }
    void setLowPower(bool on)
    {
        m_lowPower = on;
        Q_EMIT lowPowerChanged(on);
    }

private:
    bool m_lowPower = false;
};

// power-profiles-daemon on the system bus: the "power-saver" profile is low
// power. Without the daemon the mode stays off.
class LinuxPowerProfile final : public PowerProfile {
    Q_OBJECT
public:
    explicit LinuxPowerProfile(QObject* parent = nullptr);

    bool lowPower() const override { return m_lowPower; }

private Q_SLOTS:
    void onProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void applyProfile(const QString& profile);

    bool m_lowPower = false;
};
