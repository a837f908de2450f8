/*
 * Serves the Home page by reading the feature states on every property read rather than caching
 * them. Each getter returns an empty result when no context is set. setContext routes the states'
 * change signals into the single changed signal, so QML rereads every property at once. Time comes
 * from now(), which uses the injected clock when a test sets one. A StopConfirm built on the
 * current Delays guards stopping a running focus session; it is created once a context is set, and
 * setDelays rebuilds it.
 */
#include "UI/Main/Home/HomeModel.h"

#include "Modules/Account/AccountState.h"
#include "Modules/Agents/AgentsState.h"
#include "Modules/Features.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Focus/StopConfirm.h"
#include "Modules/Garden/GardenState.h"
#include "Modules/Integrations/CalendarNext.h"
#include "Modules/Notes/NotesState.h"
#include "Modules/Permissions/PermissionCenter.h"
#include "Modules/Tasks/TasksState.h"
#include "Modules/Usage/UsageTracker.h"
#include "Panel/CorvelModel.h"
#include "UI/Main/Home/HomeRules.h"
#include "UI/Main/Window/MainContext.h"

#include <CorvelCore/Calendar.h>

#include <QDateTime>
#include <QLocale>

namespace {

QDateTime local(std::chrono::system_clock::time_point moment)
{
    // Goes through milliseconds since the epoch, so sub-millisecond parts are dropped and the
    // result is in local time.
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count());
}

QString shortTime(std::chrono::system_clock::time_point moment)
{
    // Only the clock time, in the default locale's short form, so the pattern follows the user's
    // locale.
    return QLocale().toString(local(moment).time(), QLocale::ShortFormat);
}

} // namespace

HomeModel::HomeModel(QObject* parent) : QObject(parent) {}

HomeModel::~HomeModel() = default;

void HomeModel::setDelays(Delays& delays)
{
    // Only a pointer is kept, so the Delays object must stay alive while this model uses it. The
    // old StopConfirm was built on the previous delays and is dropped. A new one is made here only
    // if a context already exists; otherwise setContext makes it.
    m_delays = &delays;
    m_stop.reset();
    if (m_context) {
        m_stop = std::make_unique<StopConfirm>(*m_delays);
        connect(m_stop.get(), &StopConfirm::armedChanged, this, &HomeModel::changed);
    }
}

void HomeModel::setContext(MainContext* context)
{
    if (context == m_context)
        return;
    m_context = context;
    if (context) {
        Features& features = context->model()->features();
        // Wires a source signal straight to changed, so any change in these states makes QML
        // reread every property.
        const auto follow = [this](auto* source, auto signal) {
            connect(source, signal, this, &HomeModel::changed);
        };
        follow(&features.calendar(), &CalendarNext::eventsChanged);
        follow(&features.tasks(), &TasksState::itemsChanged);
        follow(&features.tasks(), &TasksState::allowedChanged);
        follow(&features.tasks(), &TasksState::doneTodayChanged);
        follow(&features.focus(), &FocusSession::phaseChanged);
        follow(&features.focus(), &FocusSession::minutesTodayChanged);
        follow(&features.focus(), &FocusSession::sessionsTodayChanged);
        follow(&features.focus(), &FocusSession::bookChanged);
        follow(&features.agents(), &AgentsState::sessionsChanged);
        follow(&features.agents(), &AgentsState::toolsChanged);
        follow(context->tracker(), &UsageTracker::ledgerChanged);
        follow(context->account(), &AccountState::userChanged);
        // A fresh StopConfirm replaces any earlier one, so its armed state starts over.
        m_stop = std::make_unique<StopConfirm>(*m_delays);
        connect(m_stop.get(), &StopConfirm::armedChanged, this, &HomeModel::changed);
    }
    Q_EMIT contextChanged();
    Q_EMIT changed();
}

std::chrono::system_clock::time_point HomeModel::now() const
{
    return clock ? clock() : std::chrono::system_clock::now();
}

QString HomeModel::greeting() const
{
    // Without a context the user is empty, and the greeting has no name.
    const std::optional<AccountUser>& user = m_context ? m_context->account()->user() : std::nullopt;
    std::optional<QString> name;
    if (user)
        name = user->name;
    // For example, at 14:30 local time with no account name this gives "Good afternoon".
    return HomeRules::greeting(local(now()).time().hour(), HomeRules::firstName(name));
}

QString HomeModel::subtitle() const
{
    // Full weekday, day number and full month name in the default locale, with no year.
    return QLocale().toString(local(now()).date(), QStringLiteral("dddd, d MMMM"));
}

QVariantMap HomeModel::event() const
{
    if (!m_context)
        return {};
    const CalendarNext& calendar = m_context->model()->features().calendar();
    const QList<CalendarNext::Event> events = calendar.events();
    // Events come first: a connected Google Calendar shows without the desktop's calendar.
    if (!events.isEmpty()) {
        // Only the first event in the list is shown.
        const CalendarNext::Event& next = events.front();
        // Live while start <= now < end. For an event from 10:00 to 11:00, at 10:15 the detail is
        // "Now, until" plus the end time; before 10:00 it is just the start time.
        const bool live = next.start <= now() && next.end > now();
        return {{QStringLiteral("kind"), QStringLiteral("event")},
                {QStringLiteral("title"), next.title},
                {QStringLiteral("detail"),
                 live ? QStringLiteral("Now, until ") + shortTime(next.end) : shortTime(next.start)},
                {QStringLiteral("live"), live}};
    }
    // "none" and "off" differ only by whether calendar access is allowed.
    if (calendar.allowed())
        return {{QStringLiteral("kind"), QStringLiteral("none")},
                {QStringLiteral("title"), QStringLiteral("Nothing left today")},
                {QStringLiteral("detail"), QStringLiteral("No more meetings")},
                {QStringLiteral("live"), false}};
    return {{QStringLiteral("kind"), QStringLiteral("off")},
            {QStringLiteral("title"), QStringLiteral("Calendar is off")},
            {QStringLiteral("detail"), QString()},
            {QStringLiteral("live"), false}};
}

QVariantMap HomeModel::tasks() const
{
    if (!m_context)
        return {};
    const TasksState& tasks = m_context->model()->features().tasks();
    if (!tasks.allowed())
        return {{QStringLiteral("allowed"), false},
                {QStringLiteral("title"), QStringLiteral("Reminders is off")}};
    const corvel::Calendar calendar = corvel::Calendar::current();
    const auto moment = now();
    // Items without a time are compared against the start of today.
    const auto startOfToday = calendar.startOfDay(moment);
    int late = 0;
    for (const TasksState::Item& item : tasks.items())
        if (HomeRules::overdue(item.due, item.hasTime, moment, startOfToday))
            ++late;
    QString detail;
    // Overdue wins over the done count. For example, 2 late items give "2 overdue"; with none
    // late, 3 done gives "3 done today", and 0 done gives "Due today". The count covers all items,
    // not just the late ones.
    if (late > 0)
        detail = QStringLiteral("%1 overdue").arg(late);
    else if (tasks.doneToday() <= 0)
        detail = QStringLiteral("Due today");
    else
        detail = QStringLiteral("%1 done today").arg(tasks.doneToday());
    return {{QStringLiteral("allowed"), true},
            {QStringLiteral("count"), int(tasks.items().size())},
            {QStringLiteral("detail"), detail},
            {QStringLiteral("overdue"), late > 0}};
}

QVariantMap HomeModel::focus() const
{
    if (!m_context)
        return {};
    const FocusSession& focus = m_context->model()->features().focus();
    const int goal = focus.dailyGoalMinutes();
    // For example, 30 minutes toward a 120-minute goal over 2 sessions gives "30m", "of 120m goal,
    // 2 sessions" and 0.25.
    return {{QStringLiteral("minutes"), QStringLiteral("%1m").arg(focus.minutesToday())},
            {QStringLiteral("detail"), HomeRules::focusLine(goal, focus.sessionsToday())},
            {QStringLiteral("fraction"), HomeRules::focusFraction(focus.minutesToday(), goal)}};
}

QVariantMap HomeModel::usage() const
{
    if (!m_context)
        return {};
    const corvel::Calendar calendar = corvel::Calendar::current();
    const UsageLedger& ledger = m_context->tracker()->ledger();
    const auto moment = now();
    // Today's total is read as the single most recent day; an empty result counts as zero active
    // time.
    const std::vector<DayTotal> today = ledger.recent(1, moment, calendar);
    const double active = today.empty() ? 0 : today.front().active;
    const QString week = QString::fromStdString(UsageFormat::duration(ledger.week(moment, calendar).active));
    return {{QStringLiteral("today"), QString::fromStdString(UsageFormat::duration(active))},
            {QStringLiteral("week"), QString(week + QStringLiteral(" this week"))}};
}

QVariantMap HomeModel::agents() const
{
    if (!m_context)
        return {};
    const AgentsState& agents = m_context->model()->features().agents();
    const QList<corvel::AgentSession> sessions = agents.sessions();
    int waiting = 0;
    int working = 0;
    for (const corvel::AgentSession& session : sessions) {
        // Each bool adds 0 or 1, so these count the sessions in each status.
        waiting += session.status == corvel::AgentStatus::needsInput;
        working += session.status == corvel::AgentStatus::working;
    }
    int connected = 0;
    int hookReady = 0;
    const QList<AgentTool> tools = agents.tools();
    for (const AgentTool& tool : tools) {
        // hookReady counts tools with any connection record; connected counts only those in the
        // connected state, so connected never exceeds hookReady.
        hookReady += tool.connection.has_value();
        connected += tool.connection && tool.connection->state == AgentConnection::State::connected;
    }
    QVariantList rows;
    // At most the first three sessions become rows. Each row's status is the status enum's raw
    // string value.
    for (qsizetype i = 0; i < std::min<qsizetype>(3, sessions.size()); ++i) {
        const corvel::AgentSession& session = sessions[i];
        rows.append(QVariantMap{{QStringLiteral("id"), QString::fromStdString(session.id)},
                                {QStringLiteral("project"), QString::fromStdString(session.project())},
                                {QStringLiteral("step"), AgentsState::stepText(session)},
                                {QStringLiteral("status"),
                                 QString::fromUtf8(corvel::rawValue(session.status).data(),
                                                   qsizetype(corvel::rawValue(session.status).size()))}});
    }
    // Waiting outranks working: 1 waiting and 2 working gives "sun"; none of either gives "faint".
    return {{QStringLiteral("dot"), waiting >= 1   ? QStringLiteral("sun")
                                    : working >= 1 ? QStringLiteral("accent")
                                                   : QStringLiteral("faint")},
            {QStringLiteral("summary"),
             sessions.isEmpty() ? QStringLiteral("No live sessions")
                                : HomeRules::agentsSummary(working, waiting, int(sessions.size()))},
            {QStringLiteral("tools"), HomeRules::toolsLine(connected, hookReady, int(tools.size()))},
            {QStringLiteral("sessions"), rows}};
}

QString HomeModel::tip() const
{
    // The tip rotates every six days: day 1 shows tip 0, and day 7 shows tip 0 again.
    return HomeRules::tips().at(HomeRules::tipIndex(local(now()).date().dayOfYear()));
}

bool HomeModel::focusIdle() const
{
    // With no context the page treats focus as idle, so the start button shows.
    return !m_context || m_context->model()->features().focus().phase() == FocusSession::Phase::idle;
}

bool HomeModel::stopArmed() const
{
    return m_stop && m_stop->armed();
}

void HomeModel::appear()
{
    if (!m_context)
        return;
    Features& features = m_context->model()->features();
    // Reminders are only made active when access has been allowed.
    if (features.tasks().allowed())
        features.tasks().setActive(true);
    features.agents().refreshTools();
    m_context->garden()->refreshStreak();
    Q_EMIT changed();
}

void HomeModel::startOrStop()
{
    if (!m_context)
        return;
    FocusSession& focus = m_context->model()->features().focus();
    // An idle session starts at once. Otherwise the press goes to StopConfirm::tap; without a
    // StopConfirm it does nothing.
    if (focus.phase() == FocusSession::Phase::idle)
        focus.startFocus();
    else if (m_stop)
        m_stop->tap(focus);
}

void HomeModel::startFocusIfIdle()
{
    if (m_context && focusIdle())
        m_context->model()->features().focus().startFocus();
}

bool HomeModel::saveNote(const QString& text)
{
    // False with no context or when notes().add returns no value.
    return m_context && m_context->model()->features().notes().add(text).has_value();
}

void HomeModel::allowCalendar()
{
    if (!m_context || !m_context->permissions())
        return;
    // The coroutine takes QPointers by value and checks that the context still exists after the
    // permission request before refreshing the calendar. The call starts the coroutine and does
    // not wait for it.
    [](QPointer<PermissionCenter> center, QPointer<MainContext> context) -> QCoro::Task<> {
        co_await center->request(AppPermission::calendar);
        if (context)
            context->model()->features().calendar().refresh();
    }(m_context->permissions(), m_context);
}

void HomeModel::allowReminders()
{
    if (m_context)
        m_context->model()->features().tasks().requestAccess();
}
