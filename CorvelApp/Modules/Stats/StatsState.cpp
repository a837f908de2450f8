/*
 * Samples the kernel readings into QML properties on a one-second timer that runs only while
 * active. Fixed facts are read once in the constructor; sample works out processor load from tick
 * differences and network rates from byte differences against the previous sample. Every changing
 * property goes through set, which signals only on a real change. loadDemo and the static
 * formatters need no sampling.
 */
#include "Modules/Stats/StatsState.h"

#include "Base/TimerTrace.h"

#include <QSysInfo>

#include <algorithm>

StatsState::StatsState(QObject* parent) : StatsState(Sources{}, parent) {}

StatsState::StatsState(Sources sources, QObject* parent) : QObject(parent), m_sources(std::move(sources))
{
    // Installed memory is read once; when the reading fails it stays 0.
    if (const auto memory = MachineReadings::memory(m_sources.root))
        m_memoryTotal = memory->total;
    m_computerName = m_sources.hostName.isEmpty() ? QSysInfo::machineHostName() : m_sources.hostName;
    if (m_computerName.isEmpty())
        m_computerName = QStringLiteral("Linux");
    m_systemVersion = MachineReadings::systemVersion(m_sources.root);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        TimerTrace::tick(QStringLiteral("stats"));
        sample();
    });
}

void StatsState::setActive(bool on)
{
    // Switching to the state already in effect does nothing and sends no signal.
    if (on == m_timer.isActive())
        return;
    if (on) {
        // The immediate sample gives figures at once; network rates start only from the next one.
        sample();
        m_timer.start();
    } else {
        m_timer.stop();
        // The processor's ticks are kept: the first load after switching on
        // again is the average over the time off.
        m_lastNet.reset();
    }
    Q_EMIT activeChanged();
}

void StatsState::set(double& field, double value, void (StatsState::*changed)())
{
    // Exact comparison: any new value, however small the difference, signals.
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*changed)();
}

void StatsState::sample()
{
    const std::filesystem::path& root = m_sources.root;
    if (const std::optional<MachineReadings::Ticks> ticks = MachineReadings::cpuTicks(root)) {
        if (m_lastTicks) {
            const MachineReadings::Ticks& last = *m_lastTicks;
            // Differences wrap like the counters themselves.
            const std::uint64_t busyNow = (*ticks)[0] + (*ticks)[1] + (*ticks)[3];
            const std::uint64_t busyBefore = last[0] + last[1] + last[3];
            // Unsigned subtraction is modulo 2^64, so a counter that wrapped once still gives the
            // right difference.
            const double busy = double(busyNow - busyBefore);
            const double idle = double((*ticks)[2] - last[2]);
            const double total = busy + idle;
            // With no ticks elapsed the previous load stays. Example: 30 busy and 70 idle ticks
            // since the last sample give 0.3.
            if (total > 0)
                set(m_cpu, std::clamp(busy / total, 0.0, 1.0), &StatsState::cpuChanged);
        }
        // The first reading only sets the baseline.
        m_lastTicks = ticks;
    }

    if (const auto memory = MachineReadings::memory(root))
        set(m_memoryUsed, memory->used, &StatsState::memoryUsedChanged);

    if (const auto disk = MachineReadings::disk(m_sources.volume)) {
        set(m_diskTotal, disk->total, &StatsState::diskTotalChanged);
        set(m_diskFree, disk->free, &StatsState::diskFreeChanged);
    }

    const std::optional<double> now = MachineReadings::uptime(root);
    if (now)
        set(m_uptime, *now, &StatsState::uptimeChanged);
    // Uptime serves as the clock, so without it the rates and the baseline are left as they are.
    if (const auto bytes = MachineReadings::networkBytes(root); bytes && now) {
        // A counter that went backwards (an interface that came back) keeps
        // the rates, and the next difference starts from the new counts.
        if (m_lastNet && bytes->rx >= m_lastNet->rx && bytes->tx >= m_lastNet->tx && *now > m_lastNet->at) {
            // Example: 2,000,000 more bytes received over 2 s is 1,000,000 B/s; with a previous
            // rate of 500,000 the new one is 650,000 + 175,000 = 825,000.
            const double seconds = *now - m_lastNet->at;
            set(m_download, double(bytes->rx - m_lastNet->rx) / seconds * 0.65 + m_download * 0.35,
                &StatsState::downloadChanged);
            set(m_upload, double(bytes->tx - m_lastNet->tx) / seconds * 0.65 + m_upload * 0.35,
                &StatsState::uploadChanged);
        }
        // Refreshed even after a counter went backwards, so the next difference starts from here.
        m_lastNet = Net{bytes->rx, bytes->tx, *now};
    }
}

void StatsState::loadDemo()
{
    set(m_cpu, 0.23, &StatsState::cpuChanged);
    // memoryTotal is a constant property, so it is set without a signal; 1 << 30 bytes is one
    // gibibyte.
    m_memoryTotal = 16.0 * (1 << 30);
    set(m_memoryUsed, 9.44 * (1 << 30), &StatsState::memoryUsedChanged);
    set(m_diskTotal, 512e9, &StatsState::diskTotalChanged);
    set(m_diskFree, 231.4e9, &StatsState::diskFreeChanged);
    set(m_download, 1'562'500, &StatsState::downloadChanged);
    set(m_upload, 250'000, &StatsState::uploadChanged);
    set(m_uptime, 3 * 3600 + 12 * 60, &StatsState::uptimeChanged);
}

StatsState::Speed StatsState::speedText(double bytesPerSecond)
{
    // Example: 1,562,500 B/s is 12.5e6 bits, below 1e8, so "12.5" Mbps; 20,000,000 B/s is 160e6
    // bits, shown whole as "160" Mbps.
    const double bits = bytesPerSecond * 8;
    if (bits >= 1e9)
        return {QString::asprintf("%.1f", bits / 1e9), QStringLiteral("Gbps")};
    if (bits >= 1e8)
        return {QString::asprintf("%.0f", bits / 1e6), QStringLiteral("Mbps")};
    if (bits >= 1e6)
        return {QString::asprintf("%.1f", bits / 1e6), QStringLiteral("Mbps")};
    // Below one megabit the value is in whole kilobits: 1,000 B/s gives "8" kbps.
    return {QString::asprintf("%.0f", bits / 1e3), QStringLiteral("kbps")};
}

QString StatsState::gigabytes(double bytes)
{
    const double g = bytes / 1e9;
    // Decimal units: 231.4e9 bytes gives "231 GB" and 12.34e9 gives "12.3 GB".
    return g >= 100 ? QString::asprintf("%.0f GB", g) : QString::asprintf("%.1f GB", g);
}
