#pragma once

#include <CorvelCore/Calendar.h>

#include <QColor>
#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

// One to-do of the desktop's task lists.
struct StoreReminder {
    QString id;                        // the to-do's UID
    QString title;                     // empty when it has none
    std::optional<corvel::SysTime> due; // the start of its day when it has no time
    bool hasTime = false;
    int priority = 0; // 0 none, 1 (highest) ... 9 (lowest), as the calendar store keeps it
    bool completed = false;
    bool cancelled = false;
    std::optional<corvel::SysTime> completedAt;
    QString list;     // the task list's name
    QColor listColor; // invalid when the list has none
    bool operator==(const StoreReminder&) const = default;
};

// One occurrence of an event of the desktop's calendars.
struct StoreEvent {
    QString id; // the event's UID, the same for every occurrence
    QString title;
    corvel::SysTime start;
    corvel::SysTime end;
    bool allDay = false;
    QString url;
    QString location;
    QString notes;
    QString calendar; // the calendar's name
    QColor color;     // invalid when the calendar has none
    bool operator==(const StoreEvent&) const = default;
};

// Whether the app can read the desktop's calendars (or task lists): `full`
// when a readable store exists, `notDetermined` when none exists yet,
// `denied` when one exists that cannot be read.
enum class StoreAccess { notDetermined, denied, full };

enum class CompletionResult { completed, notFound, failed };
enum class MoveResult { moved, notFound, failed };

// The desktop's calendar events and reminders. Reads and writes happen off the
// GUI thread and answer through futures; `changed` tells of every change of
// the stores (by the app or anyone else). Lives on the GUI thread.
class EventStore : public QObject {
    Q_OBJECT
public:
    enum class Kind { events, reminders };

    using QObject::QObject;
    ~EventStore() override = default;

    virtual StoreAccess access(Kind kind) const = 0;
    // Every to-do of every task list, completed ones included. Dates and
    // floating times are read in `calendar`.
    virtual QFuture<std::vector<StoreReminder>> reminders(const corvel::Calendar& calendar) = 0;
    // Every occurrence overlapping [from, to), repeats expanded, by start.
    virtual QFuture<std::vector<StoreEvent>> events(corvel::SysTime from, corvel::SysTime to,
                                                    const corvel::Calendar& calendar) = 0;
    // Marks the to-do completed at `at` in the store that holds it.
    virtual QFuture<CompletionResult> complete(const QString& id, corvel::SysTime at) = 0;
    // Moves the to-do to the day of `day` in the store that holds it: a due
    // time keeps its time of day in `calendar`; `at` is when it was changed.
    virtual QFuture<MoveResult> moveDue(const QString& id, corvel::SysTime day, corvel::SysTime at,
                                        const corvel::Calendar& calendar) = 0;
    // Opens the desktop's calendar or to-do app, where the user makes or
    // allows the store; false when there is none to open.
    virtual bool requestAccess(Kind kind) = 0;

Q_SIGNALS:
    void changed();
};

// Made-up stores in memory: demonstration runs and tests. Every answer is
// ready at once; a completion or a move changes the to-do and announces the change.
class DemoEventStore final : public EventStore {
    Q_OBJECT
public:
    using EventStore::EventStore;

    StoreAccess access(Kind kind) const override;
    QFuture<std::vector<StoreReminder>> reminders(const corvel::Calendar& calendar) override;
    QFuture<std::vector<StoreEvent>> events(corvel::SysTime from, corvel::SysTime to,
                                            const corvel::Calendar& calendar) override;
    QFuture<CompletionResult> complete(const QString& id, corvel::SysTime at) override;
    QFuture<MoveResult> moveDue(const QString& id, corvel::SysTime day, corvel::SysTime at,
                                const corvel::Calendar& calendar) override;
    bool requestAccess(Kind kind) override;

    void setAccess(Kind kind, StoreAccess access);
    // Replaces the contents and announces the change.
    void setReminders(std::vector<StoreReminder> reminders);
    void setEvents(std::vector<StoreEvent> events);
    // The next completions and moves fail (as a full disk would make them).
    void setFailsWrites(bool fails) { m_failsWrites = fails; }
    int accessRequests() const { return m_accessRequests; }
    const std::vector<StoreReminder>& storedReminders() const { return m_reminders; }

private:
    StoreAccess m_eventAccess = StoreAccess::full;
    StoreAccess m_reminderAccess = StoreAccess::full;
    std::vector<StoreReminder> m_reminders;
    std::vector<StoreEvent> m_events;
    bool m_failsWrites = false;
    int m_accessRequests = 0;
};
