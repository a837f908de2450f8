#pragma once

#include "Base/Delays.h"
#include "Modules/LiveAlerts/LiveAlertCenter.h"
#include "Panel/CorvelAlert.h"

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AlertQueue;
class CorvelModel;
class Features;
class PowerGate;

// Keeps the live-alert centre wired to the app: its network watch, its
// subscriptions and the centre itself, for as long as the controller lives.
class LiveHandle : public QObject {
    Q_OBJECT
public:
    explicit LiveHandle(QObject* parent = nullptr);
    ~LiveHandle() override;

    NetworkWatch network;
    std::unique_ptr<LiveAlertCenter> center;
    // The debounced hold signal of focus, blocking and the microphone.
    std::unique_ptr<Delays::Pending> holdDebounce;
};

// Builds the live-alert centre for the panel: its document, the readings it
// schedules by, the actions of its banners, the connected accounts (or the
// demonstration's), and the signals that make it plan again.
namespace LiveWiring {

struct Inputs {
    Inputs(Features& f, CorvelModel& m, Delays& d) : features(f), model(m), delays(d) {}
    Features& features;
    CorvelModel& model;
    Delays& delays;
    PowerGate* power = nullptr;
    std::function<std::optional<double>()> idleSeconds;
    std::function<std::chrono::system_clock::time_point()> clock;
    std::vector<std::string> arguments; // the development arguments (program first)
    bool pinned = false;
    bool realAccounts = true;
    bool keepsFiles = true;
    std::function<bool(const QUrl&)> openUrl; // none: the desktop's handler
    // A number in [low, high]; none: a randomly seeded generator (tests fix it).
    std::function<double(double low, double high)> jitter;
};

std::unique_ptr<LiveHandle> install(Inputs inputs);

// The panel's alert for one of the centre's banners.
CorvelAlert alertOf(LiveBanner banner);
// Whether a banner may hand the address to the desktop: web addresses with a host.
bool opens(const QUrl& url);

} // namespace LiveWiring
