#pragma once

#include "Platform/BrowserScripting.h"
#include "Platform/SocketKeeper.h"
#include "Platform/WaitList.h"

#include <CorvelCore/NativeMessaging.h>
#include <CorvelCore/UnixLineServer.h>

#include <QString>

#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

// The browsers reached through Quelby's extension: each browser's native
// messaging host (quelby-browser-host) connects to a private socket, says
// which browser it serves, then relays the extension's reports of the active
// tab and its lists of open tabs as JSON lines, and carries "navigate",
// "tabs" and "select" commands back. The front tab's address is the last one
// reported, so reading it waits for nothing. A browser may read and be driven
// while its extension is connected; it needs consent (the extension) while it
// runs without one.
//
// The socket is served on a thread of its own, which reads and decodes every
// line within the bounds of corvel::UnixLineServer: a connection whose first
// line is no hello, or that sends a line too long, too deeply nested or not a
// JSON object, is closed, and only that one; a member of the wrong type reads
// as missing. The GUI thread gets short events, at most eventsPerTurn a turn,
// with the tab reports of one connection coalesced so that only the latest
// waits, and `reachable` told once a turn per browser however many hosts came
// and went. When the socket fails, or its file is removed or replaced, it is
// listened on again (SocketKeeper). GUI thread.
class LinuxBrowserScripting final : public BrowserScripting {
    Q_OBJECT
public:
    struct Setup {
        std::filesystem::path socket = corvel::NativeMessaging::socketPath();
        // Whether a browser (by desktop-entry id) runs; called off the GUI
        // thread. Empty: a browser process of this user's is in /proc.
        std::function<bool(const QString& browser)> isRunning;
        // Shows how to add the extension; false when it cannot.
        std::function<bool(const QString& browser)> showInstructions;
        // The socket's bounds. A host says hello as it connects and sends a
        // keep-alive well inside the idle limit; at the end of its lifetime it
        // connects again.
        corvel::UnixLineLimits limits = {};
        // The first pause before listening again while the socket cannot be made.
        std::chrono::milliseconds relisten{1000};
        // How long the extension has to list the tabs.
        std::chrono::milliseconds tabsLimit{1500};
        // Takes a waiting connection (accept4's contract); tests put failures here.
        corvel::UnixLineServer::Accept accept = {};
        // The real host's executable (libexec/quelby/quelby-browser-host
        // beside the app): a connection the kernel says comes from it is
        // never closed to make room for one that does not. Empty: none is.
        std::filesystem::path host = {};
    };

    // Events handed to the GUI thread in one turn; the rest follow in the next ones.
    static constexpr std::size_t eventsPerTurn = 64;
    // Tabs taken from one list, as many as the extension sends: a list
    // longer than this comes from no extension of ours.
    static constexpr std::size_t listedTabs = 200;
    // How long a look through /proc for a browser's processes answers later asks.
    static constexpr std::chrono::milliseconds lookFresh{1000};

    explicit LinuxBrowserScripting(Setup setup, QObject* parent = nullptr);
    ~LinuxBrowserScripting() override;

    // Takes the hosts' connections; the reason in words when it cannot.
    std::optional<QString> start();

    QCoro::Task<std::optional<QUrl>> frontURL(QString browser) override;
    QCoro::Task<> navigate(QString browser, QString address) override;
    QCoro::Task<AutomationState> permission(QString browser, bool ask) override;
    bool openSettings() override;
    bool listsTabs(const QString& browser) const override;
    QCoro::Task<std::optional<BrowserTabList>> tabs(QString browser) override;
    void selectTab(const QString& browser, const BrowserTab& tab) override;

    // Whether an extension of `browser` is connected now.
    bool connected(const QString& browser) const;
    // Connections open on the socket, hello said or not (as of the serving thread's last turn).
    int connectionCount() const { return int(m_server.clientCount()); }
    bool isListening() const { return m_server.isRunning(); }
    // Looks through /proc for the browser's processes begun so far.
    int looksStarted() const { return m_looksStarted; }

    // Whether a process of this user's under `proc` runs the browser's executable.
    static bool runsIn(const std::filesystem::path& proc, const QString& browser);
    // The list in an extension's answer to {"type":"tabs"}: its "tabs", each
    // with a whole "tabId" and "windowId" (others are passed over), the first
    // listedTabs of them, and the counts of every tab and window; none for an
    // answer without a list.
    static std::optional<BrowserTabList> readTabs(const nlohmann::json& answer);

    // Why the socket cannot be listened on, in a sentence.
    static QString describe(int code, const std::filesystem::path& socket);

private:
    using ClientId = corvel::UnixLineServer::ClientId;
    struct TabReport {
        std::optional<QUrl> url;
        std::optional<qint64> tabId;
    };
    struct Event {
        enum class Kind { hello, tab, tabs, closed, failed };
        Kind kind = Kind::closed;
        ClientId client = 0;
        QString browser;                    // hello
        std::optional<TabReport> report;    // tab, filled as it is handed over
        quint64 request = 0;                // tabs
        std::optional<BrowserTabList> list; // tabs
    };
    struct Connection {
        ClientId id = 0;
        QString browser;
        std::optional<QUrl> url;
        std::optional<qint64> tabId;
        quint64 reported = 0;        // when it last reported, in order of reports
        bool tabsUnanswered = false; // its extension let a tabs request go unanswered
    };
    // The last look through /proc for a browser's processes.
    struct Look {
        explicit Look(QObject* owner) : waiting(owner) {}
        bool underway = false;
        std::optional<bool> running;
        std::chrono::steady_clock::time_point at;
        WaitList waiting; // asks for the look under way
    };

    // On the serving thread.
    bool take(ClientId client, const nlohmann::json& message, bool first);
    void post(Event event);
    // On the GUI thread.
    void deliverTurn();
    void handle(Event& event);
    void answer(quint64 request, std::optional<BrowserTabList> list);
    void send(ClientId client, const nlohmann::json& message);
    // Whether a process of the browser runs: one look at a time per browser,
    // shared by every ask meanwhile, and a fresh answer reused.
    QCoro::Task<bool> runs(QString browser);
    // The connection of `browser` that reported last.
    const Connection* latest(const QString& browser) const;

    Setup m_setup;
    std::map<ClientId, Connection> m_connections;
    quint64 m_reports = 0;
    quint64 m_requests = 0;
    std::map<quint64, ClientId> m_pending;                           // tabs requests waiting
    std::map<quint64, WaitList> m_tabsWaiting;                       // their askers
    std::map<quint64, std::optional<BrowserTabList>> m_answers;      // and their answers
    std::map<QString, Look> m_looks;
    int m_looksStarted = 0;
    SocketKeeper m_keeper;

    std::mutex m_inboxMutex;
    std::deque<Event> m_events;               // guarded by m_inboxMutex
    std::map<ClientId, TabReport> m_reportsWaiting; // guarded by m_inboxMutex
    bool m_turnQueued = false;                // guarded by m_inboxMutex

    // Last, so its thread has ended before what it fills goes away.
    corvel::ThreadedUnixLineServer m_server;
};
