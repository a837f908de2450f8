#pragma once

#include "Modules/Agents/AgentsState.h"
#include "UI/Kit/Tokens/KitEnums.h"

#include <QAbstractListModel>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The rules of the coding-agent views (the agents page, the agent activity,
// the agent card and the agent glyphs), without drawing.
namespace AgentViewRules {

// The line under an agent's name on its card.
struct Caption {
    QString text;
    bool failed = false; // drawn in red
    int lines = 1;
    QString tooltip; // "" for none

    friend bool operator==(const Caption&, const Caption&) = default;
};
Caption caption(const AgentTool& tool, int sessionCount);
// "Open", or "Terminal" for an agent with no application of its own.
QString controlTitle(const AgentTool& tool);
QString switchTooltip(const AgentTool& tool);
// The status the card's mark shows: the first session that needs input, else the first; none without one.
std::optional<corvel::AgentStatus> markStatus(const QList<corvel::AgentSession>& sessions);
// "+N more" past three sessions; "" otherwise.
QString moreLine(int sessionCount);
// "1 session", "0 sessions", "2 sessions".
QString sessionCount(int count);
// The agent activity's title and its second line.
QString activityTitle(const std::optional<corvel::AgentSession>& session);
QString activityLast(const corvel::AgentSession& session);
// The agent card's first line.
QString miniTitle(const std::optional<corvel::AgentSession>& session);
// The agents page's width for a notch width.
double pageWidth(double notchWidth);
// The status badge of a mark of that size.
double badgeSize(double size);
QColor tint(corvel::AgentKind kind);

} // namespace AgentViewRules

// The agent glyphs' values by agent kind (corvel::AgentKind as a number).
class AgentGlyphs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QColor tint(int kind);
    Q_INVOKABLE static QString monogram(int kind);
    Q_INVOKABLE static QString displayName(int kind);
    Q_INVOKABLE static double badgeSize(double size);
    Q_INVOKABLE static double pageWidth(double notchWidth);
};

// The tools of an agents state, one row per card with its sessions.
class AgentToolsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by AgentsView.")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        NameRole,
        RunningRole,
        CaptionRole,
        CaptionFailedRole,
        CaptionLinesRole,
        CaptionTooltipRole,
        HasConnectionRole,
        ConnectedRole,
        ControlTitleRole,
        SwitchTooltipRole,
        MarkStatusRole,
        SessionsRole,
        MoreRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_tools.size()); }

    // The tools and, from `agents` when there is one, each tool's sessions.
    void reset(const QList<AgentTool>& tools, const AgentsState* agents);

Q_SIGNALS:
    void countChanged();

private:
    struct Row {
        AgentTool tool;
        QList<corvel::AgentSession> sessions;
    };
    QList<Row> m_tools;
};

// One agents state as the views read it: the page's tools and the primary
// session's lines. Follows the state's published changes.
class AgentsView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AgentsState* agents READ agents WRITE setAgents NOTIFY agentsChanged FINAL)
    Q_PROPERTY(AgentToolsModel* tools READ tools CONSTANT FINAL)
    Q_PROPERTY(bool hasPrimary READ hasPrimary NOTIFY changed FINAL)
    Q_PROPERTY(QString primaryID READ primaryID NOTIFY changed FINAL)
    // QmlAgentStatus values; None without a session.
    Q_PROPERTY(int primaryStatus READ primaryStatus NOTIFY changed FINAL)
    // The primary session's agent (corvel::AgentKind as a number); -1 without one.
    Q_PROPERTY(int primaryKind READ primaryKind NOTIFY changed FINAL)
    Q_PROPERTY(double primaryStartedAt READ primaryStartedAt NOTIFY changed FINAL)
    Q_PROPERTY(QString activityTitle READ activityTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString activitySubtitle READ activitySubtitle NOTIFY changed FINAL)
    Q_PROPERTY(QString miniTitle READ miniTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString countText READ countText NOTIFY changed FINAL)
public:
    explicit AgentsView(QObject* parent = nullptr);

    AgentsState* agents() const { return m_agents; }
    void setAgents(AgentsState* agents);
    AgentToolsModel* tools() { return &m_tools; }

    bool hasPrimary() const { return m_primary.has_value(); }
    QString primaryID() const;
    int primaryStatus() const;
    int primaryKind() const;
    double primaryStartedAt() const;
    QString activityTitle() const { return AgentViewRules::activityTitle(m_primary); }
    QString activitySubtitle() const;
    QString miniTitle() const { return AgentViewRules::miniTitle(m_primary); }
    QString countText() const;

Q_SIGNALS:
    void agentsChanged();
    void changed();

private:
    void update();

    QPointer<AgentsState> m_agents;
    QMetaObject::Connection m_sessions;
    QMetaObject::Connection m_toolsChanged;
    AgentToolsModel m_tools;
    std::optional<corvel::AgentSession> m_primary;
};
