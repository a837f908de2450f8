/*
 * Turns an AgentsState's tools and sessions into the strings, numbers and list rows that the QML
 * agent views bind to. AgentViewRules holds the text and size rules, and AgentGlyphs hands some of
 * them to QML by integer kind, falling back to claude for an out-of-range kind. AgentToolsModel
 * keeps one row per tool with its sessions and works out every role from them when it is read.
 * AgentsView follows the state's sessionsChanged and toolsChanged; on each it refreshes the
 * primary session and the model, then emits changed for all of its properties.
 */
#include "UI/PanelParts/Agents/AgentViews.h"

#include <algorithm>
#include <chrono>

using corvel::AgentKind;
using corvel::AgentSession;
using corvel::AgentStatus;

namespace AgentViewRules {

namespace {

QString name(AgentKind kind)
{
    return QString::fromStdString(std::string(corvel::displayName(kind)));
}

} // namespace

// No connection: running or not, one line. Failed: the connection's message, in red, two lines.
// Connected: "Connected", or a count such as "2 sessions". Otherwise: the hook note on two lines,
// also as tooltip.
Caption caption(const AgentTool& tool, int sessionCount)
{
    const corvel::AgentSpec& row = corvel::spec(tool.kind);
    if (!tool.connection) {
        return {tool.running ? QStringLiteral("Running, no live status")
                             : QStringLiteral("Not running, no live status"),
                false,
                1,
                {}};
    }
    switch (tool.connection->state) {
    case AgentConnection::State::failed:
        return {tool.connection->message, true, 2, {}};
    case AgentConnection::State::connected:
        if (sessionCount == 0)
            return {tool.running ? QStringLiteral("Connected, waiting for a session")
                                 : QStringLiteral("Connected"),
                    false,
                    1,
                    {}};
        return {AgentViewRules::sessionCount(sessionCount), false, 1, {}};
    case AgentConnection::State::unknown:
    case AgentConnection::State::notConnected:
        // Both fall through to the hook note below.
        break;
    }
    const QString note = QString::fromStdString(row.hookNote);
    return {note, false, 2, note};
}

QString controlTitle(const AgentTool& tool)
{
    // "Terminal" only when both URLs are missing; either one alone gives "Open".
    return !tool.appURL && !tool.iconURL ? QStringLiteral("Terminal") : QStringLiteral("Open");
}

QString switchTooltip(const AgentTool& tool)
{
    const corvel::AgentSpec& row = corvel::spec(tool.kind);
    // Connected: the tooltip offers removing the hooks; otherwise it shows the hook note.
    if (tool.connection && tool.connection->state == AgentConnection::State::connected)
        return QStringLiteral("Remove Corvel's hooks from ") + QString::fromStdString(row.name);
    return QString::fromStdString(row.hookNote);
}

std::optional<AgentStatus> markStatus(const QList<AgentSession>& sessions)
{
    // needsInput wins over position: [working, needsInput] gives needsInput; without one the first
    // session's status; an empty list gives none.
    for (const AgentSession& session : sessions) {
        if (session.status == AgentStatus::needsInput)
            return session.status;
    }
    return sessions.isEmpty() ? std::nullopt : std::optional(sessions.first().status);
}

QString moreLine(int sessionCount)
{
    // Five sessions give "+2 more"; three or fewer give "", matching the three sessions
    // SessionsRole lists.
    return sessionCount > 3 ? QStringLiteral("+%1 more").arg(sessionCount - 3) : QString();
}

QString sessionCount(int count)
{
    // Only 1 is singular: 0 gives "0 sessions".
    return QString::number(count) + (count == 1 ? QStringLiteral(" session") : QStringLiteral(" sessions"));
}

QString activityTitle(const std::optional<AgentSession>& session)
{
    if (!session)
        return QStringLiteral("No agent running");
    // The agent's display name and project, e.g. "<name>, <project>".
    return name(session->kind()) + QStringLiteral(", ") + QString::fromStdString(session->project());
}

QString activityLast(const AgentSession& session)
{
    // A waiting session prefers its own message.
    if (session.status == AgentStatus::needsInput)
        return session.message ? QString::fromStdString(*session.message)
                               : QStringLiteral("Needs your input");
    // Only the last recent line is tried; an empty last line goes to the step text even when
    // earlier lines have words.
    if (!session.recent.empty() && !session.recent.back().empty())
        return QString::fromStdString(session.recent.back());
    return AgentsState::stepText(session);
}

QString miniTitle(const std::optional<AgentSession>& session)
{
    if (!session)
        return QStringLiteral("No agent session running");
    return QString::fromStdString(session->project()) + QStringLiteral(": ") +
           AgentsState::stepText(*session);
}

double pageWidth(double notchWidth)
{
    // The notch plus 192, at least 408, less 32: notch 200 gives 376, notch 300 gives 460.
    return std::max(notchWidth + 192, 408.0) - 32;
}

double badgeSize(double size)
{
    // 0.38 of the mark, at least 10: size 20 gives 10 (not 7.6), size 50 gives 19.
    return std::max(size * 0.38, 10.0);
}

QColor tint(AgentKind kind)
{
    const std::uint32_t rgb = corvel::spec(kind).tint;
    // The tint is packed as 0xRRGGBB: bits 16-23 red, 8-15 green, 0-7 blue.
    return QColor::fromRgb(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

} // namespace AgentViewRules

namespace {

bool validKind(int kind)
{
    // Valid kinds run from 0 to one less than the number of kinds.
    return kind >= 0 && kind < int(corvel::allAgentKinds.size());
}

double epochSeconds(std::chrono::system_clock::time_point time)
{
    // Seconds since the Unix epoch, fractions kept, as QML reads times.
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

} // namespace

QColor AgentGlyphs::tint(int kind)
{
    return AgentViewRules::tint(validKind(kind) ? static_cast<AgentKind>(kind) : AgentKind::claude);
}

QString AgentGlyphs::monogram(int kind)
{
    return QString::fromStdString(
        corvel::spec(validKind(kind) ? static_cast<AgentKind>(kind) : AgentKind::claude).monogram);
}

QString AgentGlyphs::displayName(int kind)
{
    return QString::fromStdString(
        std::string(corvel::displayName(validKind(kind) ? static_cast<AgentKind>(kind) : AgentKind::claude)));
}

double AgentGlyphs::badgeSize(double size)
{
    return AgentViewRules::badgeSize(size);
}

double AgentGlyphs::pageWidth(double notchWidth)
{
    return AgentViewRules::pageWidth(notchWidth);
}

int AgentToolsModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_tools.size());
}

QVariant AgentToolsModel::data(const QModelIndex& index, int role) const
{
    // An out-of-range row reads as an empty QVariant.
    if (!index.isValid() || index.row() >= m_tools.size())
        return {};
    const Row& row = m_tools.at(index.row());
    const AgentTool& tool = row.tool;
    const int count = int(row.sessions.size());
    switch (role) {
    case KindRole:
        return static_cast<int>(tool.kind);
    case NameRole:
        return QString::fromStdString(corvel::spec(tool.kind).name);
    case RunningRole:
        return tool.running;
    case CaptionRole:
        // Each caption role builds the whole Caption again from the row.
        return AgentViewRules::caption(tool, count).text;
    case CaptionFailedRole:
        return AgentViewRules::caption(tool, count).failed;
    case CaptionLinesRole:
        return AgentViewRules::caption(tool, count).lines;
    case CaptionTooltipRole:
        return AgentViewRules::caption(tool, count).tooltip;
    case HasConnectionRole:
        return tool.connection.has_value();
    case ConnectedRole:
        return tool.connection && tool.connection->state == AgentConnection::State::connected;
    case ControlTitleRole:
        return AgentViewRules::controlTitle(tool);
    case SwitchTooltipRole:
        return AgentViewRules::switchTooltip(tool);
    case MarkStatusRole:
        return int(QmlAgentStatus::of(AgentViewRules::markStatus(row.sessions)));
    case SessionsRole: {
        QVariantList sessions;
        // Only the first three sessions are listed, fewer when there are fewer; MoreRole counts
        // the rest.
        for (const AgentSession& session : row.sessions.mid(0, 3)) {
            sessions.append(QVariantMap{
                {QStringLiteral("id"), QString::fromStdString(session.id)},
                {QStringLiteral("project"), QString::fromStdString(session.project())},
                {QStringLiteral("step"), AgentsState::stepText(session)},
                {QStringLiteral("status"), int(QmlAgentStatus::of(session.status))},
                {QStringLiteral("startedAt"), epochSeconds(session.startedAt)},
                {QStringLiteral("attention"), session.status == AgentStatus::needsInput},
                {QStringLiteral("agentName"),
                 QString::fromStdString(std::string(corvel::displayName(session.kind())))},
            });
        }
        return sessions;
    }
    case MoreRole:
        return AgentViewRules::moreLine(count);
    }
    // An unknown role reads as an empty QVariant.
    return {};
}

QHash<int, QByteArray> AgentToolsModel::roleNames() const
{
    return {{KindRole, "kind"},
            {NameRole, "name"},
            {RunningRole, "running"},
            {CaptionRole, "caption"},
            {CaptionFailedRole, "captionFailed"},
            {CaptionLinesRole, "captionLines"},
            {CaptionTooltipRole, "captionTooltip"},
            {HasConnectionRole, "hasConnection"},
            {ConnectedRole, "connected"},
            {ControlTitleRole, "controlTitle"},
            {SwitchTooltipRole, "switchTooltip"},
            {MarkStatusRole, "markStatus"},
            {SessionsRole, "sessions"},
            {MoreRole, "more"}};
}

void AgentToolsModel::reset(const QList<AgentTool>& tools, const AgentsState* agents)
{
    QList<Row> rows;
    // Without a state every tool gets an empty session list.
    for (const AgentTool& tool : tools)
        rows.append({tool, agents ? agents->sessions(tool.kind) : QList<AgentSession>{}});
    // The same cards means the same length and the same kinds in the same order.
    const bool sameKinds = std::equal(rows.begin(), rows.end(), m_tools.begin(), m_tools.end(),
                                      [](const Row& a, const Row& b) { return a.tool.kind == b.tool.kind; });
    if (sameKinds) {
        // The same cards: changed rows redraw in place, so nothing scrolls or flickers.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // Rows are compared by tool and sessions, and only differing rows emit dataChanged.
            const bool same = rows[i].tool == m_tools[i].tool && rows[i].sessions == m_tools[i].sessions;
            m_tools[i] = rows[i];
            if (!same)
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
        return;
    }
    // Otherwise the whole model resets; countChanged comes only when the size differs, so three
    // kinds replaced by three others reset without it.
    const int before = count();
    beginResetModel();
    m_tools = rows;
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

AgentsView::AgentsView(QObject* parent) : QObject(parent), m_tools(this) {}

void AgentsView::setAgents(AgentsState* agents)
{
    if (agents == m_agents)
        return;
    // Both old connections are dropped first, so a former state no longer calls update.
    disconnect(m_sessions);
    disconnect(m_toolsChanged);
    m_agents = agents;
    if (agents) {
        m_sessions = connect(agents, &AgentsState::sessionsChanged, this, &AgentsView::update);
        m_toolsChanged = connect(agents, &AgentsState::toolsChanged, this, &AgentsView::update);
    }
    // Runs even for a null state, so the views empty out.
    update();
    Q_EMIT agentsChanged();
}

void AgentsView::update()
{
    m_primary = m_agents ? m_agents->primary() : std::nullopt;
    // A null state gives an empty tool list and no primary session.
    m_tools.reset(m_agents ? m_agents->tools() : QList<AgentTool>{}, m_agents.data());
    Q_EMIT changed();
}

QString AgentsView::primaryID() const
{
    // Without a primary session: empty ID, status None, kind -1 and start time 0 below.
    return m_primary ? QString::fromStdString(m_primary->id) : QString();
}

int AgentsView::primaryStatus() const
{
    return int(QmlAgentStatus::of(m_primary ? std::optional(m_primary->status) : std::nullopt));
}

int AgentsView::primaryKind() const
{
    return m_primary ? static_cast<int>(m_primary->kind()) : -1;
}

double AgentsView::primaryStartedAt() const
{
    return m_primary ? epochSeconds(m_primary->startedAt) : 0;
}

QString AgentsView::activitySubtitle() const
{
    return m_primary ? AgentViewRules::activityLast(*m_primary) : QString();
}

QString AgentsView::countText() const
{
    // Counts every session the state reports: 1 gives "1 session", no state gives "0 sessions".
    return AgentViewRules::sessionCount(m_agents ? int(m_agents->sessions().size()) : 0);
}
