#pragma once

#include "Base/Published.h"

#include <CorvelCore/Calendar.h>

#include <QColor>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EventStore;
struct StoreReminder;

// Today's open reminders from the desktop's task lists (EventStore): the
// to-dos due by the end of today, overdue ones included, in a fixed order; how
// many were completed today; whether the lists can be read. It completes a
// reminder, or moves it to another day, for the user and changes nothing else. Reads come back from the
// store's worker and are applied here, a late answer from before a newer
// refresh or the day change dropped. GUI thread only.
class TasksState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(int count READ count NOTIFY itemsChanged FINAL)
    Q_PROPERTY(int doneToday READ doneToday WRITE setDoneToday NOTIFY doneTodayChanged FINAL)
    Q_PROPERTY(bool allowed READ allowed WRITE setAllowed NOTIFY allowedChanged FINAL)
    Q_PROPERTY(bool demo READ demo NOTIFY demoChanged FINAL)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged FINAL)
public:
    using Clock = std::function<corvel::SysTime()>;
    using CalendarSource = std::function<corvel::Calendar()>;

    struct Item {
        QString id;
        QString title; // "Reminder" when the to-do has none
        std::optional<corvel::SysTime> due;
        bool hasTime = false;
        QColor listColor;
        int priority = 0; // 0 none, 1-4 high, 5 medium, 6-9 low
        bool operator==(const Item&) const = default;
    };

    // What one read of the store gives for now's day.
    struct Reading {
        std::vector<Item> items;   // open, due by the end of the day, sorted
        QSet<QString> completed;   // completed within the day
    };

    struct Setup {
        EventStore* store = nullptr; // none: nothing is ever read
        Clock clock;                 // none: the system clock
        CalendarSource calendar;     // none: the session's current calendar
    };

    explicit TasksState(QObject* parent = nullptr);
    explicit TasksState(Setup setup, QObject* parent = nullptr);
    ~TasksState() override;

    const std::vector<Item>& items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    int doneToday() const { return m_doneToday; }
    void setDoneToday(int count)
    {
        if (assignIfChanged(m_doneToday, count))
            Q_EMIT doneTodayChanged();
    }
    bool allowed() const { return m_allowed; }
    void setAllowed(bool allowed)
    {
        if (assignIfChanged(m_allowed, allowed))
            Q_EMIT allowedChanged();
    }
    bool demo() const { return m_demo; }
    // Why the last completion or move failed, for the user; empty otherwise.
    QString error() const { return m_error; }
    // The reminders seen completed today, in the store or through complete().
    const QSet<QString>& completedToday() const { return m_completed; }
    bool active() const { return bool(m_storeWatch); }
    EventStore* store() const { return m_store; }

    // Re-reads access and, when the lists can be read, both lists.
    void refresh();
    // On: keep the list current (follows the store's changes); off: stop following.
    void setActive(bool on);
    // Opens the desktop's to-do app, where the user makes or allows the list,
    // and follows the store from then on.
    void requestAccess();
    // Marks the reminder completed in its list, then takes it off and counts it.
    void complete(const Item& item);
    // Moves the reminder to the day of `day` in its list, its time of day
    // kept, then takes it off today's list when that day is a later one.
    void moveToDay(const QString& id, corvel::SysTime day);
    // The day changed: today's count and completions start again now (not
    // when the next answer comes), then both are read afresh.
    void dayChanged();
    // Five sample reminders and a count of 2; the store is left alone from then on.
    void loadDemo();

    // Open to-dos due by the end of now's day, and those completed within it.
    static Reading read(const std::vector<StoreReminder>& reminders, corvel::SysTime now,
                        const corvel::Calendar& calendar);
    // The list's order: overdue, then timed, then the rest; within each, earlier
    // due first (none last), then titles in plain character order.
    static std::vector<Item> sorted(std::vector<Item> items, corvel::SysTime now, const corvel::Calendar& calendar);

Q_SIGNALS:
    void itemsChanged();
    void doneTodayChanged();
    void allowedChanged();
    void demoChanged();
    void errorChanged();
    void completedTodayChanged();
    // The store refused to complete this reminder (complete()); it stays listed.
    void completionRefused(const QString& id);

private:
    void apply(const Reading& reading);
    void setItems(std::vector<Item> items);
    void setError(const QString& error);
    void watchPermissions();

    EventStore* m_store = nullptr;
    Clock m_clock;
    CalendarSource m_calendar;
    std::vector<Item> m_items;
    int m_doneToday = 0;
    bool m_allowed = false;
    bool m_demo = false;
    QString m_error;
    QSet<QString> m_completed;
    QSet<QString> m_completedHere; // through complete() today; kept until the day changes
    std::uint64_t m_generation = 0; // of reads
    std::uint64_t m_day = 0;        // of day changes
    QMetaObject::Connection m_storeWatch;
    bool m_permissionWatch = false;
};
