/*
 * List model of the Today page's task rows, plus the page's other figures: plan progress, focus
 * clock, meeting line, weather and music. Inputs arrive as properties; watch keeps one connection
 * list per input object, so replacing an input disconnects exactly what was connected to the old
 * one. reload keeps as many plan items as TodayRules::taskSlots allows for the capacity, and
 * updateRows applies them as row removals and inserts when the order allows. Checking a row marks
 * it at once and completes its planner task or reminder after completionDelay. The destructor runs
 * those pending completions. Clock, calendar, delays and openers can be replaced.
 */
#include "UI/PanelParts/Today/TodayPageModel.h"

#include "Base/Logging.h"
#include "Base/PanelColors.h"
#include "UI/PanelParts/Meeting/DesktopCalendar.h"

#include <CorvelCore/CommandParser.h>

#include <QDesktopServices>

// The defaults use the system clock, the current calendar, an owned timer source and the desktop's
// openers.
TodayPageModel::TodayPageModel(QObject* parent)
    : QAbstractListModel(parent), m_clock([] { return std::chrono::system_clock::now(); }),
      m_calendarSource([] { return corvel::Calendar::current(); }),
      m_ownDelays(std::make_unique<TimerDelays>()), m_delays(m_ownDelays.get()),
      m_openLink([](const QUrl& link) { return QDesktopServices::openUrl(link); }),
      m_openCalendar([] { DesktopCalendar::open(); })
{}

TodayPageModel::~TodayPageModel()
{
    // Keys are copied first because complete extracts its own entry from m_pending, which would
    // break iteration over the map.
    std::vector<QString> waiting;
    for (const auto& [key, pending] : m_pending)
        waiting.push_back(key);
    for (const QString& key : waiting)
        complete(key);
}

void TodayPageModel::setClock(Clock clock, CalendarSource calendar)
{
    // A null argument keeps the current source. The reload refreshes the rows and the meeting
    // line, which depend on the time.
    if (clock)
        m_clock = std::move(clock);
    if (calendar)
        m_calendarSource = std::move(calendar);
    reload();
}

void TodayPageModel::setOpeners(OpenLink openLink, std::function<void()> openCalendar)
{
    m_openLink = std::move(openLink);
    m_openCalendar = std::move(openCalendar);
}

// Drops every connection recorded for the old object, then connects each given signal of the new
// one to `reload` through a fold expression and records the connections under that object.
template <typename State, typename... Signals>
static void watch(TodayPageModel* model, std::map<QObject*, QList<QMetaObject::Connection>>& all, State* old,
                  State* now, const std::function<void()>& reload, Signals... signals)
{
    if (old) {
        for (const QMetaObject::Connection& c : all[old])
            QObject::disconnect(c);
        all.erase(old);
    }
    if (!now)
        return;
    QList<QMetaObject::Connection>& list = all[now];
    (list.append(QObject::connect(now, signals, model, reload)), ...);
}

void TodayPageModel::setPlan(DailyPlanState* plan)
{
    if (m_plan == plan)
        return;
    // The old pointer is handed over before m_plan changes, so its connections are the ones
    // removed.
    watch(
        this, m_connections, m_plan.data(), plan, [this] { reload(); }, &DailyPlanState::changed,
        &DailyPlanState::bookChanged, &DailyPlanState::modeChanged);
    m_plan = plan;
    Q_EMIT inputsChanged();
    reload();
}

void TodayPageModel::setPlanner(PlannerStore* planner)
{
    if (m_planner == planner)
        return;
    // The planner is only read when a completion runs, so no reload is needed.
    m_planner = planner;
    Q_EMIT inputsChanged();
}

void TodayPageModel::setTasks(TasksState* tasks)
{
    if (m_tasks == tasks)
        return;
    // Only completionRefused is watched here; the reminder rows themselves come from the plan's
    // items.
    if (m_tasks)
        disconnect(m_tasks, &TasksState::completionRefused, this, nullptr);
    m_tasks = tasks;
    if (m_tasks) {
        // A reminder the store would not complete is open again, so its row is too.
        connect(m_tasks, &TasksState::completionRefused, this,
                [this](const QString& id) { uncheck(TodayItem::key(TaskRef::reminder(id))); });
    }
    Q_EMIT inputsChanged();
}

void TodayPageModel::setCalendar(CalendarNext* calendar)
{
    if (m_calendar == calendar)
        return;
    watch(
        this, m_connections, m_calendar.data(), calendar, [this] { reload(); }, &CalendarNext::eventsChanged,
        &CalendarNext::allowedChanged);
    m_calendar = calendar;
    Q_EMIT inputsChanged();
    reload();
}

void TodayPageModel::setFocus(FocusSession* focus)
{
    if (m_focus == focus)
        return;
    // Focus changes affect the focus figures, not the rows, so they only emit changed.
    watch(
        this, m_connections, m_focus.data(), focus, [this] { Q_EMIT changed(); }, &FocusSession::phaseChanged,
        &FocusSession::bookChanged, &FocusSession::pausedRemainingChanged, &FocusSession::endDateChanged);
    m_focus = focus;
    Q_EMIT inputsChanged();
    reload();
}

void TodayPageModel::setMedia(MediaState* media)
{
    if (m_media == media)
        return;
    // The music row takes a task row's room: the rows are counted again.
    watch(
        this, m_connections, m_media.data(), media, [this] { reload(); }, &MediaState::titleChanged);
    m_media = media;
    Q_EMIT inputsChanged();
    reload();
}

void TodayPageModel::setWeather(WeatherState* weather)
{
    if (m_weather == weather)
        return;
    // Weather never affects the rows, so neither here nor on its signal is a reload done.
    watch(
        this, m_connections, m_weather.data(), weather, [this] { Q_EMIT changed(); },
        &WeatherState::nowChanged);
    m_weather = weather;
    Q_EMIT inputsChanged();
    Q_EMIT changed();
}

void TodayPageModel::setAi(AIClient* ai)
{
    if (m_ai == ai)
        return;
    m_ai = ai;
    Q_EMIT inputsChanged();
}

void TodayPageModel::setGap(double gap)
{
    if (m_gap == gap)
        return;
    m_gap = gap;
    Q_EMIT changed();
}

int TodayPageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TodayPageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
        return {};
    const TodayItem& item = m_rows.at(std::size_t(index.row()));
    switch (role) {
    case KeyRole:
        return item.key();
    case TitleRole:
        return item.title;
    case DueTextRole:
        // Due texts are formed at read time from the current clock, so tick can refresh them by
        // signalling the role.
        return TodayRules::dueText(item.due, item.hasTime, now(), m_calendarSource());
    case OverdueRole:
        return item.overdue;
    case TintRole:
        return TodayRules::priorityColor(item.priority);
    case CheckedRole:
        return m_checked.contains(item.key());
    default:
        return {};
    }
}

QHash<int, QByteArray> TodayPageModel::roleNames() const
{
    return {{KeyRole, "key"},         {TitleRole, "title"}, {DueTextRole, "dueText"},
            {OverdueRole, "overdue"}, {TintRole, "tint"},   {CheckedRole, "checked"}};
}

void TodayPageModel::reload()
{
    // m_items keeps every plan item and only `shown` becomes rows. Completion and check pruning
    // work on all listed items, not just visible ones.
    std::vector<TodayItem> items = m_plan ? m_plan->items() : std::vector<TodayItem>();
    // The number of rows comes from the item count and capacity through taskSlots.
    const int rows = TodayRules::taskSlots(int(items.size()), capacity()).shown;
    std::vector<TodayItem> shown(items.begin(), items.begin() + rows);
    m_items = std::move(items);
    updateRows(std::move(shown));
    // A row keeps its check for as long as its item is listed.
    QSet<QString> listed;
    for (const TodayItem& item : m_items)
        listed.insert(item.key());
    // A check on an item that left the plan is dropped; one on an item merely off screen stays.
    m_checked.intersect(listed);
    refreshMeeting();
    Q_EMIT changed();
}

void TodayPageModel::updateRows(std::vector<TodayItem> rows)
{
    const auto has = [](const std::vector<TodayItem>& list, const QString& key) {
        return std::any_of(list.begin(), list.end(), [&](const TodayItem& i) { return i.key() == key; });
    };
    // Rows that went leave one by one, and new ones come in at their places,
    // so the page can slide each; anything else (a new order) starts afresh.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (has(rows, m_rows.at(std::size_t(i)).key()))
            continue;
        beginRemoveRows({}, i, i);
        m_rows.erase(m_rows.begin() + i);
        endRemoveRows();
    }
    std::vector<QString> kept;
    for (const TodayItem& row : rows)
        if (has(m_rows, row.key()))
            kept.push_back(row.key());
    bool sameOrder = kept.size() == m_rows.size();
    for (std::size_t i = 0; sameOrder && i < kept.size(); ++i)
        sameOrder = kept[i] == m_rows[i].key();
    if (!sameOrder) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // After the removals the remaining rows appear in the new list in the same order, so inserting
    // wherever the key differs rebuilds it exactly.
    for (std::size_t j = 0; j < rows.size(); ++j) {
        if (j < m_rows.size() && m_rows[j].key() == rows[j].key())
            continue;
        beginInsertRows({}, int(j), int(j));
        m_rows.insert(m_rows.begin() + std::ptrdiff_t(j), rows[j]);
        endInsertRows();
    }
    // The rows are replaced with the new values and every row is signalled, so titles and due
    // dates that changed under the same key are refreshed too.
    m_rows = std::move(rows);
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

void TodayPageModel::refreshMeeting()
{
    // Without a calendar input there is no meeting and the line is empty.
    m_meeting = m_calendar ? TodayRules::shownEvent(m_calendar->events(), now()) : std::nullopt;
    m_meetingLine = m_meeting ? TodayRules::meetingLine(*m_meeting, now(), m_calendarSource())
                              : TodayRules::MeetingLine{};
}

void TodayPageModel::tick()
{
    refreshMeeting();
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {DueTextRole, OverdueRole});
    Q_EMIT changed();
}

bool TodayPageModel::music() const
{
    return m_media && !m_media->title().isEmpty();
}

bool TodayPageModel::hasPlan() const
{
    if (!m_plan)
        return false;
    const std::optional<DayPlan> plan = m_plan->todayPlan();
    // A plan exists for this purpose only when today's plan has at least one task.
    return plan && !plan->tasks.empty();
}

QString TodayPageModel::planCountText() const
{
    const DailyPlanState::Progress p = m_plan ? m_plan->progress() : DailyPlanState::Progress{};
    return TodayRules::countText(p.done, p.total);
}

double TodayPageModel::planProgress() const
{
    const DailyPlanState::Progress p = m_plan ? m_plan->progress() : DailyPlanState::Progress{};
    return TodayRules::progress(p.done, p.total);
}

bool TodayPageModel::focusIdle() const
{
    return !m_focus || m_focus->phase() == FocusSession::Phase::idle;
}

QString TodayPageModel::plantTitle() const
{
    // Without a focus session the texts use 25 minutes.
    return TodayRules::plantTitle(m_focus ? m_focus->focusMinutes() : 25);
}

QString TodayPageModel::plantHelp() const
{
    return TodayRules::plantHelp(m_focus ? m_focus->focusMinutes() : 25);
}

QString TodayPageModel::focusClock() const
{
    if (focusIdle())
        return {};
    const corvel::SysTime at = now();
    // A stopwatch counts up from its start; otherwise the clock shows the time remaining.
    const double seconds = m_focus->isStopwatch() ? m_focus->elapsedSeconds(at) : m_focus->remaining(at);
    return QString::fromStdString(corvel::CommandParser::clock(seconds));
}

bool TodayPageModel::focusPaused() const
{
    return m_focus && m_focus->pausedRemaining().has_value();
}

bool TodayPageModel::calendarAllowed() const
{
    return m_calendar && m_calendar->allowed();
}

QColor TodayPageModel::meetingTimeColor() const
{
    switch (m_meetingLine.tone) {
    case TodayRules::Tone::coral:
        return PanelColors::coral();
    case TodayRules::Tone::sun:
        return PanelColors::sun();
    case TodayRules::Tone::secondary:
        break;
    }
    // The secondary tone is translucent white at alpha 140.
    return QColor(255, 255, 255, 140);
}

bool TodayPageModel::hasWeather() const
{
    return m_weather && m_weather->now().has_value();
}

QString TodayPageModel::weatherSymbol() const
{
    // The symbol is converted with its explicit size, so it needs no terminating zero.
    return hasWeather() ? QString::fromUtf8(m_weather->now()->symbol().data(),
                                            qsizetype(m_weather->now()->symbol().size()))
                        : QString();
}

QString TodayPageModel::weatherTemperature() const
{
    return hasWeather()
               ? QString::fromStdString(corvel::OpenMeteo::Now::degrees(m_weather->now()->temperature))
               : QString();
}

QString TodayPageModel::weatherHelp() const
{
    return hasWeather() ? TodayRules::weatherHelp(*m_weather->now()) : QString();
}

QString TodayPageModel::weatherName() const
{
    return hasWeather() ? TodayRules::weatherName(*m_weather->now()) : QString();
}

void TodayPageModel::planDay()
{
    if (!m_plan)
        return;
    // With the AI ready the plan first asks how to plan; otherwise manual planning starts
    // directly.
    if (m_ai && m_ai->ready())
        m_plan->setMode(DailyPlanState::Mode::choose);
    else
        m_plan->beginPlanning();
}

void TodayPageModel::startFocus()
{
    if (m_focus)
        m_focus->startFocus();
}

void TodayPageModel::requestCalendar()
{
    // Access to the desktop's calendars is granted in its calendar application;
    // the list is read again when its store changes.
    if (m_openCalendar)
        m_openCalendar();
    if (m_calendar)
        m_calendar->refresh();
}

void TodayPageModel::openCalendar()
{
    if (m_openCalendar)
        m_openCalendar();
}

void TodayPageModel::join()
{
    // The meeting is chosen again first, so the link opened belongs to the meeting shown now and
    // is only opened while its line offers joining.
    refreshMeeting();
    if (!m_meeting || !m_meeting->link || !m_meetingLine.join)
        return;
    const QUrl link = *m_meeting->link;
    // Links CalendarNext::joinable rejects are logged and refused.
    if (!CalendarNext::joinable(link)) {
        qCWarning(lcViews) << "Refused to open a meeting link of scheme" << link.scheme();
        return;
    }
    if (m_openLink && !m_openLink(link))
        qCWarning(lcViews) << "The desktop could not open the meeting link";
}

int TodayPageModel::rowOf(const QString& key) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].key() == key)
            return int(i);
    }
    return -1;
}

bool TodayPageModel::check(const QString& key)
{
    // Returns false for a key already checked or not among the rows, so a double tap starts one
    // completion.
    if (m_checked.contains(key))
        return false;
    const int row = rowOf(key);
    if (row < 0)
        return false;
    m_checked.insert(key);
    Q_EMIT dataChanged(index(row), index(row), {CheckedRole});
    Q_EMIT cueWanted(QStringLiteral("success"));
    // Assigning the handle replaces any earlier one for the key. The completion runs
    // completionDelay later unless the destructor runs it first.
    m_pending[key] = m_delays->after(completionDelay, [this, key] { complete(key); });
    return true;
}

void TodayPageModel::complete(const QString& key)
{
    // Moved out first: the step may be running from inside its own handle.
    auto node = m_pending.extract(key);
    std::unique_ptr<Delays::Pending> running = node.empty() ? nullptr : std::move(node.mapped());
    const auto it =
        std::find_if(m_items.begin(), m_items.end(), [&](const TodayItem& i) { return i.key() == key; });
    // An item that left the plan meanwhile completes nothing; the handle is still dropped.
    const std::optional<TaskRef> ref = it != m_items.end() ? std::optional<TaskRef>(it->ref) : std::nullopt;
    if (!ref)
        return;
    if (const std::optional<QUuid> id = ref->plannerID()) {
        // Completed (or removed) elsewhere meanwhile: a toggle now would reopen it.
        const std::optional<PlannerStore::Task> task = m_planner ? m_planner->task(*id) : std::nullopt;
        // Only an open task is toggled, because toggling a done task would reopen it.
        if (task && task->isOpen())
            m_planner->toggleDone(*id);
    } else if (const std::optional<QString> reminder = ref->reminderID(); reminder && m_tasks) {
        const auto& items = m_tasks->items();
        // A reminder is completed only if TasksState still lists it. A refusal comes back through
        // completionRefused, which unchecks the row.
        const auto found = std::find_if(items.begin(), items.end(),
                                        [&](const TasksState::Item& i) { return i.id == *reminder; });
        if (found != items.end())
            m_tasks->complete(*found);
    }
}

void TodayPageModel::uncheck(const QString& key)
{
    // Only a key that was checked is signalled; unchecking an unchecked key does nothing.
    if (!m_checked.remove(key))
        return;
    const int row = rowOf(key);
    if (row >= 0)
        Q_EMIT dataChanged(index(row), index(row), {CheckedRole});
}

void TodayPageModel::playPause()
{
    if (!m_media)
        return;
    // The playing state is flipped on the media state before the transport command is sent.
    m_media->setPlaying(!m_media->isPlaying());
    m_media->transport(QStringLiteral("playpause"), 16);
}
