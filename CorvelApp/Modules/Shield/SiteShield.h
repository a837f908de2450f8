#pragma once

#include "Base/Delays.h"
#include "Modules/Shield/ShieldBook.h"
#include "Platform/BrowserScripting.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The browsers whose front tab site blocking reads, by desktop-entry id.
namespace ShieldBrowser {

struct Browser {
    QString bundle;
    QString name;
};
// In the order the blocking card lists them.
const std::vector<Browser>& all();
// The short name of a browser id; none for another id.
std::optional<QString> name(const QString& bundle);

} // namespace ShieldBrowser

// One blocked visit: the browser, the site's host, the address as read and
// the list that blocked it.
struct SiteBlock {
    QString bundle;
    QString browser; // the browser's short name; "Browser" when unknown
    QString host;
    QString address;
    ShieldRule rule;

    bool operator==(const SiteBlock&) const = default;
};

// Keeps blocked sites out of the front tab of the browser in front: while a
// list with sites applies and a known browser is in front, its address is
// read every 1.5 s; a blocked site without grace is sent to "about:blank" and
// the engine hears of it at most once every 20 s per host. A browser that
// does not let this app read it is left alone until the engine checks again.
// Each question to the browser is bounded: one that has no answer within
// `lookupLimit` counts as unknown for that round, so the shield is never busy
// for good. GUI thread.
class SiteShield : public QObject {
    Q_OBJECT
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;

    SiteShield(BrowserScripting& scripting, Clock clock, std::function<bool()> awake,
               QObject* parent = nullptr);

    // The lists that apply now and block sites (empty while site blocking is off).
    std::vector<ShieldRule> rules;
    std::function<void(const SiteBlock&)> onBlock;
    // Told the consent found when a browser's address could not be read.
    std::function<void(const QString& bundle, AutomationState state)> onState;
    // The grace test by host.
    std::function<bool(const QString& host)> isAllowed = [](const QString&) { return false; };
    // Browsers not read because this app may not; the engine empties it before a check.
    QSet<QString> denied;
    double interval = 1.5;
    // How long one question to the browser may take.
    double lookupLimit = 1.0;
    // Where the lookup limit is timed.
    std::shared_ptr<Delays> delays = std::make_shared<TimerDelays>();

    // Takes the app in front (and new lists, when given) and starts or stops reading.
    void update(const std::optional<QString>& front, const std::optional<std::vector<ShieldRule>>& newRules);
    // Stops reading.
    void stopPolling();
    bool polling() const { return m_timer != nullptr; }
    bool busy() const { return m_busy; }
    // One reading of the front tab; runs after the previous one ended.
    QCoro::Task<> poll();

private:
    bool wanted() const;

    BrowserScripting& m_scripting;
    Clock m_clock;
    std::function<bool()> m_awake;
    std::unique_ptr<QTimer> m_timer;
    std::optional<QString> m_front;
    bool m_busy = false;
    QHash<QString, TimePoint> m_lastAlert;
};
