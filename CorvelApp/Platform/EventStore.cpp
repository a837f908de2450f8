/*
 * Keeps demo calendar stores in memory and answers every call with an already finished future.
 * Reads return nothing unless the matching access is full. Writes fail whenever failsWrites is
 * set, otherwise change the first to-do with a matching id and emit changed.
 */
#include "Platform/EventStore.h"

#include <QFuture>

StoreAccess DemoEventStore::access(Kind kind) const
{
    return kind == Kind::events ? m_eventAccess : m_reminderAccess;
}

QFuture<std::vector<StoreReminder>> DemoEventStore::reminders(const corvel::Calendar&)
{
    // Both denied and notDetermined give an empty list, as an unreadable store would.
    return QtFuture::makeReadyFuture(m_reminderAccess == StoreAccess::full ? m_reminders
                                                                           : std::vector<StoreReminder>{});
}

QFuture<std::vector<StoreEvent>> DemoEventStore::events(corvel::SysTime from, corvel::SysTime to,
                                                        const corvel::Calendar&)
{
    std::vector<StoreEvent> within;
    if (m_eventAccess == StoreAccess::full) {
        for (const StoreEvent& event : m_events)
            if (event.start < to && event.end > from)
                within.push_back(event);
    }
    return QtFuture::makeReadyFuture(std::move(within));
}

QFuture<CompletionResult> DemoEventStore::complete(const QString& id, corvel::SysTime at)
{
    if (m_failsWrites)
        return QtFuture::makeReadyFuture(CompletionResult::failed);
    // Only the first to-do with a matching id is changed; any duplicates are left as they are.
    for (StoreReminder& reminder : m_reminders) {
        if (reminder.id != id)
            continue;
        reminder.completed = true;
        reminder.completedAt = at;
        // changed is emitted synchronously, so direct listeners run before the caller receives the
        // future.
        Q_EMIT changed();
        return QtFuture::makeReadyFuture(CompletionResult::completed);
    }
    return QtFuture::makeReadyFuture(CompletionResult::notFound);
}

// The change time goes unused here.
QFuture<MoveResult> DemoEventStore::moveDue(const QString& id, corvel::SysTime day, corvel::SysTime,
                                            const corvel::Calendar& calendar)
{
    if (m_failsWrites)
        return QtFuture::makeReadyFuture(MoveResult::failed);
    for (StoreReminder& reminder : m_reminders) {
        if (reminder.id != id)
            continue;
        const corvel::SysTime start = calendar.startOfDay(day);
        corvel::SysTime due = start;
        // A timed due date keeps its clock: 14:30 on Monday moved to Friday becomes Friday 14:30;
        // when settingTime gives nothing, it falls back to midnight of Friday.
        if (reminder.due && reminder.hasTime) {
            const corvel::DateComponents clock = calendar.components(*reminder.due);
            due = calendar.settingTime(clock.hour, clock.minute, clock.second, start).value_or(start);
        } else {
            // A to-do without a due date, or with a date only, lands at the start of the day and
            // is marked untimed.
            reminder.hasTime = false;
        }
        reminder.due = due;
        Q_EMIT changed();
        return QtFuture::makeReadyFuture(MoveResult::moved);
    }
    return QtFuture::makeReadyFuture(MoveResult::notFound);
}

bool DemoEventStore::requestAccess(Kind)
{
    ++m_accessRequests;
    // Only the count of requests is kept; there is never anything to open.
    return false;
}

void DemoEventStore::setAccess(Kind kind, StoreAccess access)
{
    (kind == Kind::events ? m_eventAccess : m_reminderAccess) = access;
    // Emitted even when the access has not changed.
    Q_EMIT changed();
}

void DemoEventStore::setReminders(std::vector<StoreReminder> reminders)
{
    m_reminders = std::move(reminders);
    Q_EMIT changed();
}

void DemoEventStore::setEvents(std::vector<StoreEvent> events)
{
    m_events = std::move(events);
    Q_EMIT changed();
}
