/*
 * Builds the live panel for whichever app is open: a list model of rows, a list model of actions,
 * and a headline, error and state. load() records the app and its mini kind, clears both models,
 * sets Loading, then hands off to one loader per kind. Each loader reads from the injected
 * Services: the event store, the mail state, Gnote over D-Bus, workspace windows, browser
 * scripting, or local store files read through m_read. Asynchronous results capture m_current as a
 * token, plus m_browserLoad for browser views, and are dropped if another app has been loaded
 * since. Each row and action carries its own std::function, which activateRow and runAction call
 * by index.
 */
#include "Modules/AppsHub/LiveData.h"

#include "Base/SoundKit.h"
#include "Modules/Apps/AppsState.h"
#include "Modules/Apps/DesktopApps.h"
#include "Modules/AppsHub/LiveRules.h"
#include "Modules/Mail/MailState.h"
#include "Platform/AppLauncher.h"
#include "Platform/AppScript.h"
#include "Platform/Workspace.h"

#include <CorvelCore/DesktopEntry.h>
#include <CorvelCore/LocalStore.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <memory>

using corvel::SysTime;
namespace Store = corvel::LocalStore;

namespace {

// X11 keysyms that chord() sends as key chords; browserActions pairs the control key with one
// letter for each tab action.
constexpr quint32 keyControl = 0xffe3;
constexpr quint32 keyT = 0x0074;
constexpr quint32 keyR = 0x0072;
constexpr quint32 keyW = 0x0077;

// D-Bus service, object path and interface of Gnote's remote control; every action built by
// gnote() targets this address.
const QString gnoteService = QStringLiteral("org.gnome.Gnote");
const QString gnotePath = QStringLiteral("/org/gnome/Gnote/RemoteControl");
const QString gnoteInterface = QStringLiteral("org.gnome.Gnote.RemoteControl");

// Wraps one remote-control method call, with its arguments, as an AppScriptAction for
// AppScript::run; the method name is read as Latin-1.
AppScriptAction gnote(const char* method, QVariantList arguments = {})
{
    return AppScriptAction::dbus(
        {gnoteService, gnotePath, gnoteInterface, QString::fromLatin1(method), std::move(arguments)});
}

// Qt returns an empty string when it cannot determine a location, which becomes an empty path
// here.
std::filesystem::path folderOf(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location).toStdString();
}

// qgetenv gives an empty array both when the variable is unset and when it is set to nothing, so
// both cases take the fallback.
std::filesystem::path environmentFolder(const char* name, const std::filesystem::path& fallback)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? fallback : std::filesystem::path(value.toStdString());
}

} // namespace

// ---- rows and actions -------------------------------------------------------

int LiveRows::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children, so any valid parent index reports zero
    // rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LiveRows::data(const QModelIndex& index, int role) const
{
    // An index past the end, such as row 3 of a three-row list, yields an empty QVariant instead
    // of letting at() throw.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const LiveRow& row = m_rows.at(std::size_t(index.row()));
    switch (role) {
    case IdRole:
        return row.id;
    case TitleRole:
        return row.title;
    case DetailRole:
        return row.detail;
    case ToneRole:
        return int(row.tone);
    case ColorRole:
        return row.color;
    case SymbolRole:
        return row.symbol;
    case ActionableRole:
        // Only whether a callback is attached is exposed; the callback itself stays in C++ and is
        // reached through LiveData::activateRow.
        return bool(row.action);
    default:
        return {};
    }
}

QHash<int, QByteArray> LiveRows::roleNames() const
{
    // These are the names QML delegates bind to; the id role is exposed as rowId here and as
    // actionId in the action list.
    return {{IdRole, "rowId"},    {TitleRole, "title"},   {DetailRole, "detail"},        {ToneRole, "tone"},
            {ColorRole, "color"}, {SymbolRole, "symbol"}, {ActionableRole, "actionable"}};
}

// Every call is a full model reset, and countChanged fires only when the size differs: swapping
// three rows for three other rows resets the view but leaves count bindings untouched.
void LiveRows::setRows(std::vector<LiveRow> rows)
{
    const std::size_t before = m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (before != m_rows.size())
        Q_EMIT countChanged();
}

int LiveActionList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_actions.size());
}

// Same bounds rule as LiveRows::data; the tint enum is exposed as a plain int.
QVariant LiveActionList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_actions.size()))
        return {};
    const LiveAction& action = m_actions.at(std::size_t(index.row()));
    switch (role) {
    case IdRole:
        return action.id;
    case TitleRole:
        return action.title;
    case SymbolRole:
        return action.symbol;
    case TintRole:
        return int(action.tint);
    default:
        return {};
    }
}

QHash<int, QByteArray> LiveActionList::roleNames() const
{
    return {{IdRole, "actionId"}, {TitleRole, "title"}, {SymbolRole, "symbol"}, {TintRole, "tint"}};
}

// Same reset-then-compare-size pattern as LiveRows::setRows.
void LiveActionList::setActions(std::vector<LiveAction> actions)
{
    const std::size_t before = m_actions.size();
    beginResetModel();
    m_actions = std::move(actions);
    endResetModel();
    if (before != m_actions.size())
        Q_EMIT countChanged();
}

// ---- the state ----------------------------------------------------------------

LiveData::Services LiveData::Services::current()
{
    // Only the four folder members are filled here; the clock and every service pointer keep
    // whatever a default-constructed Services holds.
    Services services;
    services.home = QDir::homePath().toStdString();
    services.configHome = folderOf(QStandardPaths::GenericConfigLocation);
    services.dataHome = folderOf(QStandardPaths::GenericDataLocation);
    // TMPDIR naming no folder is no reason to fail: the usual one is taken.
    std::error_code unset;
    // The error_code overload does not throw. When it fails, /tmp is used, and XDG_RUNTIME_DIR,
    // when it is set and non-empty, wins over both.
    std::filesystem::path temporary = std::filesystem::temp_directory_path(unset);
    services.scratch =
        environmentFolder("XDG_RUNTIME_DIR", unset ? std::filesystem::path("/tmp") : temporary);
    return services;
}

LiveData::LiveData(QObject* parent) : QObject(parent) {}

void LiveData::setServices(Services services)
{
    // All connections from the old event store and browser scripting to this object are removed
    // before the new set is stored, so passing in the same objects again does not connect them
    // twice.
    if (m_services.events)
        disconnect(m_services.events, nullptr, this, nullptr);
    if (m_services.browsers)
        disconnect(m_services.browsers, nullptr, this, nullptr);
    m_services = std::move(services);
    // A browser whose extension comes or goes lists its tabs, or stops.
    if (m_services.browsers) {
        connect(m_services.browsers, &BrowserScripting::reachable, this, [this](const QString& browser) {
            // Acts only when the open mini is a browser whose bundle id matches the signalled
            // browser. The view reloads only in tab mode (0) and only while that app is still
            // current.
            if (!m_lastApp || m_mini.kind != MiniKind::Browser || m_lastApp->bundleID != browser)
                return;
            Q_EMIT pagesListedChanged();
            if (m_browserMode == 0 && m_current == m_lastApp->path)
                loadBrowser();
        });
    }
    // The calendars and task lists change under the view: it follows them.
    if (m_services.events) {
        connect(m_services.events, &EventStore::changed, this, [this] {
            // A change reloads calendar or reminders only if the last loaded app is still the
            // current one; for other kinds it is ignored.
            if (!m_lastApp || m_current != m_lastApp->path)
                return;
            if (m_mini.kind == MiniKind::Calendar)
                loadCalendar();
            else if (m_mini.kind == MiniKind::Reminders)
                loadReminders();
        });
    }
}

SysTime LiveData::now() const
{
    // An injected clock replaces system time, so "now" for windows, due dates and relative times
    // can be fixed by the caller.
    return m_services.clock ? m_services.clock() : std::chrono::system_clock::now();
}

void LiveData::setState(State state, const QString& accessTitle)
{
    // A change to either the state or the access title emits stateChanged once; identical values
    // emit nothing.
    if (m_state == state && m_accessTitle == accessTitle)
        return;
    m_state = state;
    m_accessTitle = accessTitle;
    Q_EMIT stateChanged();
}

void LiveData::setHeadline(const QString& headline)
{
    if (m_headline == headline)
        return;
    m_headline = headline;
    Q_EMIT headlineChanged();
}

void LiveData::setError(const QString& error)
{
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void LiveData::setBrowserMode(int mode)
{
    // Only 0, 1 and 2 are accepted; loadBrowser reads 0 as open tabs or windows, 1 as history and
    // 2 as most visited. Other values are ignored without a signal.
    if (mode < 0 || mode > 2 || mode == m_browserMode)
        return;
    m_browserMode = mode;
    Q_EMIT browserModeChanged();
}

bool LiveData::running(const CatalogApp& app) const
{
    // False whenever no app service is installed.
    return m_services.apps && m_services.apps->runningApp(app.bundleID).has_value();
}

// Raises an instance that is already running. Otherwise the app is started from its desktop
// entry's exec line, and with neither an app service nor an entry, nothing happens.
void LiveData::activate(const CatalogApp& app)
{
    if (m_services.apps) {
        if (const std::optional<RunningApp> running = m_services.apps->runningApp(app.bundleID)) {
            m_services.apps->activate(*running);
            return;
        }
    }
    if (m_services.launcher && app.entry)
        DesktopApps::start(*m_services.launcher, *app.entry, app.entry->exec);
}

void LiveData::load(const CatalogApp& app, const MiniApp& mini)
{
    // m_current doubles as the staleness token that every asynchronous loader captures, so this
    // assignment invalidates every result still in flight for the previous app.
    m_current = app.path;
    m_lastApp = app;
    m_mini = mini;
    Q_EMIT appChanged();
    Q_EMIT pagesListedChanged();
    // Both models are cleared before dispatch, so data from the previous app never shows under the
    // new one while a loader waits.
    m_rows.setRows({});
    m_actions.setActions({});
    setHeadline({});
    setError({});
    setState(State::Loading);
    switch (mini.kind) {
    case MiniKind::Calendar:
        loadCalendar();
        break;
    case MiniKind::Reminders:
        loadReminders();
        break;
    case MiniKind::Mail:
        loadMail();
        break;
    case MiniKind::Notes:
        loadNotes();
        break;
    case MiniKind::Finder:
        loadRecentFiles();
        break;
    case MiniKind::WhatsApp:
        loadWhatsApp();
        break;
    case MiniKind::Slack:
        loadSlack();
        break;
    case MiniKind::Browser:
        loadBrowser();
        break;
    // These kinds have no live data here: they become Ready at once with empty rows and no
    // headline.
    case MiniKind::Music:
    case MiniKind::Claude:
    case MiniKind::Settings:
    case MiniKind::General:
        setState(State::Ready);
        break;
    }
}

void LiveData::requestAccess()
{
    // Only calendar and reminders ask for access; every other kind, or a missing event store,
    // returns without change.
    if (!m_lastApp || !m_services.events)
        return;
    if (m_mini.kind == MiniKind::Calendar) {
        // After the request the loader reads access again, so an answer that is still undetermined
        // or denied puts NeedsAccess back.
        m_services.events->requestAccess(EventStore::Kind::events);
        setState(State::Loading);
        loadCalendar();
    } else if (m_mini.kind == MiniKind::Reminders) {
        m_services.events->requestAccess(EventStore::Kind::reminders);
        setState(State::Loading);
        loadReminders();
    }
}

void LiveData::chooseBrowserMode(int mode)
{
    // The mode is stored even when no browser is shown, but the view reloads only when the current
    // app is a browser.
    setBrowserMode(mode);
    if (m_lastApp && m_mini.kind == MiniKind::Browser && m_current == m_lastApp->path)
        loadBrowser();
}

void LiveData::activateRow(int row)
{
    // Out-of-range indexes, including any row when the list is empty, do nothing.
    if (row < 0 || row >= m_rows.count())
        return;
    // A copy: the action may replace the rows.
    const std::function<void()> action = m_rows.rows().at(std::size_t(row)).action;
    if (action)
        action();
}

void LiveData::runAction(int index)
{
    if (index < 0 || index >= m_actions.count())
        return;
    // Copied before the call for the same reason as in activateRow: the action may replace the
    // action list.
    const std::function<void()> run = m_actions.actions().at(std::size_t(index)).run;
    if (run)
        run();
}

// ---- calendar and to-dos ---------------------------------------------------------

void LiveData::loadCalendar()
{
    EventStore* events = m_services.events;
    // A missing event store is reported like access that has not been decided yet.
    if (!events) {
        setState(State::NeedsAccess, QStringLiteral("Allow Calendar"));
        return;
    }
    switch (events->access(EventStore::Kind::events)) {
    case StoreAccess::notDetermined:
        setState(State::NeedsAccess, QStringLiteral("Allow Calendar"));
        return;
    case StoreAccess::denied:
        setState(State::NeedsAccess, QStringLiteral("Turn on Calendar access in Settings"));
        return;
    case StoreAccess::full:
        break;
    }
    const SysTime at = now();
    const corvel::Calendar calendar = m_services.calendar;
    // The window runs from one hour before now to three days after the start of that hour's day.
    // At 10:00 Monday it covers 09:00 Monday to Thursday 00:00; at 00:30 Tuesday, from 23:30
    // Monday to Thursday 00:00. If the calendar cannot add days, it ends at now.
    const SysTime from = at - std::chrono::hours(1);
    const SysTime to = calendar.adding(corvel::CalendarUnit::day, 3, calendar.startOfDay(from)).value_or(at);
    // The watcher is parented to this and deletes itself from its own finished handler; the
    // captured token is the app current when the request was made.
    auto* watcher = new QFutureWatcher<std::vector<StoreEvent>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, token = m_current, at, calendar] {
        watcher->deleteLater();
        if (!current(token) || watcher->future().isCanceled())
            return;
        std::vector<StoreEvent> upcoming;
        for (const StoreEvent& event : watcher->future().result()) {
            // Events that ended before now are dropped, while one that started earlier and is
            // still running stays.
            if (event.end > at)
                upcoming.push_back(event);
        }
        // The stable sort keeps the store's order among events with equal starts; only the first
        // five are kept.
        std::stable_sort(upcoming.begin(), upcoming.end(),
                         [](const StoreEvent& a, const StoreEvent& b) { return a.start < b.start; });
        if (upcoming.size() > 5)
            upcoming.resize(5);
        std::vector<LiveRow> rows;
        for (const StoreEvent& event : upcoming) {
            const std::optional<QUrl> link = LiveRules::meetingLink(event);
            // An event without an id gets a random UUID, so each row still has an id.
            LiveRow row{event.id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : event.id,
                        event.title.isEmpty() ? QStringLiteral("Event") : event.title,
                        LiveRules::when(event, at, calendar),
                        event.color.isValid() ? LiveTone::Own : LiveTone::Secondary,
                        event.color,
                        link ? QStringLiteral("video.fill") : QStringLiteral("calendar")};
            // Only events with a meeting link, and only with a launcher installed, get an action;
            // it opens that link.
            if (link && m_services.launcher) {
                row.action = [launcher = m_services.launcher, url = *link] { launcher->openUrl(url); };
            }
            rows.push_back(std::move(row));
        }
        const qsizetype count = qsizetype(rows.size());
        m_rows.setRows(std::move(rows));
        // For example, three rows give "3 coming up".
        setHeadline(count == 0 ? QStringLiteral("Nothing coming up")
                               : QString::number(count) + QStringLiteral(" coming up"));
        setState(State::Ready);
    });
    watcher->setFuture(events->events(from, to, calendar));
}

void LiveData::loadReminders()
{
    EventStore* events = m_services.events;
    if (!events) {
        setState(State::NeedsAccess, QStringLiteral("Allow Reminders"));
        return;
    }
    switch (events->access(EventStore::Kind::reminders)) {
    case StoreAccess::notDetermined:
        setState(State::NeedsAccess, QStringLiteral("Allow Reminders"));
        return;
    case StoreAccess::denied:
        setState(State::NeedsAccess, QStringLiteral("Turn on Reminders access in Settings"));
        return;
    case StoreAccess::full:
        break;
    }
    auto* watcher = new QFutureWatcher<std::vector<StoreReminder>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, token = m_current] {
        watcher->deleteLater();
        if (!current(token) || watcher->future().isCanceled())
            return;
        std::vector<StoreReminder> open;
        for (const StoreReminder& reminder : watcher->future().result()) {
            // Completed and cancelled reminders are dropped before sorting.
            if (!reminder.completed && !reminder.cancelled)
                open.push_back(reminder);
        }
        // Undated to-dos last; equal dates keep the lists' order.
        std::stable_sort(open.begin(), open.end(), [](const StoreReminder& a, const StoreReminder& b) {
            // Dated reminders sort before undated ones, and two dated ones compare by due date.
            // Two undated ones compare as equal.
            if (a.due.has_value() != b.due.has_value())
                return a.due.has_value();
            return a.due && *a.due < *b.due;
        });
        // At most six open reminders are shown.
        if (open.size() > 6)
            open.resize(6);
        showReminders(std::move(open));
    });
    watcher->setFuture(events->reminders(m_services.calendar));
}

void LiveData::showReminders(std::vector<StoreReminder> reminders)
{
    // m_reminders keeps the shown reminders in row order; complete() finds its reminder here by
    // id.
    m_reminders = std::move(reminders);
    const SysTime at = now();
    std::vector<LiveRow> rows;
    for (const StoreReminder& reminder : m_reminders) {
        LiveRow row{reminder.id,
                    reminder.title.isEmpty() ? QStringLiteral("Reminder") : reminder.title,
                    LiveRules::due(reminder, at, m_services.calendar).value_or(reminder.list),
                    reminder.listColor.isValid() ? LiveTone::Own : LiveTone::Secondary,
                    reminder.listColor,
                    QStringLiteral("circle")};
        // Tapping a reminder completes it; the QPointer guard skips the call if this LiveData has
        // been destroyed by then.
        row.action = [this, guard = QPointer<LiveData>(this), id = reminder.id] {
            if (guard)
                complete(id);
        };
        rows.push_back(std::move(row));
    }
    const qsizetype count = qsizetype(rows.size());
    m_rows.setRows(std::move(rows));
    setHeadline(count == 0 ? QStringLiteral("All done") : QString::number(count) + QStringLiteral(" to do"));
    setState(State::Ready);
}

void LiveData::complete(const QString& id)
{
    // An id that is not in m_reminders, or a missing event store, makes this a no-op; the store is
    // given now() as the completion time.
    const auto found = std::find_if(m_reminders.begin(), m_reminders.end(),
                                    [&](const StoreReminder& reminder) { return reminder.id == id; });
    if (found == m_reminders.end() || !m_services.events)
        return;
    const QString title = found->title.isEmpty() ? QStringLiteral("Reminder") : found->title;
    auto* watcher = new QFutureWatcher<CompletionResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id, title, token = m_current] {
        watcher->deleteLater();
        if (!current(token))
            return;
        const CompletionResult result =
            watcher->future().isCanceled() ? CompletionResult::failed : watcher->future().result();
        if (result != CompletionResult::completed) {
            // The to-do stays open and on the list: the store still has it so.
            setError(QStringLiteral("\u201c") + title + QStringLiteral("\u201d could not be marked done."));
            return;
        }
        setError({});
        if (m_services.sounds)
            m_services.sounds->play(SoundKit::Cue::success);
        // On success the row and its reminder are removed locally without asking the store again.
        // Four rows leave "3 to do", and removing the last leaves "All done"; the state is left as
        // it is.
        std::vector<LiveRow> rows = m_rows.rows();
        std::erase_if(rows, [&](const LiveRow& row) { return row.id == id; });
        std::erase_if(m_reminders, [&](const StoreReminder& reminder) { return reminder.id == id; });
        const qsizetype count = qsizetype(rows.size());
        m_rows.setRows(std::move(rows));
        setHeadline(count == 0 ? QStringLiteral("All done")
                               : QString::number(count) + QStringLiteral(" to do"));
    });
    watcher->setFuture(m_services.events->complete(id, now()));
}

// ---- mail and notes -------------------------------------------------------------

void LiveData::loadMail()
{
    MailState* mail = m_services.mail;
    // The Gmail connection, when there is one, gives the rows whatever client
    // is installed; otherwise the client's launcher badge is the headline.
    if (mail && (mail->status() == MailState::Status::ready || mail->demo())) {
        std::vector<LiveRow> rows;
        int number = 0;
        // At most five unread messages are listed, with ids mail0 to mail4 by position.
        for (const MailState::Mail& message : mail->unread()) {
            if (number == 5)
                break;
            rows.push_back(LiveRow{QStringLiteral("mail") + QString::number(number++),
                                   message.subject,
                                   message.sender,
                                   LiveTone::Secondary,
                                   {},
                                   QStringLiteral("envelope.fill")});
        }
        // The headline takes the larger of the two counts: a total of 12 with five rows listed
        // shows "12 unread".
        const int unread = std::max(mail->total(), mail->unreadCount());
        m_rows.setRows(std::move(rows));
        setHeadline(unread > 0 ? QString::number(unread) + QStringLiteral(" unread")
                               : QStringLiteral("No unread mail"));
        setState(State::Ready);
        return;
    }
    // Without a usable mail state, the mail client itself has to be running, or the view reports
    // NotRunning.
    if (!m_lastApp || !running(*m_lastApp)) {
        setState(State::NotRunning);
        return;
    }
    // A missing or unreadable badge count reads as zero, giving "No unread mail".
    const qint64 unread = LiveRules::badgeCount(badge).value_or(0);
    setHeadline(unread > 0 ? QString::number(unread) + QStringLiteral(" unread")
                           : QStringLiteral("No unread mail"));
    setState(State::Ready);
}

void LiveData::loadNotes()
{
    AppScript* script = m_services.script;
    // Without a script service, Notes is reported as NotRunning.
    if (!script) {
        setState(State::NotRunning);
        return;
    }
    // This state is shared by every D-Bus reply: all note URIs, a (change date, URI) pair per
    // note, and one (URI, title) slot per kept note.
    struct Gather {
        QStringList uris;
        std::vector<std::pair<qint64, QString>> dated;
        std::vector<std::pair<QString, QString>> titled; // uri, title
    };
    // Shared pointers keep this state and the countdowns alive after loadNotes returns, while the
    // replies arrive in any order.
    auto gather = std::make_shared<Gather>();
    const QString token = m_current;
    const QPointer<LiveData> self(this);

    // The five newest titles, then the rows.
    auto finish = [self, token, gather, script] {
        if (!self || !self->current(token))
            return;
        // Rows follow the slot order set by titles(), newest first. An empty title stays empty.
        std::vector<LiveRow> rows;
        int number = 0;
        for (const auto& [uri, title] : gather->titled) {
            LiveRow row{QStringLiteral("note") + QString::number(number++),
                        title,
                        {},
                        LiveTone::Secondary,
                        {},
                        QStringLiteral("note.text")};
            // Opening a row asks Gnote to display that note by its URI.
            row.action = [script, uri] { script->run(gnote("DisplayNote", {uri})); };
            rows.push_back(std::move(row));
        }
        self->m_rows.setRows(std::move(rows));
        self->setHeadline(QStringLiteral("Recent notes"));
        self->setState(State::Ready);
    };
    // Sorts by change date, newest first, keeps five, then asks for every title at once. Each
    // reply writes its own slot i, and the countdown calls finish exactly once, on the last reply.
    auto titles = [self, token, gather, script, finish] {
        std::stable_sort(gather->dated.begin(), gather->dated.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        if (gather->dated.size() > 5)
            gather->dated.resize(5);
        // With no notes there is nothing to ask for, so the view becomes Ready with no rows.
        if (gather->dated.empty()) {
            finish();
            return;
        }
        auto remaining = std::make_shared<std::size_t>(gather->dated.size());
        gather->titled.resize(gather->dated.size());
        for (std::size_t i = 0; i < gather->dated.size(); ++i) {
            const QString uri = gather->dated[i].second;
            script->run(gnote("GetNoteTitle", {uri}), self, [gather, i, uri, remaining, finish](auto reply) {
                // A failed or empty reply leaves that note's title blank instead of stalling the
                // countdown.
                gather->titled[i] = {uri, reply && !reply->isEmpty() ? reply->first().toString() : QString()};
                if (--*remaining == 0)
                    finish();
            });
        }
    };
    // The first of three stages: list all note URIs, fetch each note's change date, then fetch the
    // titles of the newest five.
    script->run(gnote("ListAllNotes"), this, [self, token, gather, script, titles](auto reply) {
        if (!self || !self->current(token))
            return;
        if (!reply) {
            // Nobody owns Gnote's name: it does not run (and is not started).
            self->setState(State::NotRunning);
            return;
        }
        // An empty listing goes straight to titles(), which finds nothing dated and calls finish.
        gather->uris = reply->isEmpty() ? QStringList() : reply->first().toStringList();
        if (gather->uris.isEmpty()) {
            titles();
            return;
        }
        auto remaining = std::make_shared<qsizetype>(gather->uris.size());
        for (const QString& uri : gather->uris) {
            script->run(gnote("GetNoteChangeDate", {uri}), self, [gather, uri, remaining, titles](auto date) {
                // A note whose date cannot be read counts as date 0, so it sorts after every dated
                // note.
                gather->dated.emplace_back(date && !date->isEmpty() ? date->first().toLongLong() : 0, uri);
                if (--*remaining == 0)
                    titles();
            });
        }
    });
}

// The first line, trimmed, becomes the title ("Note" when blank), and the remaining lines become
// the body. done(true) is reported only when Gnote confirms that the contents were set.
void LiveData::sendToGnote(AppScript& script, const QString& text, QObject* context,
                           std::function<void(bool)> done)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    QString title = lines.value(0).trimmed();
    if (title.isEmpty())
        title = QStringLiteral("Note");
    // split always returns at least one part, even for empty text, so there is a first line to
    // remove.
    lines.removeFirst();
    const QString body = lines.join(QLatin1Char('\n'));
    // The attempt function holds a shared pointer to itself, so it outlives this call across the
    // replies; each path that ends the chain clears it, which releases that self-reference.
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [&script, context, title, body, done, attempt](int number) {
        // The first try uses the bare title; later tries add a number, such as "Shopping (3)" on
        // the third.
        const QString name = number == 1 ? title : title + QStringLiteral(" (%1)").arg(number);
        script.run(gnote("CreateNamedNote", {name}), context,
                   [&script, context, name, body, done, attempt, number](auto uri) {
                       // A failed or empty reply from CreateNamedNote ends the chain with
                       // done(false).
                       if (!uri || uri->isEmpty()) {
                           *attempt = nullptr;
                           done(false);
                           return;
                       }
                       const QString created = uri->first().toString();
                       // The ninth name, "Title (9)", is the last one tried; if it is taken too,
                       // done(false).
                       if (created.isEmpty()) {
                           // A note of that title exists: never written over.
                           if (number < 9) {
                               (*attempt)(number + 1);
                           } else {
                               *attempt = nullptr;
                               done(false);
                           }
                           return;
                       }
                       // Gnote reads a note's first line as its title.
                       const QString contents = body.isEmpty() ? name : name + QLatin1Char('\n') + body;
                       script.run(gnote("SetNoteContents", {created, contents}), context,
                                  [done, attempt](auto set) {
                                      done(set && !set->isEmpty() && set->first().toBool());
                                      *attempt = nullptr;
                                  });
                   });
    };
    (*attempt)(1);
}

// ---- browsers -------------------------------------------------------------------

void LiveData::chord(const QList<quint32>& keysyms, bool raiseOnly)
{
    Workspace* workspace = m_services.workspace;
    // Nothing is sent without a workspace, a script service and at least one window class for this
    // browser.
    if (!workspace || !m_services.script || m_mini.windowClasses.isEmpty())
        return;
    // The browser's window nearest the top of the stack.
    std::optional<quint32> target;
    // Walks the stacking list from its end and takes the first window whose class or instance
    // matches one of the mini's window classes, ignoring case.
    QList<quint32> stack = workspace->stacking();
    const QList<Workspace::Window> windows = workspace->windows();
    const auto ofBrowser = [this](const Workspace::Window& window) {
        return std::any_of(m_mini.windowClasses.begin(), m_mini.windowClasses.end(),
                           [&](const QString& name) {
                               return window.className.compare(name, Qt::CaseInsensitive) == 0 ||
                                      window.instance.compare(name, Qt::CaseInsensitive) == 0;
                           });
    };
    for (auto it = stack.crbegin(); it != stack.crend() && !target; ++it) {
        for (const Workspace::Window& window : windows) {
            if (window.id == *it && ofBrowser(window))
                target = window.id;
        }
    }
    // If no stacked window matches, any matching window from the full list is used instead.
    for (const Workspace::Window& window : windows) {
        if (!target && ofBrowser(window))
            target = window.id;
    }
    // With no browser window at all, only a raise-only chord (New Tab) activates or starts the
    // app; Reload and Close Tab do nothing.
    if (!target) {
        if (raiseOnly && m_lastApp)
            activate(*m_lastApp);
        return;
    }
    const Workspace::Window* window = nullptr;
    for (const Workspace::Window& w : windows) {
        if (w.id == *target)
            window = &w;
    }
    // The keys go to the chosen window id, together with its class name.
    m_services.script->run(AppScriptAction::keys({window->className, *target, keysyms}));
}

// Each action sends one control chord to the browser. Only New Tab can start or raise the browser
// when it has no window.
void LiveData::browserActions()
{
    std::vector<LiveAction> actions;
    actions.push_back(
        {QStringLiteral("new"), QStringLiteral("New Tab"), QStringLiteral("plus"), LiveTone::Plain, [this] {
             chord({keyControl, keyT}, true);
         }});
    actions.push_back({QStringLiteral("reload"), QStringLiteral("Reload"), QStringLiteral("arrow.clockwise"),
                       LiveTone::Plain, [this] {
                           chord({keyControl, keyR});
                       }});
    actions.push_back({QStringLiteral("close"), QStringLiteral("Close Tab"), QStringLiteral("xmark"),
                       LiveTone::Plain, [this] {
                           chord({keyControl, keyW});
                       }});
    m_actions.setActions(std::move(actions));
}

void LiveData::loadBrowser()
{
    // Loads only for an app with a bundle id and a mini with a known browser store.
    if (!m_lastApp || !m_lastApp->bundleID || !m_mini.browser)
        return;
    // Every browser load takes a new number; history and tab replies compare it, so a mode chosen
    // later wins over an older reply.
    ++m_browserLoad;
    browserActions();
    // When pages cannot be listed, tab mode shows history instead: mode 0 becomes 1, while
    // m_browserMode itself stays 0.
    const int mode = pagesListed() ? m_browserMode : std::max(m_browserMode, 1);
    if (mode != 0)
        loadHistory(mode == 2);
    else if (tabsListed())
        loadTabs();
    else
        loadWindows();
}

bool LiveData::tabsListed() const
{
    // True only with browser scripting installed, a browser mini, a bundle id, and the service
    // reporting that this browser lists its tabs.
    return m_services.browsers && m_mini.kind == MiniKind::Browser && m_lastApp && m_lastApp->bundleID &&
           m_services.browsers->listsTabs(*m_lastApp->bundleID);
}

QCoro::Task<> LiveData::loadTabs()
{
    // Everything needed after the suspension is copied first, because m_lastApp, m_current and
    // m_browserLoad may change while the coroutine waits.
    const QString browser = *m_lastApp->bundleID;
    const CatalogApp app = *m_lastApp;
    const quint64 load = m_browserLoad;
    const QString token = m_current;
    QPointer<LiveData> self(this);
    QPointer<BrowserScripting> browsers(m_services.browsers);
    // Named here, not made inside the co_await: this compiler destroys such
    // temporaries twice.
    auto listing = browsers->tabs(browser);
    const std::optional<BrowserTabList> list = co_await listing;
    // The result is dropped if this object is gone, another app is current, or a newer browser
    // load has started.
    if (!self || !current(token) || load != m_browserLoad)
        co_return;
    if (!list) {
        // No answer (an extension from before tab lists, or it went away):
        // the browser's windows serve, or for Firefox its history.
        Q_EMIT pagesListedChanged();
        // Falls back to the browser's windows when the mini can list them. Otherwise the whole
        // view is reloaded if tab listing has stopped, and NotRunning is shown if it is still
        // claimed.
        if (m_mini.windows)
            loadWindows();
        else if (!tabsListed())
            loadBrowser();
        else
            setState(State::NotRunning);
        co_return;
    }
    std::vector<LiveRow> rows;
    for (std::size_t i = 0; i < list->tabs.size(); ++i) {
        const BrowserTab& tab = list->tabs[i];
        // Row ids are tab0, tab1 and so on by position; the detail is the page's host.
        LiveRow row{QStringLiteral("tab") + QString::number(i),
                    tab.title.isEmpty() ? QStringLiteral("Tab") : tab.title,
                    tab.url.host(),
                    LiveTone::Secondary,
                    {},
                    QStringLiteral("globe")};
        // Selecting a tab asks the extension to switch to it, then raises the app; each step is
        // skipped if its object has gone.
        row.action = [self, browsers, browser, tab, app] {
            if (browsers)
                browsers->selectTab(browser, tab);
            if (self)
                self->activate(app);
        };
        rows.push_back(std::move(row));
    }
    m_rows.setRows(std::move(rows));
    setHeadline(LiveRules::tabsHeadline(list->total, list->windows));
    setState(State::Ready);
}

// Lists the regular windows whose class or instance matches the browser, titled by
// LiveRules::pageTitle with the mini's title suffixes; a blank title becomes "Window".
void LiveData::loadWindows()
{
    Workspace* workspace = m_services.workspace;
    std::vector<LiveRow> rows;
    if (workspace) {
        for (const Workspace::Window& window : workspace->windows()) {
            const bool ofBrowser = std::any_of(
                m_mini.windowClasses.begin(), m_mini.windowClasses.end(), [&](const QString& name) {
                    return window.className.compare(name, Qt::CaseInsensitive) == 0 ||
                           window.instance.compare(name, Qt::CaseInsensitive) == 0;
                });
            if (!ofBrowser || !window.regular)
                continue;
            LiveRow row{QStringLiteral("window") + QString::number(window.id),
                        LiveRules::pageTitle(window.title, m_mini.titleSuffixes),
                        {},
                        LiveTone::Secondary,
                        {},
                        QStringLiteral("globe")};
            if (row.title.isEmpty())
                row.title = QStringLiteral("Window");
            // The QPointer makes a click do nothing once the workspace object is gone.
            row.action = [workspace = QPointer<Workspace>(workspace), id = window.id] {
                if (workspace)
                    workspace->activate(id);
            };
            rows.push_back(std::move(row));
        }
    }
    // No matching window at all is shown as NotRunning.
    if (rows.empty()) {
        setState(State::NotRunning);
        return;
    }
    const qsizetype count = qsizetype(rows.size());
    m_rows.setRows(std::move(rows));
    setHeadline(LiveRules::counted(count, QStringLiteral("window")));
    setState(State::Ready);
}

void LiveData::loadHistory(bool mostVisited)
{
    const Store::Browser browser = *m_mini.browser;
    const std::optional<std::filesystem::path> path =
        Store::historyPath(browser, m_services.home, m_services.configHome);
    const QString headline = mostVisited ? QStringLiteral("Most visited") : QStringLiteral("History");
    // When the store has no history location for this browser, the view becomes Ready with empty
    // rows and the plain "History" headline.
    if (!path) {
        setHeadline(QStringLiteral("History"));
        m_rows.setRows({});
        setState(State::Ready);
        return;
    }
    const std::filesystem::path scratch = m_services.scratch;
    // The reader runs through m_read with copies only. Firefox history is read with the scratch
    // folder passed along; other browsers are read directly.
    std::function<std::vector<Store::Visit>()> read = [browser, file = *path, mostVisited, scratch] {
        return browser == Store::Browser::firefox ? Store::firefoxVisits(file, mostVisited, scratch)
                                                  : Store::visits(file, mostVisited);
    };
    const CatalogApp app = *m_lastApp;
    m_read.request(std::move(read), [this, token = m_current, load = m_browserLoad, headline, mostVisited,
                                     app](std::vector<Store::Visit> visits) {
        // A later view of the browser (another mode chosen meanwhile) wins.
        if (!current(token) || load != m_browserLoad)
            return;
        const SysTime at = now();
        std::vector<LiveRow> rows;
        // At most eight visits become rows, with ids visit0 to visit7.
        for (std::size_t i = 0; i < visits.size() && i < 8; ++i) {
            const Store::Visit& visit = visits[i];
            const QString url = QString::fromStdString(visit.url);
            LiveRow row{QStringLiteral("visit") + QString::number(i),
                        QString::fromStdString(visit.title),
                        {},
                        LiveTone::Secondary,
                        {},
                        mostVisited ? QStringLiteral("star.fill") : QStringLiteral("clock")};
            // Most visited shows a visit count; plain history shows a relative time, or the host
            // when the visit has no date.
            if (mostVisited)
                row.detail = LiveRules::counted(visit.count, QStringLiteral("visit"));
            else
                row.detail = visit.date ? LiveRules::relative(*visit.date, at)
                                        : QString::fromStdString(Store::host(visit.url));
            // Only a whole web address goes to the browser's command line.
            const QUrl address(url, QUrl::StrictMode);
            // A row opens only with a valid, strictly parsed http or https address that has a
            // host, plus a launcher and a desktop entry.
            if (address.isValid() && !address.host().isEmpty() &&
                (address.scheme() == QLatin1String("https") || address.scheme() == QLatin1String("http")) &&
                m_services.launcher && app.entry) {
                row.action = [launcher = m_services.launcher, entry = app.entry, address] {
                    // The program comes from the entry's exec line when the row is clicked; if it
                    // is empty, nothing starts.
                    const QString program =
                        QString::fromStdString(corvel::DesktopEntries::execProgram(entry->exec));
                    if (!program.isEmpty())
                        launcher->start({program, address.toString(QUrl::FullyEncoded)});
                };
            }
            rows.push_back(std::move(row));
        }
        m_rows.setRows(std::move(rows));
        setHeadline(headline);
        setState(State::Ready);
    });
}

// ---- recent files -----------------------------------------------------------------

void LiveData::loadRecentFiles()
{
    // The recently-used bookmark file lives under the data home; "now" is taken here and copied
    // into the reader.
    const QString file = QString::fromStdString((m_services.dataHome / "recently-used.xbel").string());
    const SysTime at = now();
    std::function<std::vector<LiveRules::RecentFile>()> read = [file, at] {
        QFile xbel(file);
        // A file that cannot be opened gives an empty list, and so the "No recent files" headline.
        if (!xbel.open(QIODevice::ReadOnly))
            return std::vector<LiveRules::RecentFile>();
        // At most six entries are kept, and only paths that are currently regular files.
        return LiveRules::recentFiles(xbel.readAll(), at, 6,
                                      [](const QString& path) { return QFileInfo(path).isFile(); });
    };
    m_read.request(std::move(read), [this, token = m_current](std::vector<LiveRules::RecentFile> files) {
        if (!current(token))
            return;
        std::vector<LiveRow> rows;
        for (const LiveRules::RecentFile& recent : files) {
            // The file's path serves as the row id; rows open the file through the launcher when
            // one is installed.
            LiveRow row{recent.path,         recent.name, recent.folder,
                        LiveTone::Secondary, {},          QStringLiteral("doc.fill")};
            if (m_services.launcher)
                row.action = [launcher = m_services.launcher, path = recent.path] {
                    launcher->openUrl(QUrl::fromLocalFile(path));
                };
            rows.push_back(std::move(row));
        }
        const bool none = rows.empty();
        m_rows.setRows(std::move(rows));
        setHeadline(none ? QStringLiteral("No recent files") : QStringLiteral("Recent files"));
        setState(State::Ready);
    });
}

// ---- chat apps ----------------------------------------------------------------------

void LiveData::loadWhatsApp()
{
    // The unread headline comes from the badge count; a missing count reads as zero.
    const qint64 unread = LiveRules::badgeCount(badge).value_or(0);
    const CatalogApp app = *m_lastApp;
    std::vector<LiveAction> actions;
    // Chats raises or starts WhatsApp; New Message opens its send URL when a launcher is
    // installed.
    actions.push_back({QStringLiteral("chats"), QStringLiteral("Chats"),
                       QStringLiteral("bubble.left.and.bubble.right.fill"), LiveTone::Green,
                       [this, app] { activate(app); }});
    actions.push_back({QStringLiteral("new"), QStringLiteral("New Message"),
                       QStringLiteral("square.and.pencil"), LiveTone::Plain,
                       [launcher = m_services.launcher] {
                           if (launcher)
                               launcher->openUrl(QUrl(QStringLiteral("whatsapp://send")));
                       }});
    m_actions.setActions(std::move(actions));
    const std::optional<std::filesystem::path> store = m_services.whatsAppStore;
    // Without a chat store path the reader yields nullopt, which becomes a single placeholder row.
    std::function<std::optional<std::vector<Store::Chat>>()> read = [store] {
        return store ? Store::whatsAppChats(*store) : std::nullopt;
    };
    m_read.request(std::move(read), [this, token = m_current, unread,
                                     app](std::optional<std::vector<Store::Chat>> chats) {
        if (!current(token))
            return;
        setHeadline(unread < 1 ? QStringLiteral("No unread messages")
                               : QString::number(unread) + QStringLiteral(" unread"));
        std::vector<LiveRow> rows;
        if (!chats) {
            rows.push_back({QStringLiteral("store"),
                            QStringLiteral("Show your recent chats here"),
                            QStringLiteral("No chat store to read on this desktop"),
                            LiveTone::Secondary,
                            {},
                            QStringLiteral("lock.fill")});
        } else {
            const SysTime at = now();
            for (const Store::Chat& chat : *chats) {
                // A chat with one or more unread messages gets the green tone and a filled circle.
                const bool waiting = chat.unread >= 1;
                LiveRow row{QString::fromStdString(chat.jid),
                            QString::fromStdString(chat.name),
                            chat.date ? LiveRules::relative(*chat.date, at) : QString(),
                            waiting ? LiveTone::Green : LiveTone::Secondary,
                            {},
                            waiting ? QStringLiteral("circle.fill") : QStringLiteral("person.crop.circle")};
                // When the chat id yields a phone number, the row opens a send URL for it;
                // otherwise it raises the app, guarded against this object being gone.
                const std::optional<QString> phone = LiveRules::whatsAppPhone(row.id);
                if (phone && m_services.launcher) {
                    row.action = [launcher = m_services.launcher, number = *phone] {
                        launcher->openUrl(QUrl(QStringLiteral("whatsapp://send?phone=") + number));
                    };
                } else {
                    row.action = [this, guard = QPointer<LiveData>(this), app] {
                        if (guard)
                            activate(app);
                    };
                }
                rows.push_back(std::move(row));
            }
        }
        m_rows.setRows(std::move(rows));
        setState(State::Ready);
    });
}

void LiveData::loadSlack()
{
    // Slack shows only the badge count and a single Open action; rows are cleared and the view is
    // Ready at once.
    const qint64 unread = LiveRules::badgeCount(badge).value_or(0);
    setHeadline(unread >= 1 ? QString::number(unread) + QStringLiteral(" unread")
                            : QStringLiteral("No unread messages"));
    const CatalogApp app = *m_lastApp;
    m_actions.setActions({{QStringLiteral("open"), QStringLiteral("Open Slack"),
                           QStringLiteral("bubble.left.and.bubble.right.fill"), LiveTone::Purple,
                           [this, app] { activate(app); }}});
    m_rows.setRows({});
    setState(State::Ready);
}
