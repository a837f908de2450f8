/*
 * Supplies the system readings behind LiveEnvironment::live. NetworkWatch copies Qt's network
 * reachability and metered flag into a mutex-guarded path read by satisfied and constrained; until
 * a known reading arrives, the network counts as reachable and unmetered. live wraps the power
 * gate and the watch in QPointer, so once either is destroyed its readings fall back to awake, not
 * low power, reachable and unmetered. It also seeds one generator shared by every copy of the
 * jitter function, and reads heat from kernel thermal-zone files through thermalHotIn.
 */
#include "Modules/LiveAlerts/LiveEnvironment.h"

#include "Base/PowerGate.h"

#include <QNetworkInformation>
#include <QPointer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <random>

namespace {

// Reads the first whitespace-separated token; a missing file or a token that doesn't parse gives
// none.
std::optional<long long> readNumber(const std::filesystem::path& file)
{
    std::ifstream in(file);
    long long value = 0;
    if (!(in >> value))
        return std::nullopt;
    return value;
}

std::optional<std::string> readWord(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string word;
    if (!(in >> word))
        return std::nullopt;
    return word;
}

} // namespace

void NetworkWatch::start()
{
    if (m_monitoring)
        return;
    // The default backend is loaded only when none is loaded yet; on failure m_monitoring stays
    // false, so a later start tries again.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return;
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return;
    m_monitoring = true;
    // An unknown reachability leaves the last path as it was; any state but Disconnected counts as
    // reachable, and metered counts only where the backend supports it.
    const auto read = [this, info] {
        const bool known = info->supports(QNetworkInformation::Feature::Reachability) &&
                           info->reachability() != QNetworkInformation::Reachability::Unknown;
        if (!known)
            return;
        report(Path{info->reachability() != QNetworkInformation::Reachability::Disconnected,
                    info->supports(QNetworkInformation::Feature::Metered) && info->isMetered()});
    };
    m_connections.append(connect(info, &QNetworkInformation::reachabilityChanged, this, read));
    m_connections.append(connect(info, &QNetworkInformation::isMeteredChanged, this, read));
    // The signals fire only on change, so the current state is read once here.
    read();
}

void NetworkWatch::stop()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_monitoring = false;
}

bool NetworkWatch::satisfied() const
{
    std::lock_guard lock(m_lock);
    // No reading yet means reachable.
    return !m_path || m_path->satisfied;
}

bool NetworkWatch::constrained() const
{
    std::lock_guard lock(m_lock);
    return m_path && m_path->constrained;
}

void NetworkWatch::report(Path path)
{
    std::lock_guard lock(m_lock);
    m_path = path;
}

LiveEnvironment LiveEnvironment::live(PowerGate* power, NetworkWatch& network,
                                      std::function<std::optional<double>()> idleSeconds)
{
    LiveEnvironment env;
    env.calendar = corvel::Calendar::current();
    QPointer<PowerGate> gate(power);
    env.awake = [gate] { return !gate || gate->awake(); };
    env.lowPower = [gate] { return gate && gate->lowPower(); };
    env.idleSeconds = [idle = std::move(idleSeconds)] { return idle ? idle().value_or(0.0) : 0.0; };
    env.thermalHot = [] { return thermalHotIn("/sys/class/thermal"); };
    QPointer<NetworkWatch> watch(&network);
    env.networkOK = [watch] { return !watch || watch->satisfied(); };
    env.networkConstrained = [watch] { return watch && watch->constrained(); };
    // Held by shared_ptr so every copy of the environment draws from one generator state.
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    env.jitter = [engine](double low, double high) {
        if (!(high > low))
            return low;
        // Both ends included.
        std::uniform_real_distribution<double> pick(low,
                                                    std::nextafter(high, std::numeric_limits<double>::max()));
        return std::min(high, pick(*engine));
    };
    if (std::getenv("CORVEL_DEBUG")) {
        env.log = [](const QString& message) {
            std::fputs(("LIVE " + message.toStdString() + "\n").c_str(), stdout);
            std::fflush(stdout);
        };
    }
    return env;
}

int LiveEnvironment::minutesOfDay(LiveTime date) const
{
    const corvel::DateComponents parts = calendar.components(date);
    return parts.hour * 60 + parts.minute;
}

bool LiveEnvironment::thermalHotIn(const std::filesystem::path& root)
{
    std::error_code error;
    // The error_code overload makes a missing root an empty loop, which means not hot.
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("thermal_zone", 0) != 0)
            continue;
        const std::optional<long long> temperature = readNumber(entry.path() / "temp");
        if (!temperature)
            continue;
        std::optional<long long> threshold;
        // Trip points are read from 0 upward, at most 32, stopping at the first missing type file;
        // the lowest positive passive, hot or critical temperature is the threshold. E.g. temp
        // 85000 against trips 80000 (passive) and 100000 (critical) gives threshold 80000, so the
        // zone is hot.
        for (int trip = 0; trip < 32; ++trip) {
            const std::string base = "trip_point_" + std::to_string(trip);
            const std::optional<std::string> type = readWord(entry.path() / (base + "_type"));
            if (!type)
                break;
            if (*type != "passive" && *type != "hot" && *type != "critical")
                continue;
            const std::optional<long long> at = readNumber(entry.path() / (base + "_temp"));
            if (at && *at > 0 && (!threshold || *at < *threshold))
                threshold = at;
        }
        if (threshold && *temperature >= *threshold)
            return true;
    }
    return false;
}
