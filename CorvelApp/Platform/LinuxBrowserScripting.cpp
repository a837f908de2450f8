/*
 * Connects the native hosts of browser extensions to the app over a Unix socket carrying JSON
 * lines. take() and the server's close and failure handlers only queue Event records under
 * m_inboxMutex and schedule deliverTurn as a queued call. deliverTurn drains the queue in batches,
 * and handle() updates m_connections and settles pending tab-list requests. Queries pick the
 * connection of a browser that reported a tab most recently, send it commands, and await answers
 * as coroutines. A tab-list request stays in m_pending until its answer, its connection's close or
 * its time limit calls answer(). Whether a browser runs is read from /proc on the shared
 * background pool and cached for a short time.
 */
#include "Platform/LinuxBrowserScripting.h"

#include "Platform/BackgroundWork.h"

#include <CorvelCore/Json.h>

#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcBrowsers, "quelby.browsers", QtWarningMsg)

// A whole number at `key`; none when it is missing or of another type.
std::optional<qint64> integer(const nlohmann::json& object, const char* key)
{
    // For example, {"tabId": 5} gives 5, while {"tabId": "5"} or {"tabId": 5.5} gives none.
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer())
        return std::nullopt;
    return found->get<qint64>();
}

} // namespace

// SocketKeeper restarts listening through these callbacks. They tell whether the server holds its
// socket path, listen again and return the error code on failure, and describe such a code.
LinuxBrowserScripting::LinuxBrowserScripting(Setup setup, QObject* parent)
    : BrowserScripting(parent), m_setup(std::move(setup)),
      m_keeper(m_setup.socket,
               SocketKeeper::Server{[this] { return m_server.holdsPath(); },
                                    [this]() -> std::optional<int> {
                                        if (const auto error = m_server.listenAgain())
                                            return error->code;
                                        return std::nullopt;
                                    },
                                    [this](int code) { return describe(code, m_setup.socket); }},
               m_setup.relisten),
      m_server(
          m_setup.socket.string(),
          corvel::UnixLineServer::Handler{
              [this](ClientId client, const nlohmann::json& message, bool first) {
                  return take(client, message, first);
              },
              [this](ClientId client) { post(Event{Event::Kind::closed, client, {}, {}, 0, {}}); }},
          m_setup.limits, [this](int) { post(Event{Event::Kind::failed, 0, {}, {}, 0, {}}); }, m_setup.accept,
          corvel::UnixLineServer::peersOf(m_setup.host))
{
    // The default process check reads /proc; a supplied isRunning replaces it.
    if (!m_setup.isRunning)
        m_setup.isRunning = [](const QString& browser) { return runsIn("/proc", browser); };
}

LinuxBrowserScripting::~LinuxBrowserScripting()
{
    // The server is stopped explicitly before the members go, because its handlers capture this.
    m_server.stop();
}

std::optional<QString> LinuxBrowserScripting::start()
{
    // A server already listening counts as started, with no error.
    if (m_server.isRunning())
        return std::nullopt;
    // The keeper reports failure as an errno code, which is turned into a message here.
    if (const std::optional<int> error = m_keeper.start())
        return describe(*error, m_setup.socket);
    return std::nullopt;
}

QString LinuxBrowserScripting::describe(int code, const std::filesystem::path& socket)
{
    const QString path = QString::fromStdString(socket.string());
    const QString reason = QString::fromLocal8Bit(std::strerror(code));
    switch (code) {
    case EADDRINUSE:
        // A live server's socket, or a file that is no socket: either is left alone.
        return QStringLiteral("Another program takes the browsers' connection at %1").arg(path);
    case ENOTDIR:
    case EPERM:
        return QStringLiteral("The folder for the browsers' connection cannot be made: %1")
            .arg(code == EPERM ? QStringLiteral("it is another user's or shared") : reason);
    case ENOENT:
        return QStringLiteral("The folder for the browsers' connection cannot be made: "
                              "the runtime folder ($XDG_RUNTIME_DIR) does not exist");
    case EAGAIN:
        return QStringLiteral("The browsers' connection at %1 was taken away as soon as it was made").arg(path);
    case EEXIST:
        return QStringLiteral("The folder for the browsers' connection cannot be made: what stands in its place "
                              "cannot be moved aside, every name beside it for that being taken");
    default:
        return QStringLiteral("The browsers cannot reach Quelby: %1").arg(reason);
    }
}

bool LinuxBrowserScripting::take(ClientId client, const nlohmann::json& message, bool first)
{
    // A member of another type reads as missing, like one that is not there.
    const std::optional<std::string> type = corvel::JsonText::string(message, "type");
    if (first) {
        // The first line says which browser; a host that cannot tell is of no use.
        const std::optional<std::string> browser = corvel::JsonText::string(message, "browser");
        // A missing field or one of another type reads as none, and an empty browser name is
        // refused too, as in {"type":"hello","browser":""}.
        if (type != "hello" || !browser || browser->empty())
            return false;
        post(Event{Event::Kind::hello, client, QString::fromStdString(*browser), {}, 0, {}});
        return true;
    }
    if (type == "tab") {
        TabReport report;
        if (const std::optional<std::string> url = corvel::JsonText::string(message, "url"))
            report.url = QUrl(QString::fromStdString(*url));
        report.tabId = integer(message, "tabId");
        std::lock_guard lock(m_inboxMutex);
        // Only the latest report of a connection matters: one waiting is replaced in its place.
        const bool waiting = m_reportsWaiting.contains(client);
        m_reportsWaiting[client] = std::move(report);
        if (!waiting)
            m_events.push_back(Event{Event::Kind::tab, client, {}, {}, 0, {}});
        // The same scheduling as post(), done inline because the lock is already held here.
        if (!m_turnQueued) {
            m_turnQueued = true;
            QMetaObject::invokeMethod(this, &LinuxBrowserScripting::deliverTurn, Qt::QueuedConnection);
        }
    } else if (type == "tabs") {
        const std::optional<qint64> request = integer(message, "id");
        // An answer without a positive id is dropped.
        if (request && *request > 0)
            post(Event{Event::Kind::tabs, client, {}, {}, quint64(*request), readTabs(message)});
    }
    return true;
}

void LinuxBrowserScripting::post(Event event)
{
    // The flag lets one queued deliverTurn serve every event posted before it runs.
    std::lock_guard lock(m_inboxMutex);
    m_events.push_back(std::move(event));
    if (!m_turnQueued) {
        m_turnQueued = true;
        QMetaObject::invokeMethod(this, &LinuxBrowserScripting::deliverTurn, Qt::QueuedConnection);
    }
}

void LinuxBrowserScripting::deliverTurn()
{
    std::vector<Event> batch;
    bool more = false;
    {
        std::lock_guard lock(m_inboxMutex);
        // At most eventsPerTurn events are handed on in one turn.
        while (!m_events.empty() && batch.size() < eventsPerTurn) {
            Event event = std::move(m_events.front());
            m_events.pop_front();
            // The event only marks the client; its report is taken from m_reportsWaiting, and an
            // event without one is skipped.
            if (event.kind == Event::Kind::tab) {
                const auto report = m_reportsWaiting.find(event.client);
                if (report == m_reportsWaiting.end())
                    continue;
                event.report = std::move(report->second);
                m_reportsWaiting.erase(report);
            }
            batch.push_back(std::move(event));
        }
        more = !m_events.empty();
        // While more wait, the turn that hands them on is already queued.
        m_turnQueued = more;
    }
    // A slot connected to reachable may destroy this object; the QPointer shows that before any
    // member is touched again.
    QPointer<LinuxBrowserScripting> self(this);
    // Hosts that come and go in a loop tell of each browser once a turn.
    QStringList reach;
    for (Event& event : batch) {
        // For a close, the browser name is read from m_connections before handle() erases the
        // entry.
        if (event.kind == Event::Kind::hello || event.kind == Event::Kind::closed) {
            const auto it = m_connections.find(event.client);
            const QString browser = event.kind == Event::Kind::hello
                                        ? event.browser
                                        : (it != m_connections.end() ? it->second.browser : QString());
            if (!browser.isEmpty() && !reach.contains(browser))
                reach.push_back(browser);
        }
        handle(event);
    }
    for (const QString& browser : reach) {
        Q_EMIT reachable(browser);
        if (!self)
            return;
    }
    // More wait: the next turn takes them, so a flood never holds the loop.
    if (more)
        QMetaObject::invokeMethod(this, &LinuxBrowserScripting::deliverTurn, Qt::QueuedConnection);
}

void LinuxBrowserScripting::handle(Event& event)
{
    switch (event.kind) {
    case Event::Kind::hello: {
        Connection connection;
        connection.id = event.client;
        connection.browser = event.browser;
        // A second hello on the same client replaces its record, dropping its URL, tab and report
        // stamp.
        m_connections[event.client] = connection;
        return;
    }
    case Event::Kind::tab: {
        const auto it = m_connections.find(event.client);
        if (it == m_connections.end() || !event.report)
            return;
        it->second.url = event.report->url;
        it->second.tabId = event.report->tabId;
        // m_reports only rises, so the highest stamp marks the connection heard from most
        // recently; latest() picks by it.
        it->second.reported = ++m_reports;
        Q_EMIT reported(it->second.browser);
        return;
    }
    case Event::Kind::tabs:
        // An answer counts only while its request is pending, and only from the client the request
        // went to.
        if (m_pending.contains(event.request) && m_pending.at(event.request) == event.client)
            answer(event.request, std::move(event.list));
        return;
    case Event::Kind::closed: {
        const auto it = m_connections.find(event.client);
        if (it == m_connections.end())
            return;
        m_connections.erase(it);
        // Requests it still owed an answer end now rather than at their time limit.
        std::vector<quint64> owed;
        // The owed requests are collected first, because answer() erases from m_pending.
        for (const auto& [request, client] : m_pending)
            if (client == event.client)
                owed.push_back(request);
        for (const quint64 request : owed)
            answer(request, std::nullopt);
        return;
    }
    case Event::Kind::failed:
        // Every connection went with the socket; the hosts come back once it listens again.
        qCWarning(lcBrowsers) << "the browsers' socket failed; listening again shortly";
        m_keeper.check();
        return;
    }
}

void LinuxBrowserScripting::answer(quint64 request, std::optional<BrowserTabList> list)
{
    // Returning when nothing was erased makes the first of the answer, the close and the time
    // limit win; later calls do nothing.
    if (m_pending.erase(request) == 0)
        return; // answered already, or timed out
    // The answer is stored before the waiters resume, so the resumed tabs() coroutine finds it.
    m_answers[request] = std::move(list);
    if (const auto waiting = m_tabsWaiting.find(request); waiting != m_tabsWaiting.end()) {
        waiting->second.resumeAll();
        m_tabsWaiting.erase(waiting);
    }
}

void LinuxBrowserScripting::send(ClientId client, const nlohmann::json& message)
{
    // A message that cannot be made into a line is not sent.
    if (const std::optional<std::string> line = corvel::NativeMessaging::line(message))
        m_server.send(client, *line);
}

const LinuxBrowserScripting::Connection* LinuxBrowserScripting::latest(const QString& browser) const
{
    // The connection with the highest report stamp wins. Ties, such as two connections that never
    // reported, keep whichever the map yields first.
    const Connection* best = nullptr;
    for (const auto& [id, connection] : m_connections)
        if (connection.browser == browser && (!best || connection.reported > best->reported))
            best = &connection;
    return best;
}

bool LinuxBrowserScripting::connected(const QString& browser) const
{
    return latest(browser) != nullptr;
}

QCoro::Task<std::optional<QUrl>> LinuxBrowserScripting::frontURL(QString browser)
{
    const Connection* connection = latest(browser);
    // None when there is no connection, no report yet, or an invalid or empty URL.
    if (!connection || !connection->url || !connection->url->isValid() || connection->url->isEmpty())
        co_return std::nullopt;
    // A copy: this compiler moves from a member named in co_return.
    const QUrl url = *connection->url;
    co_return url;
}

QCoro::Task<> LinuxBrowserScripting::navigate(QString browser, QString address)
{
    const Connection* connection = latest(browser);
    if (!connection)
        co_return;
    nlohmann::json command{{"type", "navigate"}, {"url", address.toStdString()}};
    // Without a reported tab, the command goes out without a tabId.
    if (connection->tabId)
        command["tabId"] = *connection->tabId;
    send(connection->id, command);
}

bool LinuxBrowserScripting::listsTabs(const QString& browser) const
{
    const Connection* connection = latest(browser);
    // A connection that once let a tab list run out its time limit is not asked again.
    return connection && !connection->tabsUnanswered;
}

QCoro::Task<std::optional<BrowserTabList>> LinuxBrowserScripting::tabs(QString browser)
{
    const Connection* connection = latest(browser);
    if (!connection || connection->tabsUnanswered)
        co_return std::nullopt;
    const ClientId client = connection->id;
    const quint64 request = ++m_requests;
    m_pending.emplace(request, client);
    send(client, nlohmann::json{{"type", "tabs"}, {"id", request}});
    // The extension's answer, its connection's end or the time limit ends the
    // wait, whichever comes first.
    QTimer::singleShot(m_setup.tabsLimit, this, [this, request, client] {
        // A request that was answered or closed has already left m_pending, so the timer then does
        // nothing.
        if (!m_pending.contains(request))
            return;
        // An extension from before tab lists says nothing: its browser's windows serve instead.
        if (const auto it = m_connections.find(client); it != m_connections.end())
            it->second.tabsUnanswered = true;
        answer(request, std::nullopt);
    });
    // A destroyed bridge never resumes this wait.
    if (!m_answers.contains(request)) {
        auto answered = m_tabsWaiting.try_emplace(request, this).first->second.wait();
        co_await answered;
    }
    // The answer is taken out of m_answers, so each answer is read once.
    const auto it = m_answers.find(request);
    if (it == m_answers.end())
        co_return std::nullopt;
    std::optional<BrowserTabList> list = std::move(it->second);
    m_answers.erase(it);
    co_return list;
}

void LinuxBrowserScripting::selectTab(const QString& browser, const BrowserTab& tab)
{
    if (const Connection* connection = latest(browser))
        send(connection->id, nlohmann::json{{"type", "select"}, {"tabId", tab.id}, {"windowId", tab.window}});
}

std::optional<BrowserTabList> LinuxBrowserScripting::readTabs(const nlohmann::json& answer)
{
    const auto tabs = answer.find("tabs");
    if (!answer.is_object() || tabs == answer.end() || !tabs->is_array())
        return std::nullopt;
    BrowserTabList list;
    QSet<qint64> windows;
    for (const nlohmann::json& item : *tabs) {
        // The list stops at listedTabs entries; the counts below still cover the rest.
        if (list.tabs.size() >= listedTabs)
            break;
        if (!item.is_object())
            continue;
        const std::optional<qint64> id = integer(item, "tabId");
        const std::optional<qint64> window = integer(item, "windowId");
        // A tab lacking either id is skipped, because selectTab sends both.
        if (!id || !window)
            continue;
        BrowserTab tab;
        tab.id = *id;
        tab.window = *window;
        tab.title = QString::fromStdString(corvel::JsonText::string(item, "title").value_or(std::string()));
        tab.url = QUrl(QString::fromStdString(corvel::JsonText::string(item, "url").value_or(std::string())));
        const auto active = item.find("active");
        // Only a JSON true marks a tab active.
        tab.active = active != item.end() && active->is_boolean() && active->get<bool>();
        windows.insert(tab.window);
        list.tabs.push_back(std::move(tab));
    }
    // The counts cover tabs beyond a list cut short; never fewer than are listed.
    list.total = std::max<qint64>(integer(answer, "total").value_or(0), qint64(list.tabs.size()));
    list.windows = std::max<qint64>(integer(answer, "windows").value_or(0), qint64(windows.size()));
    return list;
}

QCoro::Task<AutomationState> LinuxBrowserScripting::permission(QString browser, bool ask)
{
    // A connected host answers at once, without reading the processes.
    if (connected(browser))
        co_return AutomationState::allowed;
    QPointer<LinuxBrowserScripting> self(this);
    const bool running = co_await runs(browser);
    // The bridge may be destroyed during the look; if so, none of its members are touched.
    if (!self)
        co_return AutomationState::notRunning;
    // The host may have connected while the processes were read.
    if (connected(browser))
        co_return AutomationState::allowed;
    if (!running)
        co_return AutomationState::notRunning;
    // Instructions are shown only when the caller asks and a showInstructions callback is set.
    if (ask && m_setup.showInstructions)
        m_setup.showInstructions(browser);
    co_return AutomationState::needsConsent;
}

QCoro::Task<bool> LinuxBrowserScripting::runs(QString browser)
{
    // Each browser name has one Look, kept across calls.
    Look& look = m_looks.try_emplace(browser, this).first->second;
    // A finished look younger than lookFresh answers without another scan.
    if (!look.underway && look.running && std::chrono::steady_clock::now() - look.at < lookFresh)
        co_return *look.running;
    if (!look.underway) {
        const auto isRunning = m_setup.isRunning;
        // The scan runs on the background pool with a copy of the check and the name; the result
        // callback looks the Look up again by name.
        const bool queued = BackgroundWork::shared().run(
            this, [isRunning, browser] { return isRunning(browser); },
            [this, browser](bool running) {
                Look& done = m_looks.try_emplace(browser, this).first->second;
                done.underway = false;
                done.running = running;
                done.at = std::chrono::steady_clock::now();
                done.waiting.resumeAll();
            });
        // Refused, the pool is flooded: the last answer stands.
        if (!queued)
            co_return look.running.value_or(false);
        // The look is marked underway only after queueing succeeds, so a refused run leaves no
        // waiter that is never resumed.
        look.underway = true;
        ++m_looksStarted;
    }
    // Every ask meanwhile waits for the same look. A destroyed bridge never
    // resumes this wait.
    auto looked = look.waiting.wait();
    co_await looked;
    // The answer is read again after the wait, so every waiter gets the finished look's result.
    co_return m_looks.try_emplace(browser, this).first->second.running.value_or(false);
}

bool LinuxBrowserScripting::openSettings()
{
    // False when no showInstructions callback is set.
    return m_setup.showInstructions && m_setup.showInstructions(QString());
}

bool LinuxBrowserScripting::runsIn(const std::filesystem::path& proc, const QString& browser)
{
    const std::string wanted = browser.toStdString();
    std::error_code error;
    // A missing or unreadable proc directory gives an empty iteration; the error code keeps it
    // from throwing.
    for (const auto& entry : std::filesystem::directory_iterator(proc, error)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit names are process directories, such as "1234" but not "self".
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code linkError;
        // Another user's processes do not show their executable.
        const std::filesystem::path exe = std::filesystem::read_symlink(entry.path() / "exe", linkError);
        if (linkError)
            continue;
        // The executable's path is turned into a browser name and compared with the one asked for.
        if (corvel::NativeMessaging::browserOf(exe) == wanted)
            return true;
    }
    return false;
}
