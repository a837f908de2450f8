#pragma once

#include "Panel/CorvelAlert.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>

class Defaults;

// Every banner of the panel waits here: ordered by the priority of its kind,
// merged by dedupe key, dropped when it waited longer than its lifetime,
// capped at 12, put aside while the user focuses and summed up afterwards.
// The queue times the shown alert's dwell; the panel model tells it which
// alert is shown. GUI thread only.
class AlertQueue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The panel model holds the alert queue.")
    // The queued alerts (not the held ones).
    Q_PROPERTY(int count READ count NOTIFY itemsChanged FINAL)
    Q_PROPERTY(QList<CorvelAlert> items READ items NOTIFY itemsChanged FINAL)
    Q_PROPERTY(QList<CorvelAlert> held READ held NOTIFY heldChanged FINAL)
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;

    static constexpr int capacity = 12;
    // A dwell resumed after hovering lasts at least this many seconds.
    static constexpr double minimumResume = 1.5;

    // `defaults` gives the speed setting ("corvel.speed") read at each dwell; none counts as 1.
    explicit AlertQueue(const Defaults* defaults = nullptr, QObject* parent = nullptr);

    void setClock(Clock clock) { m_clock = std::move(clock); }
    // The slow-motion factor every dwell is multiplied by (the launch option); 1 unless set.
    void setSlowMotion(double factor) { m_slowMotion = factor; }
    // Whether the user focuses now; answers false until set.
    void setFocusCheck(std::function<bool()> isFocusing) { m_isFocusing = std::move(isFocusing); }
    // When false no dwell runs (a pinned panel).
    bool autoDismiss() const { return m_autoDismiss; }
    void setAutoDismiss(bool on) { m_autoDismiss = on; }

    QList<CorvelAlert> items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    QList<CorvelAlert> held() const { return m_held; }

    // Stamps the alert, then holds it (a held kind while focusing, unless it
    // ignores the hold) or queues it; an alert with the key of a waiting one replaces it.
    void post(CorvelAlert alert);
    // Removes the queued alert with this id; nothing for an unknown id.
    void dismiss(const QUuid& id);
    // Removes every queued and held alert with this dedupe key.
    void remove(const QString& key);
    // Turns the held alerts into one digest alert.
    void releaseHeld();

    // Records the shown alert (none: nothing) and arms its dwell.
    void setShown(const std::optional<QUuid>& id);
    // Freezes the shown alert's dwell while the pointer rests on it.
    void pauseTimer();
    // Continues a frozen dwell, with at least 1.5 s left.
    void resumeTimer();

    // The first queued alert. Waiting alerts past their lifetime are dropped
    // first, so an expired banner never surfaces; the shown one never expires.
    std::optional<CorvelAlert> head();
    std::optional<CorvelAlert> item(const QUuid& id) const;

    std::optional<QUuid> shownID() const { return m_shownID; }
    // When the shown alert began being shown; none while none is.
    std::optional<TimePoint> shownSince() const { return m_shownSince; }
    // Dwell left for the shown alert in unscaled seconds; none when untimed.
    std::optional<double> remaining() const { return m_remaining; }
    bool paused() const { return m_paused; }
    // The running dwell's length after the motion factor; none when none runs.
    std::optional<std::chrono::milliseconds> dwellDelay() const;
    // The end of the running dwell: dismisses the shown alert. The dwell timer
    // calls it; nothing happens when no dwell runs.
    void dwellElapsed();

Q_SIGNALS:
    void itemsChanged();
    void heldChanged();
    // After a post, dismissal or removal changed the queued alerts; the owner
    // shows the new head from here.
    void changed();
    // An alert starts being shown.
    void shown(const CorvelAlert& alert);

private:
    void normalize();
    void notifyChanged();
    void startTimer();
    void stopTimer();
    void cancelDwell();
    bool dropExpired(TimePoint now);

    const Defaults* m_defaults;
    double m_slowMotion = 1;
    Clock m_clock;
    std::function<bool()> m_isFocusing;
    bool m_autoDismiss = true;
    QList<CorvelAlert> m_items;
    QList<CorvelAlert> m_held;
    std::optional<QUuid> m_shownID;
    std::optional<TimePoint> m_shownSince;
    std::optional<double> m_remaining;
    std::optional<TimePoint> m_shownAt;
    double m_runFactor = 1; // the motion factor of the running dwell
    bool m_paused = false;
    bool m_dwellDue = false; // a dwell is armed and has not ended or been cancelled
    QTimer m_dwell;
};
