/*
 * Keeps today's open reminders, the completions of today and the access flag in step with the
 * EventStore. refresh() checks access and starts an asynchronous read. The answer goes through the
 * static read() and sorted() into apply(), unless m_generation has moved on or the demo took over
 * meanwhile. complete() and moveToDay() ask the store to change one reminder and, on its answer,
 * take the item off locally without waiting for the next read. dayChanged() bumps m_generation and
 * m_day so that answers begun before midnight are dropped or not counted. loadDemo() swaps store
 * data for fixed samples and stops further reads.
 */
#include "Modules/Tasks/TasksState.h"

#include "Base/PanelColors.h"
#include "Platform/EventStore.h"

#include <QGuiApplication>
#include <QPointer>

#include <algorithm>

using corvel::SysTime;

namespace {

// A list without a colour of its own.
QColor listColorOf(const StoreReminder& reminder)
{
    return reminder.listColor.isValid() ? reminder.listColor : PanelColors::accent();
}

} // namespace

// An empty Setup has no store, so refresh() and the access checks do nothing.
TasksState::TasksState(QObject* parent) : TasksState(Setup{}, parent) {}

TasksState::TasksState(Setup setup, QObject* parent)
    : QObject(parent), m_store(setup.store),
      m_clock(setup.clock ? std::move(setup.clock) : Clock([] { return std::chrono::system_clock::now(); })),
      m_calendar(setup.calendar ? std::move(setup.calendar) : CalendarSource([] { return corvel::Calendar::current(); }))
{
    // Read up front so allowed() is right before the first refresh; without a store it stays
    // false.
    if (m_store)
        m_allowed = m_store->access(EventStore::Kind::reminders) == StoreAccess::full;
}

TasksState::~TasksState() = default;

TasksState::Reading TasksState::read(const std::vector<StoreReminder>& reminders, SysTime now,
                                     const corvel::Calendar& calendar)
{
    Reading reading;
    const SysTime start = calendar.startOfDay(now);
    // When the calendar can't add a day, completions have no upper bound and the due limit falls
    // back to now.
    const std::optional<SysTime> next = calendar.adding(corvel::CalendarUnit::day, 1, start);
    // The last second of today; without a next day, now.
    const SysTime end = next ? *next - std::chrono::seconds(1) : now;
    for (const StoreReminder& reminder : reminders) {
        if (reminder.completed) {
            // Completed reminders never become items; they count only when completedAt lies in
            // [start of today, start of tomorrow).
            if (reminder.completedAt && *reminder.completedAt >= start && (!next || *reminder.completedAt < *next))
                reading.completed.insert(reminder.id);
            continue;
        }
        // Only the upper bound is checked, so overdue reminders from earlier days pass and are
        // listed.
        if (reminder.cancelled || !reminder.due || *reminder.due > end)
            continue;
        Item item;
        item.id = reminder.id;
        item.title = reminder.title.isEmpty() ? QStringLiteral("Reminder") : reminder.title;
        item.due = reminder.due;
        item.hasTime = reminder.hasTime;
        item.listColor = listColorOf(reminder);
        item.priority = reminder.priority;
        reading.items.push_back(std::move(item));
    }
    reading.items = sorted(std::move(reading.items), now, calendar);
    return reading;
}

std::vector<TasksState::Item> TasksState::sorted(std::vector<Item> items, SysTime now, const corvel::Calendar& calendar)
{
    const SysTime start = calendar.startOfDay(now);
    const auto group = [&](const Item& item) {
        // Group 0 is overdue: a timed item before now, or an all-day item before today's start;
        // e.g. at 14:00 a 09:00 timed item is 0, a 15:00 one is 1, an all-day item dated today is
        // 2. Undated items fall in 1 or 2 by hasTime alone.
        if (item.due && (item.hasTime ? *item.due < now : *item.due < start))
            return 0;
        return item.hasTime ? 1 : 2;
    };
    // Stable, so items equal in group, due and title keep their input order.
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        const int ga = group(a);
        const int gb = group(b);
        if (ga != gb)
            return ga < gb;
        if (a.due != b.due) {
            // Exactly one is missing: the dated one goes first, so undated items end their group.
            if (!a.due || !b.due)
                return a.due.has_value();
            return *a.due < *b.due;
        }
        // Plain character order: "Call" before "call".
        return QString::compare(a.title, b.title, Qt::CaseSensitive) < 0;
    });
    return items;
}

void TasksState::refresh()
{
    if (m_demo || !m_store)
        return;
    setAllowed(m_store->access(EventStore::Kind::reminders) == StoreAccess::full);
    if (!m_allowed)
        return; // the last lists stay as they were
    // Each read gets its own generation; the handler compares it with m_generation, which a newer
    // refresh, dayChanged() or loadDemo() will have raised.
    const std::uint64_t generation = ++m_generation;
    // Taken once so the store query and read() judge "today" by the same calendar.
    const corvel::Calendar calendar = m_calendar();
    auto* watcher = new QFutureWatcher<std::vector<StoreReminder>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, calendar] {
        watcher->deleteLater();
        // A newer read, or the day change, made this answer stale.
        if (generation != m_generation || m_demo || watcher->future().isCanceled())
            return;
        // The time is taken when the answer arrives, so the day limits are those of that moment.
        apply(read(watcher->future().result(), m_clock(), calendar));
    });
    // Connected before setFuture, so a future that is already finished still reaches the handler.
    watcher->setFuture(m_store->reminders(calendar));
}

void TasksState::apply(const Reading& reading)
{
    setItems(reading.items);
    // Completions made through complete() this day are merged in, so they stay in completedToday()
    // even before the store's read shows them.
    QSet<QString> completed = reading.completed;
    completed.unite(m_completedHere);
    if (completed != m_completed) {
        m_completed = std::move(completed);
        Q_EMIT completedTodayChanged();
    }
    // The count comes from the store's completions only and replaces any local increments from
    // complete().
    setDoneToday(int(reading.completed.size()));
}

void TasksState::setItems(std::vector<Item> items)
{
    // An unchanged list emits nothing, so repeated reads don't redraw the view.
    if (items == m_items)
        return;
    m_items = std::move(items);
    Q_EMIT itemsChanged();
}

void TasksState::setError(const QString& error)
{
    if (assignIfChanged(m_error, error))
        Q_EMIT errorChanged();
}

void TasksState::watchPermissions()
{
    // Connects once, and only when a QGuiApplication exists.
    if (m_permissionWatch || !qGuiApp)
        return;
    m_permissionWatch = true;
    // Coming back to the app (the user may have made or allowed a list meanwhile).
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refresh();
    });
}

void TasksState::setActive(bool on)
{
    watchPermissions();
    if (!on) {
        // Only the store connection is dropped; the app-state watch stays.
        disconnect(m_storeWatch);
        m_storeWatch = {};
        return;
    }
    if (!m_allowed && m_store && m_store->access(EventStore::Kind::reminders) == StoreAccess::full)
        setAllowed(true);
    refresh();
    // Connected once; active() reports whether this connection exists.
    if (!m_storeWatch && m_store)
        m_storeWatch = connect(m_store, &EventStore::changed, this, &TasksState::refresh);
}

void TasksState::requestAccess()
{
    if (m_demo || !m_store)
        return;
    // The answer isn't awaited; the refresh below reads whatever access stands now.
    m_store->requestAccess(EventStore::Kind::reminders);
    // The list may appear once the user has made a first to-do there.
    if (!m_storeWatch)
        m_storeWatch = connect(m_store, &EventStore::changed, this, &TasksState::refresh);
    refresh();
}

void TasksState::complete(const Item& item)
{
    // `day` holds the day counter of the call, so an answer that arrives after dayChanged() still
    // removes the item but doesn't count it. The list is copied, filtered and passed to setItems,
    // so itemsChanged fires only if the id was listed.
    const auto takeOff = [this, day = m_day](const QString& id, bool completed) {
        std::vector<Item> rest = m_items;
        std::erase_if(rest, [&](const Item& i) { return i.id == id; });
        setItems(std::move(rest));
        if (completed && day == m_day) {
            m_completedHere.insert(id);
            if (!m_completed.contains(id)) {
                m_completed.insert(id);
                Q_EMIT completedTodayChanged();
            }
        }
        // Finished before midnight but answered after it: yesterday's, not today's.
        if (day == m_day)
            setDoneToday(m_doneToday + 1);
    };
    if (m_demo || !m_store) {
        // In demo or without a store, the item is taken off and counted locally with no store
        // call.
        takeOff(item.id, true);
        return;
    }
    auto* watcher = new QFutureWatcher<CompletionResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id = item.id, takeOff] {
        watcher->deleteLater();
        switch (watcher->future().result()) {
        case CompletionResult::completed:
            setError({});
            takeOff(id, true);
            break;
        case CompletionResult::notFound:
            // Gone from its list meanwhile: off this list too, as the user asked.
            setError({});
            takeOff(id, false);
            break;
        case CompletionResult::failed:
            setError(QStringLiteral("The reminder could not be marked done. Try again."));
            // The item is left listed, and the error stays until the next success.
            Q_EMIT completionRefused(id);
            break;
        }
    });
    watcher->setFuture(m_store->complete(item.id, m_clock()));
}

void TasksState::moveToDay(const QString& id, SysTime day)
{
    const corvel::Calendar calendar = m_calendar();
    const auto takeOff = [this, id, day, calendar] {
        // Compares day starts at answer time: moving to today or an earlier day keeps the item,
        // e.g. an overdue item moved to today stays listed.
        if (calendar.startOfDay(day) <= calendar.startOfDay(m_clock()))
            return; // still due by the end of today: the next read shows it
        std::vector<Item> rest = m_items;
        std::erase_if(rest, [&](const Item& i) { return i.id == id; });
        setItems(std::move(rest));
    };
    if (m_demo || !m_store) {
        takeOff();
        return;
    }
    auto* watcher = new QFutureWatcher<MoveResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, takeOff] {
        watcher->deleteLater();
        // A cancelled future has no result, so it is treated as a failure.
        const MoveResult result = watcher->future().isCanceled() ? MoveResult::failed : watcher->future().result();
        switch (result) {
        case MoveResult::moved:
        case MoveResult::notFound: // gone from its list meanwhile: nothing is left to move
            setError({});
            takeOff();
            break;
        case MoveResult::failed:
            setError(QStringLiteral("The reminder could not be moved to another day. Try again."));
            break;
        }
    });
    watcher->setFuture(m_store->moveDue(id, day, m_clock(), calendar));
}

void TasksState::dayChanged()
{
    // Answers asked for before midnight describe yesterday.
    ++m_generation;
    // complete() answers compare their captured counter with this to know whether they still
    // belong to today.
    ++m_day;
    m_completedHere.clear();
    if (!m_completed.isEmpty()) {
        m_completed.clear();
        Q_EMIT completedTodayChanged();
    }
    // In demo the sample count of 2 is kept.
    if (!m_demo)
        setDoneToday(0);
    refresh();
}

void TasksState::loadDemo()
{
    // Drops any pending read's answer; m_demo then stops refresh() from reading again.
    ++m_generation;
    if (!m_demo) {
        m_demo = true;
        Q_EMIT demoChanged();
    }
    setAllowed(true);
    setDoneToday(2);
    const SysTime now = m_clock();
    const corvel::Calendar calendar = m_calendar();
    const SysTime today = calendar.startOfDay(now);
    // Falls back to today's start when the calendar can't give the date.
    const SysTime yesterday = calendar.adding(corvel::CalendarUnit::day, -1, today).value_or(today);
    const SysTime threePm = calendar.settingTime(15, 0, 0, today).value_or(today);
    // Sorted like real reads: the all-day item from yesterday is overdue and comes first; the
    // 15:00 one is timed (overdue after 15:00); the three dated today follow by title: "Book…",
    // "Buy…", "Water…".
    setItems(sorted({{QStringLiteral("demo-1"), QStringLiteral("Pick up the dry cleaning"), yesterday, false,
                      PanelColors::red(), 1},
                     {QStringLiteral("demo-2"), QStringLiteral("Call the landlord"), threePm, true,
                      PanelColors::accent(), 5},
                     {QStringLiteral("demo-3"), QStringLiteral("Buy a birthday card"), today, false,
                      PanelColors::orange(), 0},
                     {QStringLiteral("demo-4"), QStringLiteral("Book the car service"), today, false,
                      PanelColors::plum(), 0},
                     {QStringLiteral("demo-5"), QStringLiteral("Water the plants"), today, false,
                      PanelColors::green(), 0}},
                    now, calendar));
}
