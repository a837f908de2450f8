/*
 * Keeps the live state of coding-agent sessions, the agents found on this machine and the alert
 * shown about them, and turns clicks into raising a terminal or application window. Hook events,
 * from the receiver or from receive(), are folded by AgentReducer into m_store; publish() then
 * copies the store into the sorted m_sessions list the views read, throttled so a burst of events
 * publishes at most once per publishGap. Questions and finished runs are held per kind and raised
 * as one alert, with a minimum gap between alerts of the same kind. Agent scans and window raising
 * run on background workers, and only their results come back to the GUI thread. The demo loaders
 * fill the same members with fixed data and set m_isDemo, which stops scans, launches and
 * hook-file changes.
 */
#include "Modules/Agents/AgentsState.h"

#include "Base/DevArgs.h"
#include "Base/PanelColors.h"
#include "Base/Published.h"
#include "Modules/Agents/AgentIcons.h"
#include "Modules/Agents/HookReceiver.h"
#include "Modules/Agents/TerminalFinder.h"
#include "Platform/BackgroundWork.h"
#include "Platform/DesktopLauncher.h"
#include "Platform/ProcessTable.h"
#include "Platform/WindowActivation.h"

#include <CorvelCore/AgentDetector.h>
#include <CorvelCore/AgentHooks.h>
#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/CorvelPaths.h>
#include <CorvelCore/DesktopEntry.h>
#include <CorvelCore/HookInstaller.h>

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>
#include <set>
#include <unistd.h>

using corvel::AgentKind;
using corvel::AgentSession;
using corvel::AgentStatus;

namespace {

Q_LOGGING_CATEGORY(lcAgents, "quelby.agents", QtInfoMsg)

std::optional<QString> text(const std::optional<std::string>& value)
{
    return value ? std::optional(QString::fromStdString(*value)) : std::nullopt;
}

// Sort key for publish(): lower ranks come first, so needsInput (0) sorts before working (1), then
// done (2), then idle (3).
int statusRank(AgentStatus status)
{
    switch (status) {
    case AgentStatus::needsInput:
        return 0;
    case AgentStatus::working:
        return 1;
    case AgentStatus::done:
        return 2;
    case AgentStatus::idle:
        break;
    }
    return 3;
}

// The program a desktop entry starts, or nothing when it cannot be read.
std::string programOf(const std::string& entry)
{
    std::string text;
    if (corvel::AtomicFile::read(entry, text))
        return {};
    // Reduces the entry's Exec line to its program, so raiseOrLaunch can look for a window already
    // running that program before it launches the entry.
    return corvel::DesktopEntries::execProgram(corvel::DesktopEntries::parse(text).exec);
}

} // namespace

// ---- Setup ----

AgentsState::Setup AgentsState::Setup::standard()
{
    // The helper path is only computed when a QCoreApplication exists, since applicationDirPath
    // needs one; without one it stays empty. It is resolved against the executable's folder, e.g.
    // "/usr/bin" gives "/usr/libexec/quelby/corvel-hook" once cleanPath folds the "..".
    Setup setup;
    if (QCoreApplication::instance()) {
        setup.helperPath = QDir::cleanPath(QDir(QCoreApplication::applicationDirPath())
                                               .filePath(QStringLiteral("../libexec/quelby/corvel-hook")))
                               .toStdString();
    }
    setup.home = corvel::CorvelPaths::homeDirectory();
    setup.clock = [] { return std::chrono::system_clock::now(); };
    setup.arguments = DevArgs::list();
    // Each call makes a fresh environment. readProcesses is true for tool scans and window
    // raising, and false for loadDemoTools, which wants installed entries but not what runs.
    setup.environment = [](bool readProcesses) -> std::unique_ptr<corvel::AgentEnvironment> {
        corvel::SystemAgentEnvironment::Locations locations =
            corvel::SystemAgentEnvironment::currentLocations();
        locations.readProcesses = readProcesses;
        return std::make_unique<corvel::SystemAgentEnvironment>(locations);
    };
    setup.processes = [] { return ProcessTable::read(); };
    setup.launch = &DesktopLauncher::launch;
    return setup;
}

AgentsState::AgentsState(QObject* parent) : AgentsState(Setup::standard(), parent) {}

// Each missing field is filled on its own, so a caller can replace just the clock or just the
// launcher. Setup::standard() is only built when at least one field is missing. windows and
// arguments are not checked here: windows() makes the activation layer on first use.
AgentsState::AgentsState(Setup setup, QObject* parent) : QObject(parent), m_setup(std::move(setup))
{
    // Whatever the caller left out comes from the machine.
    if (m_setup.helperPath.empty() || m_setup.home.empty() || !m_setup.clock || !m_setup.environment ||
        !m_setup.processes || !m_setup.launch) {
        Setup standard = Setup::standard();
        if (m_setup.helperPath.empty())
            m_setup.helperPath = standard.helperPath;
        if (m_setup.home.empty())
            m_setup.home = standard.home;
        if (!m_setup.clock)
            m_setup.clock = standard.clock;
        if (!m_setup.environment)
            m_setup.environment = standard.environment;
        if (!m_setup.processes)
            m_setup.processes = standard.processes;
        if (!m_setup.launch)
            m_setup.launch = standard.launch;
    }
    // Pruning and rescans use coarse timers because they are not exact to the millisecond.
    // m_heldAlert and m_publishDue are single-shot and both end in flush(), which also re-arms
    // whatever is still due.
    m_prune.setSingleShot(true);
    m_prune.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_prune, &QTimer::timeout, this, &AgentsState::prune);
    m_heldAlert.setSingleShot(true);
    connect(&m_heldAlert, &QTimer::timeout, this, &AgentsState::flush);
    m_publishDue.setSingleShot(true);
    connect(&m_publishDue, &QTimer::timeout, this, &AgentsState::flush);
    m_rescan.setTimerType(Qt::VeryCoarseTimer);
    // A rescan tick that comes while the previous scan is still busy is skipped rather than queued
    // behind it.
    connect(&m_rescan, &QTimer::timeout, this, [this] {
        if (!m_toolScan.busy())
            refreshTools();
    });
}

AgentsState::~AgentsState()
{
    // The receiver's threads and its hand-over into this state end first,
    // while every member is still there.
    m_receiver.reset();
}

// ---- Derived values ----

std::optional<AgentSession> AgentsState::primary() const
{
    // Looks at m_sessions, the published list, so events folded since the last publish do not
    // count yet. The order is: first session needing input, else first working one, else the head
    // of the list.
    for (AgentStatus wanted : {AgentStatus::needsInput, AgentStatus::working})
        for (const AgentSession& session : m_sessions)
            if (session.status == wanted)
                return session;
    if (m_sessions.isEmpty())
        return std::nullopt;
    return m_sessions.first();
}

AgentKind AgentsState::primaryKind() const
{
    // Fallback chain: the primary session's kind; else the first tool whose hooks are connected;
    // else the first tool in m_tools, which ordered() sorts connected-first; else claude when no
    // tool is known.
    if (const std::optional<AgentSession> session = primary())
        return session->kind();
    for (const AgentTool& tool : m_tools) {
        if (tool.connection && tool.connection->state == Connection::State::connected)
            return tool.kind;
    }
    return m_tools.isEmpty() ? AgentKind::claude : m_tools.first().kind;
}

bool AgentsState::isBusy() const
{
    // Busy counts sessions that are working or waiting on the user; done and idle sessions do not
    // count.
    return std::any_of(m_sessions.begin(), m_sessions.end(), [](const AgentSession& s) {
        return s.status == AgentStatus::working || s.status == AgentStatus::needsInput;
    });
}

bool AgentsState::needsAttention() const
{
    return std::any_of(m_sessions.begin(), m_sessions.end(),
                       [](const AgentSession& s) { return s.status == AgentStatus::needsInput; });
}

QColor AgentsState::accentColor() const
{
    // An alert being shown decides the color before any session does: orange for a question, green
    // for a finished run. Without an alert, the primary session's status decides, and gray covers
    // both idle and having no sessions.
    if (m_alert)
        return m_alert->kind == AgentAlertKind::needsInput ? PanelColors::orange() : PanelColors::green();
    const std::optional<AgentSession> session = primary();
    if (!session)
        return PanelColors::gray();
    switch (session->status) {
    case AgentStatus::needsInput:
        return PanelColors::orange();
    case AgentStatus::done:
        return PanelColors::green();
    case AgentStatus::working:
        return PanelColors::accent();
    case AgentStatus::idle:
        break;
    }
    return PanelColors::gray();
}

// Filters the published list, so the result keeps its status-then-recency order.
QList<AgentSession> AgentsState::sessions(AgentKind kind) const
{
    QList<AgentSession> found;
    for (const AgentSession& session : m_sessions) {
        if (session.kind() == kind)
            found.append(session);
    }
    return found;
}

// Looks the id up in m_store rather than m_sessions, so it also sees sessions folded since the
// last publish. An absent id gives nothing.
std::optional<AgentSession> AgentsState::session(const std::optional<QString>& id) const
{
    if (!id)
        return std::nullopt;
    const auto it = m_store.find(id->toStdString());
    return it == m_store.end() ? std::nullopt : std::optional(it->second);
}

// Idle has a fixed text. Questions and finished runs show the agent's message when it has one. A
// working session is described by its tool name: tool "Bash" with detail "npm test" gives
// "Running: npm test", and with no detail gives "Running a command". An unknown tool shows its
// detail, or "Working" when it has none. An absent detail and an empty one read the same.
QString AgentsState::stepText(const AgentSession& session)
{
    const QString detail = QString::fromStdString(session.detail.value_or(std::string()));
    const std::optional<QString> message = text(session.message);
    switch (session.status) {
    case AgentStatus::idle:
        return QStringLiteral("Idle");
    case AgentStatus::needsInput:
        return message.value_or(QStringLiteral("Needs your input"));
    case AgentStatus::done:
        return message.value_or(QStringLiteral("Finished"));
    case AgentStatus::working:
        break;
    }
    const auto phrase = [&](const char* prefix, const char* without) {
        return detail.isEmpty() ? QString::fromLatin1(without) : QLatin1String(prefix) + detail;
    };
    const std::string tool = session.tool.value_or(std::string());
    if (tool == "Bash")
        return phrase("Running: ", "Running a command");
    if (tool == "Edit" || tool == "Write" || tool == "MultiEdit" || tool == "NotebookEdit")
        return phrase("Editing ", "Editing files");
    if (tool == "Read")
        return phrase("Reading ", "Reading files");
    if (tool == "Grep" || tool == "Glob")
        return phrase("Searching ", "Searching");
    if (tool == "WebFetch" || tool == "WebSearch")
        return phrase("Browsing: ", "Browsing the web");
    if (tool == "Task" || tool == "Agent")
        return phrase("Subagent: ", "Running a subagent");
    return detail.isEmpty() ? QStringLiteral("Working") : detail;
}

// ---- Publishing ----

void AgentsState::publish()
{
    // Ordered by reference, so a publish copies each session once, not at
    // every step of the sort: a flood's turns publish a full store.
    std::vector<const AgentSession*> order;
    order.reserve(m_store.size());
    for (const auto& [id, session] : m_store)
        order.push_back(&session);
    // Orders by statusRank, and within a rank by newest updatedAt first. Sessions equal on both
    // keep the order the store iterates in, because the sort is stable.
    std::stable_sort(order.begin(), order.end(), [](const AgentSession* a, const AgentSession* b) {
        const int ra = statusRank(a->status);
        const int rb = statusRank(b->status);
        return ra != rb ? ra < rb : a->updatedAt > b->updatedAt;
    });
    QList<AgentSession> sorted;
    sorted.reserve(qsizetype(order.size()));
    for (const AgentSession* session : order)
        sorted.append(*session);
    // Signals fire only when the sorted list differs from the published one. The accent color is
    // signalled with it because it derives from the same sessions.
    if (assignIfChanged(m_sessions, std::move(sorted))) {
        Q_EMIT sessionsChanged();
        Q_EMIT accentColorChanged();
    }
    AgentIcons::shared().setPrimaryKind(primaryKind());
}

// Replaces the whole store; when ids repeat, the later session wins. It publishes at once,
// bypassing the throttle and m_changed.
void AgentsState::setSessions(const QList<AgentSession>& sessions)
{
    m_store.clear();
    for (const AgentSession& session : sessions)
        m_store[session.id] = session;
    publish();
}

void AgentsState::setAlert(const std::optional<AgentAlert>& alert)
{
    // Unchanged alerts emit nothing, so re-setting the same alert does not disturb the views.
    if (!assignIfChanged(m_alert, alert))
        return;
    Q_EMIT alertChanged();
    Q_EMIT accentColorChanged();
}

void AgentsState::dismissAlert()
{
    // Held questions and runs are dropped along with their due times, and the stale flag is
    // cleared so a later flush does not act on the dismissed alert. lastAt is kept, so the next
    // alert of a kind still respects its gap.
    for (HeldAlerts* held : {&m_asking, &m_finishing}) {
        held->sessions.clear();
        held->due.reset();
    }
    m_heldAlert.stop();
    m_heldAlertDue.reset();
    m_alertStale = false;
    setAlert(std::nullopt);
}

void AgentsState::setConnection(const Connection& connection)
{
    if (!assignIfChanged(m_connection, connection))
        return;
    Q_EMIT connectionChanged();
}

// compare is false when the caller has just rewritten connections and wants toolsChanged emitted
// even if nothing differs.
void AgentsState::setTools(const QList<AgentTool>& tools, bool compare)
{
    if (compare && tools == m_tools)
        return;
    m_tools = tools;
    Q_EMIT toolsChanged();
}

// ---- Live sessions ----

std::optional<QString> AgentsState::startReceiver(const std::string& socketPath)
{
    // Any previous receiver is destroyed first, so only one listens on a socket at a time. The
    // return value is the description of why listening failed, or nothing on success.
    stopReceiver();
    m_receiver = std::make_unique<HookReceiver>(
        socketPath, [this](const std::vector<corvel::AgentEvent>& events) { receiveEvents(events); });
    // Kept when it cannot listen yet: it tries again, and takes the events once it can.
    if (const auto error = m_receiver->start()) {
        const QString why = HookReceiver::describe(*error, socketPath);
        qCWarning(lcAgents, "Coding-agent events are not received: %s.", qPrintable(why));
        return why;
    }
    return std::nullopt;
}

void AgentsState::stopReceiver()
{
    m_receiver.reset();
}

bool AgentsState::receiving() const
{
    return m_receiver && m_receiver->isRunning();
}

// Raw hook messages are parsed into events; messages AgentReducer cannot read are dropped without
// notice. The rest take the same path as the receiver's events.
void AgentsState::receive(const std::vector<corvel::HookEnvelope::Message>& messages)
{
    std::vector<corvel::AgentEvent> events;
    for (const corvel::HookEnvelope::Message& message : messages) {
        if (auto event = corvel::AgentReducer::read(message.source, message.payload, message.origin))
            events.push_back(std::move(*event));
    }
    receiveEvents(events);
}

// Every event in the batch is stamped with one time, read once before folding.
void AgentsState::receiveEvents(const std::vector<corvel::AgentEvent>& events)
{
    const TimePoint at = now();
    for (const corvel::AgentEvent& event : events) {
        const std::optional<corvel::AgentTransition> transition =
            corvel::AgentReducer::fold(event, m_store, at);
        // A session's end changes the sessions without a transition.
        m_changed = true;
        if (transition)
            note(*transition);
    }
    // Only a runaway sender gets here; it is told once, not per session.
    if (corvel::AgentReducer::limit(m_store) > 0 && !m_saidFull) {
        m_saidFull = true;
        qCWarning(lcAgents,
                  "More than %zu coding-agent sessions at once: the least recently active give way.",
                  corvel::AgentReducer::maxSessions);
    }
    // Alerts held through a flood: those of sessions gone meanwhile are let
    // go now and then, so they never outnumber twice the sessions by more than a burst.
    for (HeldAlerts* held : {&m_asking, &m_finishing}) {
        // Stale ids are only swept once a held set passes twice maxSessions, which keeps the sweep
        // off the path of each ordinary event.
        if (held->sessions.size() > 2 * corvel::AgentReducer::maxSessions)
            std::erase_if(held->sessions, [this](const std::string& id) { return !m_store.contains(id); });
    }
    // Publishing is deferred to flush(), which also raises held alerts and reports finished runs.
    schedulePublish();
}

// Transitions for a session the store no longer holds, such as one just evicted, are ignored.
void AgentsState::note(const corvel::AgentTransition& transition)
{
    const auto it = m_store.find(transition.sessionID);
    if (it == m_store.end())
        return;
    const AgentSession& session = it->second;
    const QString id = QString::fromStdString(session.id);
    // A question answered in the terminal: its alert has nothing left to say.
    if (transition.to != AgentStatus::needsInput) {
        m_asking.sessions.erase(session.id);
        if (m_alert && m_alert->kind == AgentAlertKind::needsInput && m_alert->sessionID == id)
            m_alertStale = true;
    }
    if (transition.to != AgentStatus::done)
        m_finishing.sessions.erase(session.id);
    // Only entering a state queues an alert. A needsInput-to-needsInput or done-to-done transition
    // queues nothing new.
    if (transition.to == AgentStatus::needsInput && transition.from != AgentStatus::needsInput) {
        m_asking.sessions.insert(session.id);
    } else if (transition.to == AgentStatus::done && transition.from != AgentStatus::done) {
        m_finishing.sessions.insert(session.id);
        // At most maxRunsPerPublish finished runs are recorded between two flushes; any more in
        // the same burst are not reported to onRunsFinished.
        if (m_finishedRuns.size() < maxRunsPerPublish)
            m_finishedRuns.emplace_back(session.kind(), text(session.origin));
    }
}

// Title is the agent's display name plus " needs you" or " finished". Subtitle is "<project> ·
// <message>", e.g. a done session in project "api-server" with no message gives "api-server ·
// Finished".
AgentAlert AgentsState::alertFor(const AgentSession& session, AgentAlertKind kind) const
{
    const QString name = QString::fromStdString(std::string(corvel::displayName(session.kind())));
    const bool input = kind == AgentAlertKind::needsInput;
    AgentAlert alert;
    alert.kind = kind;
    alert.title = name + (input ? QStringLiteral(" needs you") : QStringLiteral(" finished"));
    alert.subtitle = QString::fromStdString(session.project()) + QStringLiteral(" \u00B7 ") +
                     text(session.message)
                         .value_or(input ? QStringLiteral("Needs your input") : QStringLiteral("Finished"));
    alert.sessionID = QString::fromStdString(session.id);
    return alert;
}

// Returns true only when it set an alert. If the last alert of this kind was raised at T with gap
// G and now is before T+G, the held sessions stay held, due becomes T+G and the timer is armed, so
// they come out together later. A clock earlier than T ends the gap.
bool AgentsState::raise(HeldAlerts& held)
{
    if (held.sessions.empty())
        return false;
    const TimePoint at = now();
    // A clock set back ends the gap rather than stretching it.
    if (held.lastAt && at >= *held.lastAt && at < *held.lastAt + held.gap) {
        held.due = *held.lastAt + held.gap;
        armHeldAlert(at);
        return false;
    }
    held.due.reset();
    const AgentStatus status =
        held.kind == AgentAlertKind::needsInput ? AgentStatus::needsInput : AgentStatus::done;
    std::vector<const AgentSession*> sessions;
    // The held set is emptied whatever happens next. Only sessions still in the store and still in
    // the held kind's status survive, so a question answered meanwhile raises nothing.
    for (const std::string& id : std::exchange(held.sessions, {})) {
        const auto found = m_store.find(id);
        if (found != m_store.end() && found->second.status == status)
            sessions.push_back(&found->second);
    }
    // Re-arms after due was cleared above, so the timer now follows the other kind's due time, if
    // any.
    armHeldAlert(at);
    if (sessions.empty())
        return false;
    // Newest first, with the id as tiebreak so equal timestamps still give a fixed order. A single
    // survivor gets its own alert; several get a group alert.
    std::sort(sessions.begin(), sessions.end(), [](const AgentSession* a, const AgentSession* b) {
        return a->updatedAt != b->updatedAt ? a->updatedAt > b->updatedAt : a->id < b->id;
    });
    held.lastAt = at;
    setAlert(sessions.size() == 1 ? alertFor(*sessions.front(), held.kind) : groupAlert(sessions, held.kind));
    return true;
}

void AgentsState::armHeldAlert(TimePoint at)
{
    // The timer serves both kinds, so it is set for the earlier of the two due times. With neither
    // due, it stops.
    std::optional<TimePoint> due = m_asking.due;
    if (m_finishing.due && (!due || *m_finishing.due < *due))
        due = m_finishing.due;
    if (!due) {
        m_heldAlert.stop();
        m_heldAlertDue.reset();
        return;
    }
    // (A timer may end a little early: it is started again for the rest.)
    if (m_heldAlertDue != due || !m_heldAlert.isActive()) {
        m_heldAlertDue = due;
        m_heldAlert.start(
            std::chrono::ceil<std::chrono::milliseconds>(std::max(*due - at, TimePoint::duration{})));
    }
}

// Projects are counted once each, in the newest-first order raise() sorted. Two give "a and b",
// three give "a, b and c", five give "a, b and 3 more". The title counts sessions, not projects:
// three sessions in two projects read "3 agents need you". No sessionID is set, so showTerminal
// falls back to activateApp for a group.
AgentAlert AgentsState::groupAlert(const std::vector<const AgentSession*>& sessions, AgentAlertKind kind)
{
    // Their projects, each once: up to three by name, else two and how many more.
    QStringList projects;
    std::set<std::string> seen;
    std::size_t distinct = 0;
    for (const AgentSession* session : sessions) {
        std::string project = session->project();
        if (!seen.insert(project).second)
            continue;
        ++distinct;
        if (projects.size() < 3)
            projects.append(QString::fromStdString(project));
    }
    QString names;
    if (distinct > 3) {
        names = projects[0] + QStringLiteral(", ") + projects[1] + QStringLiteral(" and ") +
                QString::number(distinct - 2) + QStringLiteral(" more");
    } else {
        const QString last = projects.takeLast();
        names =
            projects.isEmpty() ? last : projects.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    }
    AgentAlert alert;
    alert.kind = kind;
    alert.title = (kind == AgentAlertKind::needsInput ? QStringLiteral("%1 agents need you")
                                                      : QStringLiteral("%1 agents finished"))
                      .arg(sessions.size());
    alert.subtitle = names;
    return alert;
}

// Only one flush is ever pending. Before the first publish, m_published is invalid and counts as a
// full gap, so the flush is queued on the event loop at once. Otherwise the rest of the gap is
// waited: with a gap G, a burst 40 ms after the last publish waits G minus 40 ms.
void AgentsState::schedulePublish()
{
    if (m_publishQueued)
        return;
    m_publishQueued = true;
    // A flood's turns would each publish the whole store and redo what shows
    // it: while bursts keep coming they are published once a gap.
    const std::chrono::milliseconds since(m_published.isValid() ? m_published.elapsed() : publishGap.count());
    if (since >= publishGap)
        QMetaObject::invokeMethod(this, &AgentsState::flush, Qt::QueuedConnection);
    else
        m_publishDue.start(publishGap - since);
}

// The queued flag is cleared first, so events that arrive during this flush schedule another one.
void AgentsState::flush()
{
    m_publishQueued = false;
    m_publishDue.stop();
    if (m_changed) {
        m_changed = false;
        publish();
        m_published.start();
    }
    // The question alert is cleared only if it still is a question alert and its session is gone
    // or no longer needs input. A session that returned to needsInput keeps it.
    if (m_alertStale) {
        m_alertStale = false;
        const std::optional<AgentSession> about = m_alert ? session(m_alert->sessionID) : std::nullopt;
        if (m_alert && m_alert->kind == AgentAlertKind::needsInput &&
            (!about || about->status != AgentStatus::needsInput))
            setAlert(std::nullopt);
    }
    // A question outranks the runs finished meanwhile.
    if (raise(m_asking)) {
        m_finishing.sessions.clear();
        m_finishing.due.reset();
        armHeldAlert(now());
    } else {
        raise(m_finishing);
    }
    // The burst's runs together, so whoever counts them does its work once.
    const std::vector<FinishedRun> runs = std::exchange(m_finishedRuns, {});
    if (!runs.empty() && onRunsFinished)
        onRunsFinished(runs);
    // Armed last, so it sees the store as this flush left it.
    armPrune();
}

// Marks the store changed and flushes directly, without the publish throttle, so retired sessions
// disappear as soon as they are pruned.
void AgentsState::prune()
{
    corvel::AgentReducer::prune(m_store, now());
    // A flood's sessions have retired: another one is told of again.
    if (m_store.size() < corvel::AgentReducer::maxSessions)
        m_saidFull = false;
    m_changed = true;
    flush();
}

// The reducer gives the next time any session is due for pruning. A time already past gives a zero
// wait, and having none stops the timer.
void AgentsState::armPrune()
{
    m_pruneDue = corvel::AgentReducer::nextPrune(m_store);
    if (!m_pruneDue) {
        m_prune.stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*m_pruneDue - now());
    m_prune.start(std::max(wait, std::chrono::milliseconds(0)));
}

// ---- Tools ----

struct AgentsState::Scan {
    // One registry row's result, built on the scan worker and handed back to applyScan on
    // completion.
    AgentKind kind;
    corvel::AgentDetection detection;
    bool running = false;
};

// The worker lambda captures only the environment factory, not this, so the scan reads the machine
// without touching the state. Every registry row is checked, with process reading on.
void AgentsState::refreshTools()
{
    if (m_isDemo)
        return;
    m_toolScan.request(
        [make = m_setup.environment] {
            const std::unique_ptr<corvel::AgentEnvironment> environment = make(true);
            std::vector<Scan> scan;
            for (const corvel::AgentSpec& row : corvel::AgentRegistry::all())
                scan.push_back({row.kind, corvel::AgentDetector::detect(row, *environment),
                                corvel::AgentDetector::isRunning(row, *environment)});
            return scan;
        },
        [this](const std::vector<Scan>& scan) { applyScan(scan); });
}

// Agents detection reports as not installed are left out entirely. Installed ones pass their icon
// entry to AgentIcons.
void AgentsState::applyScan(const std::vector<Scan>& scan)
{
    QList<AgentTool> tools;
    for (const Scan& found : scan) {
        if (!found.detection.installed)
            continue;
        AgentIcons::shared().setURL(found.kind, text(found.detection.iconURL));
        AgentTool tool;
        tool.kind = found.kind;
        tool.running = found.running;
        tool.appURL = text(found.detection.appURL);
        tool.iconURL = text(found.detection.iconURL);
        tool.evidence = text(found.detection.evidence);
        tool.connection = connectionState(found.kind);
        tools.append(tool);
    }
    // An agent that reports sessions runs, whether detection found it or not.
    for (const auto& [id, session] : m_store) {
        const AgentKind kind = session.kind();
        if (std::any_of(tools.begin(), tools.end(), [&](const AgentTool& t) { return t.kind == kind; }))
            continue;
        AgentTool tool;
        tool.kind = kind;
        tool.running = true;
        tool.connection = connectionState(kind);
        tools.append(tool);
    }
    // toolsChanged fires only on a real difference, while scanned fires after every scan.
    setTools(ordered(tools), true);
    AgentIcons::shared().setPrimaryKind(primaryKind());
    Q_EMIT scanned();
}

// Rank 0: hooks connected. Rank 1: takes hooks but is not connected (failed, unknown or
// notConnected). Rank 2: presence-only and running. Rank 3: presence-only and idle. Within a rank,
// running tools come first, then lower kind numbers.
QList<AgentTool> AgentsState::ordered(QList<AgentTool> tools)
{
    const auto rank = [](const AgentTool& tool) {
        if (tool.connection)
            return tool.connection->state == Connection::State::connected ? 0 : 1;
        return tool.running ? 2 : 3;
    };
    std::stable_sort(tools.begin(), tools.end(), [&](const AgentTool& a, const AgentTool& b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        if (a.running != b.running)
            return a.running;
        return static_cast<int>(a.kind) < static_cast<int>(b.kind);
    });
    return tools;
}

// Nothing for agents without a hook or without a hook file under home, which are then shown by
// presence only. A recorded failure stands until a later install or removal of that kind succeeds.
// Otherwise the hook file is read to see whether the helper is installed.
std::optional<AgentsState::Connection> AgentsState::connectionState(AgentKind kind) const
{
    const corvel::AgentSpec& row = corvel::spec(kind);
    if (!row.hook)
        return std::nullopt;
    const std::optional<std::filesystem::path> file = corvel::CorvelPaths::hookFileURL(row, m_setup.home);
    if (!file)
        return std::nullopt;
    if (const auto failure = m_failures.find(kind); failure != m_failures.end())
        return failure->second;
    return Connection::of(corvel::AgentHookInstaller::isInstalled(*row.hook, *file, m_setup.helperPath)
                              ? Connection::State::connected
                              : Connection::State::notConnected);
}

// Numbers outside 0 to allAgentKinds.size() minus one are ignored.
void AgentsState::setConnected(int kind, bool on)
{
    if (kind >= 0 && kind < int(corvel::allAgentKinds.size()))
        setConnected(static_cast<AgentKind>(kind), on);
}

// In a demo no file is written: only the listed tools' states flip, for every tool whose spec
// shares this hook.
void AgentsState::setConnected(AgentKind kind, bool on)
{
    const corvel::AgentSpec& row = corvel::spec(kind);
    if (!row.hook)
        return;
    const std::optional<std::filesystem::path> file = corvel::CorvelPaths::hookFileURL(row, m_setup.home);
    if (!file)
        return;
    if (m_isDemo) {
        // Rows that share a mechanism share one hook file, as the Copilot rows do.
        QList<AgentTool> tools = m_tools;
        for (AgentTool& tool : tools) {
            if (corvel::spec(tool.kind).hook == row.hook)
                tool.connection =
                    Connection::of(on ? Connection::State::connected : Connection::State::notConnected);
        }
        setTools(tools, false);
        return;
    }
    // A failure is stored per kind and shown in place of the file's state by connectionState.
    // Success erases it.
    const corvel::HookResult failure =
        on ? corvel::AgentHookInstaller::install(*row.hook, *file, m_setup.helperPath)
           : corvel::AgentHookInstaller::uninstall(*row.hook, *file);
    if (failure)
        m_failures[kind] = Connection::failed(QString::fromStdString(failure->description()));
    else
        m_failures.erase(kind);
    // Claude also drives the separate top-level connection, which is read from its settings file.
    if (kind == AgentKind::claude)
        refreshConnection();
    // Every hooked tool is re-read, not just this kind, since rows sharing a hook file change
    // together.
    QList<AgentTool> tools = m_tools;
    for (AgentTool& tool : tools) {
        if (tool.connection)
            tool.connection = connectionState(tool.kind);
    }
    setTools(tools, false);
}

// Reads only the settings file and ignores m_failures; connectClaudeCode overlays any failure
// afterwards.
void AgentsState::refreshConnection()
{
    const bool installed =
        corvel::HookInstaller::isInstalled(corvel::CorvelPaths::claudeSettingsURL(), m_setup.helperPath);
    setConnection(Connection::of(installed ? Connection::State::connected : Connection::State::notConnected));
}

// Checks run from cheapest to dearest: the settings folder, then the last scan, then a PATH
// search.
bool AgentsState::claudeCodeHere() const
{
    // Claude Code makes its settings folder when it first runs; before that
    // its program on the PATH, or the last scan, shows it is there.
    std::error_code error;
    const std::filesystem::path settings = corvel::CorvelPaths::claudeSettingsURL();
    if (std::filesystem::is_directory(settings.parent_path(), error))
        return true;
    if (std::any_of(m_tools.begin(), m_tools.end(),
                    [](const AgentTool& t) { return t.kind == AgentKind::claude; }))
        return true;
    return !QStandardPaths::findExecutable(QStringLiteral("claude")).isEmpty();
}

void AgentsState::connectClaudeCode()
{
    // In a demo the presence check is skipped. claudeConnectFinished is emitted on every path, so
    // a waiting view always hears back.
    if (!m_isDemo && !claudeCodeHere()) {
        // Installing would make ~/.claude for an agent that is not there.
        setConnection(Connection::failed(claudeMissing));
        Q_EMIT claudeConnectFinished();
        return;
    }
    setConnected(AgentKind::claude, true);
    refreshConnection();
    if (const auto failure = m_failures.find(AgentKind::claude); failure != m_failures.end())
        setConnection(failure->second);
    Q_EMIT claudeConnectFinished();
}

// Maps a connection to a heading, a detail line and a success flag. A failure shows its stored
// message as the detail; unknown and notConnected share one fixed text.
AgentsState::ConnectReport AgentsState::connectReport(const Connection& connection)
{
    switch (connection.state) {
    case Connection::State::connected:
        return {QStringLiteral("Claude Code is connected"), QStringLiteral("Its sessions show in Agents."),
                true};
    case Connection::State::failed:
        return {QStringLiteral("Claude Code is not connected"), connection.message, false};
    case Connection::State::unknown:
    case Connection::State::notConnected:
        break;
    }
    return {QStringLiteral("Claude Code is not connected"),
            QStringLiteral("Its settings file does not hold the hooks. Try again from Agents."), false};
}

// ---- Bringing windows forward ----

const std::vector<std::string>& AgentsState::knownTerminals()
{
    // Desktop ids of the common terminals, then the editors agents run in.
    static const std::vector<std::string> ids{"org.gnome.Terminal",
                                              "org.gnome.Console",
                                              "org.kde.konsole",
                                              "xfce4-terminal",
                                              "com.mitchellh.ghostty",
                                              "org.wezfurlong.wezterm",
                                              "kitty",
                                              "Alacritty",
                                              "foot",
                                              "debian-xterm",
                                              "xterm",
                                              "code",
                                              "cursor"};
    // bringForward tries ids front to back and raises the first whose application runs, so earlier
    // entries win when several terminals are open.
    return ids;
}

// The origin itself comes first, then its counterpart when one is listed, e.g.
// "com.microsoft.VSCode" gives {"com.microsoft.VSCode", "code"}. An empty origin gives no ids.
std::vector<std::string> AgentsState::desktopIDs(const QString& origin)
{
    if (origin.isEmpty())
        return {};
    // The hook tool names the hosting application as its platform does;
    // these are the same applications' desktop ids.
    static const std::map<std::string, std::string> counterparts{
        {"com.microsoft.VSCode", "code"},
        {"com.microsoft.VSCodeInsiders", "code-insiders"},
        {"com.todesktop.230313mzl4w4u92", "cursor"},
        {"dev.warp.Warp-Stable", "dev.warp.Warp"},
    };
    const std::string id = origin.toStdString();
    std::vector<std::string> ids{id};
    if (const auto it = counterparts.find(id); it != counterparts.end())
        ids.push_back(it->second);
    return ids;
}

// Made once and kept in m_setup, so later clicks and the background work share one activation
// layer.
WindowActivation& AgentsState::windows()
{
    if (!m_setup.windows)
        m_setup.windows = makeWindowActivation();
    return *m_setup.windows;
}

// Uses the first tool of that kind in m_tools; a kind with no tool does nothing.
void AgentsState::open(int kind)
{
    for (const AgentTool& tool : m_tools) {
        if (static_cast<int>(tool.kind) == kind) {
            open(tool);
            return;
        }
    }
}

void AgentsState::open(const AgentTool& tool)
{
    if (m_isDemo)
        return;
    // The application entry is preferred over the icon entry. The "entry:" prefix tells
    // bringForward the id is a desktop entry's path rather than an application id.
    const std::optional<QString> target = tool.appURL ? tool.appURL : tool.iconURL;
    if (!target) {
        // No application of its own: the terminal of its first session.
        const QList<AgentSession> own = sessions(tool.kind);
        if (!own.isEmpty())
            activateSession(QString::fromStdString(own.first().id));
        else
            activateApp();
        return;
    }
    bringForward(std::nullopt, {"entry:" + target->toStdString()});
}

void AgentsState::activateApp(const QString& preferred)
{
    if (m_isDemo)
        return;
    // The preferred origin's ids are tried before the common terminals.
    std::vector<std::string> ids = desktopIDs(preferred);
    const auto& known = knownTerminals();
    ids.insert(ids.end(), known.begin(), known.end());
    bringForward(std::nullopt, std::move(ids));
}

void AgentsState::activateSession(const QString& sessionID)
{
    if (m_isDemo)
        return;
    // An unknown id still tries the common terminals, only without a session to match windows
    // against.
    const std::optional<AgentSession> found = session(sessionID);
    std::vector<std::string> ids =
        found ? desktopIDs(QString::fromStdString(found->origin.value_or(std::string())))
              : std::vector<std::string>{};
    const auto& known = knownTerminals();
    ids.insert(ids.end(), known.begin(), known.end());
    bringForward(found, std::move(ids));
}

void AgentsState::showTerminal(const AgentAlert& alert)
{
    // The alert's session must still be in the store; otherwise any known terminal is raised.
    if (alert.sessionID && session(alert.sessionID))
        activateSession(*alert.sessionID);
    else
        activateApp();
}

// The worker gets copies of the layer, the function objects, the user id and the process id, and
// never touches this object.
void AgentsState::bringForward(std::optional<AgentSession> session, std::vector<std::string> ids)
{
    // The window list, the process table and the desktop entries are read off
    // the GUI thread; the window layer opens a connection of its own there.
    std::shared_ptr<WindowActivation> layer = m_setup.windows;
    if (!layer) {
        windows();
        layer = m_setup.windows;
    }
    struct Outcome {
        QString unavailable;
        bool raised = false;
    };
    const bool queued = BackgroundWork::shared().run(
        this,
        [layer, session = std::move(session), ids = std::move(ids), processes = m_setup.processes,
         environment = m_setup.environment, launch = m_setup.launch, uid = ::getuid(),
         self = qint64(::getpid())]() {
            Outcome outcome;
            outcome.unavailable = layer->unavailableReason();
            if (!outcome.unavailable.isEmpty())
                return outcome;
            const std::vector<WindowActivation::Window> windows = layer->windows();
            const ProcessTable table = processes();
            const auto raiseOrLaunch = [&](const std::string& entry) {
                if (const auto window =
                        TerminalFinder::windowOfProgram(programOf(entry), table, windows, uid, self))
                    return layer->activate(*window);
                return launch(QString::fromStdString(entry));
            };
            // Attempts in order: a window matched to the session's folder and agent names; the
            // detected application of the session's kind, raised or launched; then each id in
            // turn.
            if (session) {
                const auto window = TerminalFinder::windowFor(
                    session->cwd, TerminalFinder::agentNames(session->kind()), table, windows, uid, self);
                if (window) {
                    outcome.raised = layer->activate(*window);
                    return outcome;
                }
            }
            const std::unique_ptr<corvel::AgentEnvironment> machine = environment(true);
            if (session) {
                const corvel::AgentDetection app =
                    corvel::AgentDetector::detect(corvel::spec(session->kind()), *machine);
                if (app.appURL) {
                    outcome.raised = raiseOrLaunch(*app.appURL);
                    return outcome;
                }
            }
            const std::set<std::string> running = machine->runningApplications();
            // An "entry:" id is raised or launched at once, with substr(6) stripping the prefix to
            // leave the path. A plain id is only raised when its application already runs; nothing
            // is launched for it.
            for (const std::string& id : ids) {
                if (id.starts_with("entry:")) {
                    outcome.raised = raiseOrLaunch(id.substr(6));
                    return outcome;
                }
                const std::optional<std::string> entry = machine->applicationURL(id);
                if (entry && running.contains(*entry)) {
                    outcome.raised = raiseOrLaunch(*entry);
                    return outcome;
                }
            }
            return outcome;
        },
        [this](Outcome outcome) {
            // The unavailable reason is logged once per state object, however many clicks follow.
            // broughtForward reports each click's result.
            if (!outcome.unavailable.isEmpty() && !m_saidNoWindows) {
                m_saidNoWindows = true;
                qCWarning(lcAgents, "No window can be brought forward: %s", qPrintable(outcome.unavailable));
            }
            Q_EMIT broughtForward(outcome.raised);
        });
    // The app's workers are full: this click brings nothing forward; the next one may.
    if (!queued)
        QTimer::singleShot(0, this, [this] { Q_EMIT broughtForward(false); });
}

void AgentsState::setPageShown(bool shown)
{
    // Hiding the page stops rescans. Showing it scans once at once, then periodically, except in
    // demos where refreshTools does nothing.
    if (!shown) {
        m_rescan.stop();
        return;
    }
    refreshTools();
    if (!m_isDemo && !m_rescan.isActive())
        m_rescan.start(m_setup.rescanInterval);
}

// ---- Demonstrations ----

namespace {

// startedAt is now minus startedAgo, and updatedAt is now for every demo session. Sessions of
// equal rank therefore sort in store order.
AgentSession demoSession(const char* id, const char* source, const char* cwd, AgentStatus status,
                         std::optional<std::string> tool, std::optional<std::string> detail,
                         std::optional<std::string> message, std::chrono::seconds startedAgo,
                         const char* origin, AgentsState::TimePoint now)
{
    AgentSession session;
    session.id = id;
    session.source = source;
    session.cwd = cwd;
    session.status = status;
    session.tool = std::move(tool);
    session.detail = std::move(detail);
    session.message = std::move(message);
    session.startedAt = now - startedAgo;
    session.updatedAt = now;
    session.origin = origin;
    return session;
}

constexpr const char* demoTerminal = "org.gnome.Terminal";

} // namespace

// m_isDemo is set first, so later scans, launches and hook changes are skipped. The caller's
// source string decides the session's kind.
void AgentsState::loadSingleDemo(const QString& source, TimePoint now)
{
    using namespace std::chrono_literals;
    m_isDemo = true;
    AgentSession session = demoSession("a", "", "/home/demo/corvel", AgentStatus::working, "Edit",
                                       "CorvelController", std::nullopt, 134s, demoTerminal, now);
    session.source = source.toStdString();
    session.recent = {"Read CorvelModel", "Ran: cmake --build build", "Edited CorvelController"};
    m_store = {{session.id, session}};
    publish();
    loadDemoTools();
}

void AgentsState::loadDemo(std::optional<AgentAlertKind> alert, TimePoint now)
{
    using namespace std::chrono_literals;
    using S = AgentStatus;
    m_isDemo = true;
    const std::optional<std::string> none;
    // The table covers every status except idle and several kinds and origins, including two
    // questions and two finished runs.
    const AgentSession table[] = {
        demoSession("a", "claude", "/home/demo/corvel", S::working, "Edit", "CorvelController", none, 134s,
                    demoTerminal, now),
        demoSession("b", "claude", "/home/demo/ferrolin-web", S::needsInput, "Bash", none,
                    "Allow Claude to run npm test?", 61s, demoTerminal, now),
        demoSession("c", "claude", "/home/demo/passkey-app", S::done, none, none,
                    "Added the vault export screen.", 0s, demoTerminal, now),
        demoSession("d", "codex", "/home/demo/api-server", S::working, "Bash", "pytest -q", none, 47s,
                    demoTerminal, now),
        demoSession("e", "cursor", "/home/demo/landing", S::working, "Edit", "Hero.tsx", none, 212s,
                    "com.todesktop.230313mzl4w4u92", now),
        demoSession("f", "gemini", "/home/demo/notes-cli", S::done, none, none, "Refactored the parser.", 0s,
                    demoTerminal, now),
        demoSession("g", "vscode", "/home/demo/dashboard", S::needsInput, none, none,
                    "Allow Copilot to run the build task?", 18s, "com.microsoft.VSCode", now),
    };
    m_store.clear();
    for (const AgentSession& session : table)
        m_store[session.id] = session;
    publish();
    loadDemoTools();
    showDemoAlert(alert);
}

void AgentsState::showDemoAlert(bool needsInput)
{
    showDemoAlert(needsInput ? AgentAlertKind::needsInput : AgentAlertKind::finished);
}

// Needs no sessions and sets m_isDemo itself. Its fixed alerts name sessions "b" and "c" of
// loadDemo's table, so showTerminal finds them there.
void AgentsState::showDemoAlert(std::optional<AgentAlertKind> kind)
{
    if (!kind)
        return;
    m_isDemo = true;
    const bool input = *kind == AgentAlertKind::needsInput;
    AgentAlert alert;
    alert.kind = *kind;
    alert.title = input ? QStringLiteral("Claude Code needs you") : QStringLiteral("Claude Code finished");
    alert.subtitle = input
                         ? QStringLiteral("ferrolin-web \u00B7 Allow Claude to run npm test?")
                         : QStringLiteral("passkey-app \u00B7 Added the vault export screen and its tests.");
    alert.sessionID = input ? QStringLiteral("b") : QStringLiteral("c");
    setAlert(alert);
}

void AgentsState::loadDemoTools()
{
    using S = Connection::State;
    const std::vector<std::string>& arguments = m_setup.arguments;
    const bool fresh = DevArgs::flag(arguments, "--demo-tools=fresh");
    const bool presence = DevArgs::flag(arguments, "--demo-tools=presence");
    // Both "fresh" and "presence" start from an empty store. "codex" drops sessions whose source
    // is not a known kind or is claude.
    if (fresh || presence) {
        m_store.clear();
        publish();
    } else if (DevArgs::flag(arguments, "--demo-tools=codex")) {
        std::erase_if(m_store, [](const auto& entry) {
            const std::optional<AgentKind> kind = corvel::agentKindFromRaw(entry.second.source);
            return !kind || *kind == AgentKind::claude;
        });
        publish();
    }

    struct Row {
        AgentKind kind;
        bool running;
        std::optional<S> connection;
    };
    std::vector<Row> rows;
    if (presence) {
        rows = {{AgentKind::opencode, true, std::nullopt}, {AgentKind::zed, false, std::nullopt},
                {AgentKind::xcode, true, std::nullopt},    {AgentKind::windsurf, false, std::nullopt},
                {AgentKind::aider, false, std::nullopt},   {AgentKind::cline, true, std::nullopt}};
    } else {
        // In "fresh" mode the hook-taking agents start notConnected. Gemini is always
        // notConnected, and rows with no connection are presence-only.
        const S hooked = fresh ? S::notConnected : S::connected;
        rows = {{AgentKind::claude, true, hooked},           {AgentKind::codex, true, hooked},
                {AgentKind::cursor, true, hooked},           {AgentKind::vscode, true, hooked},
                {AgentKind::gemini, false, S::notConnected}, {AgentKind::copilotCLI, false, hooked},
                {AgentKind::opencode, true, std::nullopt},   {AgentKind::zed, false, std::nullopt},
                {AgentKind::xcode, false, std::nullopt},     {AgentKind::windsurf, false, std::nullopt}};
    }
    // What is installed here decides the demo tools' application entries, never what runs.
    const std::unique_ptr<corvel::AgentEnvironment> environment = m_setup.environment(false);
    QList<AgentTool> tools;
    for (const Row& row : rows) {
        const corvel::AgentDetection detection =
            corvel::AgentDetector::detect(corvel::spec(row.kind), *environment);
        AgentTool tool;
        tool.kind = row.kind;
        tool.running = row.running;
        tool.appURL = text(detection.appURL);
        tool.iconURL = text(detection.iconURL);
        if (row.connection)
            tool.connection = Connection::of(*row.connection);
        AgentIcons::shared().setURL(row.kind, tool.iconURL);
        tools.append(tool);
    }
    setTools(ordered(tools), true);
    // The top-level connection is notConnected only in presence mode, where no claude tool is
    // listed.
    setConnection(Connection::of(presence ? S::notConnected : S::connected));
    AgentIcons::shared().setPrimaryKind(primaryKind());
}

// ---- Connection text ----

QString AgentConnection::text() const
{
    // A failure shows its message in quotes, e.g. failed("disk full"); the other states are their
    // names.
    switch (state) {
    case State::failed:
        return QStringLiteral("failed(\"%1\")").arg(message);
    case State::unknown:
        return QStringLiteral("unknown");
    case State::connected:
        return QStringLiteral("connected");
    case State::notConnected:
        break;
    }
    return QStringLiteral("notConnected");
}
