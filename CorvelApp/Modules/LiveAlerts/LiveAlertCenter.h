#pragma once

#include "Base/Delays.h"
#include "Base/Published.h"
#include "Modules/Integrations/Connection.h"
#include "Modules/LiveAlerts/LiveEnvironment.h"
#include "Modules/LiveAlerts/LiveSource.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class GoogleCalendarFeed;

// A banner the centre asks the panel to show; the panel turns it into its
// own alert (the alert queue lives above this layer).
struct LiveBanner {
    enum class Kind { liveCalendar, liveMail, liveGitHub, digest };
    struct Button {
        QString title;
        std::function<void()> run;
    };
    Kind kind = Kind::liveMail;
    QString title;
    QString subtitle;
    QString tag;
    QString glyph;    // a brand logo key, or a symbol name
    bool logo = true; // `glyph` names a brand logo
    QColor tint;
    QList<Button> buttons;
    std::function<void()> tap;
    double dwell = 5;
    double ttl = 900;
    bool sticky = false;
    bool sound = false; // the tap cue
    QString dedupeKey;  // "live:<item id>" or "live-digest"
    bool ignoresFocusHold = true;
};

// Where banners go: posted, or withdrawn by dedupe key.
struct LiveBannerSink {
    std::function<void(LiveBanner)> post;
    std::function<void(const QString& dedupeKey)> remove;
};

// The background engine of live alerts: polls the eligible connected
// accounts one at a time when each is due, backs off after failures, keeps
// the feed and the cursors in its book, and turns new items into banners or
// a digest, held while the user focuses or talks and silent in quiet hours.
// GUI thread only; time, power, network and randomness come from its
// environment and its sleeps from its delays.
class LiveAlertCenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(bool running READ running NOTIFY runningChanged FINAL)
    Q_PROPERTY(bool on READ on WRITE setMaster NOTIFY bookChanged FINAL)
    Q_PROPERTY(bool holdDuringFocus READ holdDuringFocus WRITE setHold NOTIFY bookChanged FINAL)
    Q_PROPERTY(bool sound READ sound WRITE setSound NOTIFY bookChanged FINAL)
    // Minutes after local midnight; -1 when quiet hours are off.
    Q_PROPERTY(int quietStart READ quietStart NOTIFY bookChanged FINAL)
    Q_PROPERTY(int quietEnd READ quietEnd NOTIFY bookChanged FINAL)
    // {key, title, on, kind} per switchable item type, "on" as switched now.
    Q_PROPERTY(QVariantList types READ typeList NOTIFY bookChanged FINAL)
    // {id, kind, type, title, subtitle, date, url} per delivered item, newest first.
    Q_PROPERTY(QVariantList feed READ feedList NOTIFY bookChanged FINAL)
    // Connection id to {state: "ok"|"retrying", at: date}.
    Q_PROPERTY(QVariantMap status READ statusMap NOTIFY statusChanged FINAL)
public:
    using Sources = std::function<std::unique_ptr<LiveSource>(const Connection&)>;
    using Feed = std::function<GoogleCalendarFeed*()>;

    struct Setup {
        std::unique_ptr<LiveStore> store; // none: nothing is read or written
        LiveHTTP* http = nullptr;         // for the default sources
        LiveEnvironment environment;
        LiveBannerSink alerts;
        LiveActions actions;
        std::function<QList<Connection>()> connections;
        Sources makeSource;       // none: Gmail, calendar and GitHub sources
        Feed feed;                // the shared calendar feed of the default calendar source
        Delays* delays = nullptr; // none: timers of the event loop
    };

    static constexpr int heldLimit = 60;

    explicit LiveAlertCenter(Setup setup, QObject* parent = nullptr);
    // An idle centre with nothing to poll (until the app wires one in).
    explicit LiveAlertCenter(QObject* parent = nullptr);
    ~LiveAlertCenter() override;

    const LiveBook& book() const { return m_book; }
    const QHash<QString, LiveStatus>& statuses() const { return m_status; }
    bool running() const { return m_running; }
    const LiveStore* store() const { return m_store.get(); }
    LiveEnvironment& environment() { return m_env; }

    // Gmail, Google Calendar and GitHub (not token) connections, not needing
    // reconnection and not switched off, in the provider's order.
    QList<Connection> eligible() const;
    void evaluate();
    void connectionsChanged();
    void awakeChanged(bool awake);
    void holdChanged();

    void setMaster(bool on);
    Q_INVOKABLE void setType(const QString& type, bool on);
    void setQuiet(std::optional<int> start, std::optional<int> end);
    // For views: a negative minute switches quiet hours off.
    Q_INVOKABLE void setQuietMinutes(int start, int end);
    void setHold(bool on);
    void setSound(bool on);
    Q_INVOKABLE bool typeOn(const QString& type) const { return m_book.prefs.typeOn(type); }

    double interval(LiveKind kind, std::optional<double> minInterval) const;
    bool quietNow() const;
    bool holding() const;

    // Digest counting: "2 emails, 1 invite or change".
    static QString summary(const std::vector<LiveItem>& items, int more);
    LiveBanner banner(const LiveItem& item) const;
    LiveBanner digest(const std::vector<LiveItem>& items, int total, bool held) const;

    // Set while the mail list is on show: the short mail interval.
    bool fastMail = false;
    // Replaces every polling interval (the demonstration's 1 s).
    std::optional<double> intervalOverride;
    std::function<void(const QString&)> onRejected = [](const QString&) {};
    std::function<void()> onStart = [] {};
    std::function<void()> onStop = [] {};
    std::function<QList<Connection>()> connections = [] { return QList<Connection>(); };
    Sources makeSource;

    bool on() const { return m_book.prefs.on; }
    bool holdDuringFocus() const { return m_book.prefs.holdDuringFocus; }
    bool sound() const { return m_book.prefs.sound; }
    int quietStart() const { return m_book.prefs.quietStart.value_or(-1); }
    int quietEnd() const { return m_book.prefs.quietEnd.value_or(-1); }

    // Seen by tests: the due times and what is held.
    std::optional<LiveTime> dueAt(const QString& id) const;
    const std::vector<LiveItem>& heldItems() const { return m_heldItems; }
    int heldMore() const { return m_heldMore; }
    bool polling() const { return m_polling; }

Q_SIGNALS:
    void runningChanged();
    void bookChanged();
    void statusChanged();
    // After each finished poll (tests and diagnostics).
    void polled(const QString& connectionID);

private:
    std::unique_ptr<LiveSource> defaultSource(const Connection& connection);
    LiveTime due(const Connection& connection, LiveTime now);
    void arm();
    QCoro::Task<void> tick();
    QCoro::Task<void> pollOne(Connection connection);
    void rebaseline(const QString& id);
    void deliver(const LivePoll& poll, bool wasBaselined);
    void present(const std::vector<LiveItem>& items, int more, bool held);
    void save();
    void setRunning(bool running);
    void setStatus(const QString& id, std::optional<LiveStatus> status);
    void changedBook();
    QVariantList typeList() const;
    QVariantList feedList() const;
    QVariantMap statusMap() const;

    std::unique_ptr<LiveStore> m_store;
    LiveHTTP* m_http = nullptr;
    LiveEnvironment m_env;
    LiveBannerSink m_alerts;
    LiveActions m_actions;
    Feed m_feed;
    std::unique_ptr<Delays> m_ownDelays;
    Delays* m_delays;

    LiveBook m_book;
    QHash<QString, LiveStatus> m_status;
    bool m_running = false;
    QHash<QString, LiveTime> m_dueAt;
    std::unique_ptr<Delays::Pending> m_task;
    bool m_polling = false;
    std::vector<LiveItem> m_heldItems;
    int m_heldMore = 0;
};
