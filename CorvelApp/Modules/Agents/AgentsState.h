#pragma once

#include "Modules/Agents/AgentAlert.h"
#include "Modules/Agents/AgentTool.h"
#include "Platform/SerialWork.h"

#include <CorvelCore/AgentEnvironment.h>
#include <CorvelCore/AgentReducer.h>
#include <CorvelCore/AgentSession.h>
#include <CorvelCore/HookEnvelope.h>

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class HookReceiver;
class ProcessTable;
class WindowActivation;

// The coding agents on this machine: the installed and running ones with
// their hook connection, the live sessions their hook events describe (at
// most AgentReducer::maxSessions, the least recently active giving way), and
// at most one agent alert. Hook events arrive through the hook socket's
// receiver, read off the GUI thread; each burst is folded into the sessions
// at once and published on the next turn of the event loop, or, while bursts
// keep coming, once a publishGap. Sessions that ask
// for input within inputAlertGap of the last such alert are held and raised
// together when it ends, as one alert; so are sessions that finish a run
// within finishedAlertGap of the last alert of a finished run. The runs that
// finished in a burst are handed on together (onRunsFinished), at most
// maxRunsPerPublish of them. Scans of the installed agents run off the
// GUI thread; hook files are edited through the core's installers. GUI thread only.
class AgentsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(QList<corvel::AgentSession> sessions READ sessions NOTIFY sessionsChanged FINAL)
    Q_PROPERTY(std::optional<AgentAlert> alert READ alert NOTIFY alertChanged FINAL)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY sessionsChanged FINAL)
    Q_PROPERTY(bool needsAttention READ needsAttention NOTIFY sessionsChanged FINAL)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY accentColorChanged FINAL)
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Connection = AgentConnection;

    // What the state needs of the process; every member has a default for the real machine.
    struct Setup {
        // The hook helper written into the agents' hook files; by default
        // libexec/quelby/corvel-hook next to the executable's folder.
        std::string helperPath;
        // The home folder the agents' hook files are found in.
        std::filesystem::path home;
        std::function<TimePoint()> clock;
        // The development switches ("--demo-tools=fresh", ...), program first.
        std::vector<std::string> arguments;
        // The machine detection asks, made off the GUI thread for each scan.
        std::function<std::unique_ptr<corvel::AgentEnvironment>(bool readProcesses)> environment;
        // The processes, read off the GUI thread when a window is looked for.
        std::function<ProcessTable()> processes;
        // The desktop's windows; made for the session's DISPLAY when absent.
        std::shared_ptr<WindowActivation> windows;
        // Starts the application of a desktop entry.
        std::function<bool(const QString& entry)> launch;
        // How often the tools are scanned again while the agents page is shown.
        std::chrono::milliseconds rescanInterval{10'000};

        static Setup standard();
    };

    explicit AgentsState(QObject* parent = nullptr);
    explicit AgentsState(Setup setup, QObject* parent = nullptr);
    ~AgentsState() override;

    // ---- Published values ----
    QList<corvel::AgentSession> sessions() const { return m_sessions; }
    std::optional<AgentAlert> alert() const { return m_alert; }
    Connection connection() const { return m_connection; }
    QList<AgentTool> tools() const { return m_tools; }

    // The session waiting for input, else the first working one, else the first.
    std::optional<corvel::AgentSession> primary() const;
    // The kind of the primary session (unknown sources count as Claude Code);
    // without sessions the first connected tool's, else the first tool's, else Claude Code.
    corvel::AgentKind primaryKind() const;
    // Some session is working or waiting for input.
    bool isBusy() const;
    // Some session waits for input.
    bool needsAttention() const;
    // Orange for input, green for finished (the alert's kind first, else the
    // primary session's status); accent while working; grey otherwise.
    QColor accentColor() const;
    // The sessions of one agent, in the published order.
    QList<corvel::AgentSession> sessions(corvel::AgentKind kind) const;
    std::optional<corvel::AgentSession> session(const std::optional<QString>& id) const;
    const corvel::AgentSessions& store() const { return m_store; }
    bool isDemo() const { return m_isDemo; }
    const std::map<corvel::AgentKind, Connection>& failures() const { return m_failures; }
    const std::string& helperPath() const { return m_setup.helperPath; }

    // A short phrase for what the session is doing.
    static QString stepText(const corvel::AgentSession& session);

    // ---- Tools and hooks ----
    // Starts a scan of the installed agents; nothing in demo mode. Asked for
    // while one runs, one more follows it.
    Q_INVOKABLE void refreshTools();
    // Claude Code's connection from its settings file.
    void refreshConnection();
    // Installs (true) or removes (false) the helper's hooks of that agent.
    void setConnected(corvel::AgentKind kind, bool on);
    Q_INVOKABLE void setConnected(int kind, bool on);
    // Installs Claude Code's hooks and reports the outcome in connection(),
    // then announces claudeConnectFinished(). Where Claude Code is not
    // installed nothing is written (no folder is made for it) and the
    // connection says so.
    void connectClaudeCode();
    // What connecting Claude Code came to, in words for the user.
    struct ConnectReport {
        QString title;
        QString detail;
        bool connected = false;
        bool operator==(const ConnectReport&) const = default;
    };
    static ConnectReport connectReport(const Connection& connection);
    static inline const QString claudeMissing = QStringLiteral(
        "Claude Code is not installed here. Install it, then connect it from the palette or Agents.");
    // Brings the tool's application forward; nothing in demo mode.
    void open(const AgentTool& tool);
    Q_INVOKABLE void open(int kind);
    // Brings the running application with that id forward, else the first
    // running known terminal or editor.
    Q_INVOKABLE void activateApp(const QString& preferred = {});
    // Brings forward the window the session runs in; when none is found, the
    // agent's application, else as activateApp with the session's origin.
    Q_INVOKABLE void activateSession(const QString& sessionID);
    // Brings the alert's session's terminal or editor forward.
    void showTerminal(const AgentAlert& alert);
    // The agents page is shown (true) or left (false): tools are scanned when
    // it appears and again every rescanInterval while it stays.
    Q_INVOKABLE void setPageShown(bool shown);

    // ---- Live sessions ----
    // Starts receiving hook events on the socket; the reason it cannot yet
    // (another copy serves the socket, the path is taken by a file, the
    // runtime folder is missing: it tries again meanwhile), or nothing once it runs.
    std::optional<QString> startReceiver(const std::string& socketPath);
    void stopReceiver();
    bool receiving() const;
    HookReceiver* receiver() const { return m_receiver.get(); }
    // Folds hook events into the sessions; they are published on the next turn.
    void receive(const std::vector<corvel::HookEnvelope::Message>& messages);
    // The same with events already read (the receiver reads them off the GUI thread).
    void receiveEvents(const std::vector<corvel::AgentEvent>& events);
    // Retires quiet sessions now (what the prune timer runs).
    void prune();
    // When the prune timer fires next; nothing while there is nothing to prune.
    std::optional<TimePoint> pruneDue() const { return m_pruneDue; }
    bool rescanning() const { return m_rescan.isActive(); }
    // Publishes what arrived now instead of on the next turn.
    void flush();
    // While hook events keep coming, the least time between two publishes.
    static constexpr std::chrono::milliseconds publishGap{100};

    // ---- Alert ----
    // After an alert for input, the least time before the next one.
    static constexpr std::chrono::seconds inputAlertGap{5};
    // After an alert of a finished run, the least time before the next one.
    static constexpr std::chrono::seconds finishedAlertGap{5};
    void setAlert(const std::optional<AgentAlert>& alert);
    // Clears the alert and drops those that wait to be raised.
    void dismissAlert();
    // When the alerts held back are raised (the earlier of the asks' and the
    // finished runs'); nothing while none are held.
    std::optional<TimePoint> heldAlertDue() const { return m_heldAlertDue; }
    // A finished run: the agent and the app it ran in, when known.
    using FinishedRun = std::pair<corvel::AgentKind, std::optional<QString>>;
    // The most runs handed on at once; a sender making up sessions finds the rest dropped.
    static constexpr std::size_t maxRunsPerPublish = corvel::AgentReducer::maxSessions;
    // Called once a publish with the runs sessions finished since the last one, oldest first.
    std::function<void(const std::vector<FinishedRun>&)> onRunsFinished;

    // ---- Demonstrations ----
    // The demonstration sessions at `now`; with `alert`, that demonstration alert too.
    void loadDemo(std::optional<AgentAlertKind> alert, TimePoint now = std::chrono::system_clock::now());
    // One working session of the agent `source` ("claude", "codex", ...).
    void loadSingleDemo(const QString& source, TimePoint now = std::chrono::system_clock::now());
    // The demonstration alert of an agent waiting for input (true) or finished.
    void showDemoAlert(bool needsInput);
    void showDemoAlert(std::optional<AgentAlertKind> kind);
    // Replaces the sessions (a test's or a demonstration's own).
    void setSessions(const QList<corvel::AgentSession>& sessions);

    // The terminals and editors brought forward when nothing better is known, as desktop ids.
    static const std::vector<std::string>& knownTerminals();
    // The desktop id an origin stands for ("com.microsoft.VSCode" is "code"); the origin itself otherwise.
    static std::vector<std::string> desktopIDs(const QString& origin);

Q_SIGNALS:
    void sessionsChanged();
    void alertChanged();
    void toolsChanged();
    void connectionChanged();
    void accentColorChanged();
    // A scan's result has been applied.
    void scanned();
    // A request to bring a window forward ended; true when one was raised or an application started.
    void broughtForward(bool raised);
    // connectClaudeCode() has finished; connection() holds how.
    void claudeConnectFinished();

private:
    struct Scan;

    void publish();
    void schedulePublish();
    void applyScan(const std::vector<Scan>& scan);
    std::optional<Connection> connectionState(corvel::AgentKind kind) const;
    static QList<AgentTool> ordered(QList<AgentTool> tools);
    void loadDemoTools();
    void setConnection(const Connection& connection);
    // Whether Claude Code is installed here, by cheap signs only.
    bool claudeCodeHere() const;
    void setTools(const QList<AgentTool>& tools, bool compare);
    void note(const corvel::AgentTransition& transition);
    AgentAlert alertFor(const corvel::AgentSession& session, AgentAlertKind kind) const;
    // Sessions whose alerts of one kind wait to be raised together.
    struct HeldAlerts {
        AgentAlertKind kind;
        std::chrono::seconds gap;
        std::set<std::string> sessions;  // since the last alert of the kind
        std::optional<TimePoint> lastAt; // that alert's time
        std::optional<TimePoint> due;    // when those held are raised
    };
    // Raises one alert for the held sessions still in the kind's status,
    // unless the last one came less than the kind's gap ago (then they wait
    // for the gap's end); whether it raised one.
    bool raise(HeldAlerts& held);
    // Runs the timer for the earliest held alert, or stops it.
    void armHeldAlert(TimePoint at);
    // The alert of several sessions at once, the most recent first.
    static AgentAlert groupAlert(const std::vector<const corvel::AgentSession*>& sessions,
                                 AgentAlertKind kind);
    void armPrune();
    TimePoint now() const { return m_setup.clock(); }
    WindowActivation& windows();
    void bringForward(std::optional<corvel::AgentSession> session, std::vector<std::string> ids);

    Setup m_setup;
    corvel::AgentSessions m_store;
    QList<corvel::AgentSession> m_sessions;
    std::optional<AgentAlert> m_alert;
    Connection m_connection;
    QList<AgentTool> m_tools;
    std::map<corvel::AgentKind, Connection> m_failures;
    bool m_isDemo = false;

    std::unique_ptr<HookReceiver> m_receiver;
    bool m_publishQueued = false;
    QTimer m_publishDue;       // the next publish, while the last was less than publishGap ago
    QElapsedTimer m_published; // since the last publish
    bool m_changed = false;
    bool m_alertStale = false;
    HeldAlerts m_asking{AgentAlertKind::needsInput, inputAlertGap, {}, {}, {}};
    HeldAlerts m_finishing{AgentAlertKind::finished, finishedAlertGap, {}, {}, {}};
    QTimer m_heldAlert;
    std::optional<TimePoint> m_heldAlertDue;
    bool m_saidFull = false;
    std::vector<FinishedRun> m_finishedRuns;
    QTimer m_prune;
    std::optional<TimePoint> m_pruneDue;
    QTimer m_rescan;
    SerialWork m_toolScan{this};
    bool m_saidNoWindows = false;
};
