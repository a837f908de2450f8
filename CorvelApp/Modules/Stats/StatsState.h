#pragma once

#include "Modules/Stats/MachineReadings.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <optional>

// The machine's live figures: processor load, memory in use, the start-up
// volume's space and the network rates, plus fixed facts (installed memory,
// computer name, system version). Samples once a second, only while switched
// on (while a page shows the figures). GUI thread only.
class StatsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(double cpu READ cpu NOTIFY cpuChanged FINAL)
    Q_PROPERTY(double memoryUsed READ memoryUsed NOTIFY memoryUsedChanged FINAL)
    Q_PROPERTY(double diskFree READ diskFree NOTIFY diskFreeChanged FINAL)
    Q_PROPERTY(double diskTotal READ diskTotal NOTIFY diskTotalChanged FINAL)
    Q_PROPERTY(double download READ download NOTIFY downloadChanged FINAL)
    Q_PROPERTY(double upload READ upload NOTIFY uploadChanged FINAL)
    // Seconds since the machine started, as of the last sample.
    Q_PROPERTY(double uptime READ uptime NOTIFY uptimeChanged FINAL)
    Q_PROPERTY(double memoryTotal READ memoryTotal CONSTANT FINAL)
    Q_PROPERTY(QString computerName READ computerName CONSTANT FINAL)
    Q_PROPERTY(QString systemVersion READ systemVersion CONSTANT FINAL)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged FINAL)
public:
    // Where the figures are read: the kernel's files under `root`, the space of `volume`.
    struct Sources {
        std::filesystem::path root = "/";
        std::filesystem::path volume = "/";
        QString hostName; // empty: the machine's own
    };

    explicit StatsState(QObject* parent = nullptr);
    explicit StatsState(Sources sources, QObject* parent = nullptr);

    // On: a sample at once, then one a second. Off: no timer, and the next
    // rates come only from the second sample after switching on again.
    void setActive(bool on);
    bool active() const { return m_timer.isActive(); }
    // One sample (what the timer runs).
    void sample();
    // Fixed demonstration figures; nothing is sampled.
    void loadDemo();

    double cpu() const { return m_cpu; }
    double memoryUsed() const { return m_memoryUsed; }
    double diskFree() const { return m_diskFree; }
    double diskTotal() const { return m_diskTotal; }
    double download() const { return m_download; }
    double upload() const { return m_upload; }
    double uptime() const { return m_uptime; }
    double memoryTotal() const { return m_memoryTotal; }
    QString computerName() const { return m_computerName; }
    QString systemVersion() const { return m_systemVersion; }

    // A rate of bytes per second as a number text and its unit (kbps, Mbps, Gbps).
    struct Speed {
        QString value;
        QString unit;
        bool operator==(const Speed&) const = default;
    };
    static Speed speedText(double bytesPerSecond);
    Q_INVOKABLE static QString speedValue(double bytesPerSecond) { return speedText(bytesPerSecond).value; }
    Q_INVOKABLE static QString speedUnit(double bytesPerSecond) { return speedText(bytesPerSecond).unit; }
    // Decimal gigabytes: "512 GB", "99.9 GB".
    Q_INVOKABLE static QString gigabytes(double bytes);

Q_SIGNALS:
    void cpuChanged();
    void memoryUsedChanged();
    void diskFreeChanged();
    void diskTotalChanged();
    void downloadChanged();
    void uploadChanged();
    void uptimeChanged();
    void activeChanged();

private:
    void set(double& field, double value, void (StatsState::*changed)());

    Sources m_sources;
    QTimer m_timer;
    std::optional<MachineReadings::Ticks> m_lastTicks;
    struct Net {
        std::uint64_t rx = 0;
        std::uint64_t tx = 0;
        double at = 0;
    };
    std::optional<Net> m_lastNet;

    double m_cpu = 0;
    double m_memoryUsed = 0;
    double m_diskFree = 0;
    double m_diskTotal = 0;
    double m_download = 0;
    double m_upload = 0;
    double m_uptime = 0;
    double m_memoryTotal = 0;
    QString m_computerName;
    QString m_systemVersion;
};
