#include "Platform/LinuxBrowserScripting.h"

#include <CorvelCore/PrivateFiles.h>

#include <QLocalSocket>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <CorvelCore/UniqueFD.h>
#include <CorvelCore/UnixSocket.h>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

using corvel::NativeMessaging::Read;
using corvel::NativeMessaging::Reader;

namespace {

// Whether a server answers at `path`: anything but a refusal (no socket file,
// or one nobody listens on) counts as a live one.
bool answered(const std::filesystem::path& path)
{
    const auto address = corvel::UnixSocket::address(path.string());
    if (!address)
        return false;
    corvel::UniqueFD probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!probe)
        return false;
    int rc;
    do {
        rc = ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 || (errno != ECONNREFUSED && errno != ENOENT);
}

} // namespace

struct LinuxBrowserScripting::Connection {
    QLocalSocket* socket = nullptr;
    Reader reader{Reader::Format::lines};
    QString browser; // empty until the host said hello
    std::optional<QUrl> url;
    std::optional<qint64> tabId;
    quint64 reported = 0; // when it last reported, in order of reports
};

LinuxBrowserScripting::LinuxBrowserScripting(Setup setup, QObject* parent)
    : BrowserScripting(parent), m_setup(std::move(setup))
{
    if (!m_setup.isRunning)
        m_setup.isRunning = [](const QString& browser) { return runsIn("/proc", browser); };
    connect(&m_server, &QLocalServer::newConnection, this, &LinuxBrowserScripting::accept);
}

LinuxBrowserScripting::~LinuxBrowserScripting()
{
    for (const auto& connection : m_connections)
        connection->socket->disconnect(this);
    m_server.close();
}

std::optional<QString> LinuxBrowserScripting::start()
{
    if (m_server.isListening())
        return std::nullopt;
    if (const std::error_code error = corvel::PrivateFiles::makeFolder(m_setup.socket.parent_path()))
        return QStringLiteral("The folder for the browsers' connection cannot be made: %1")
            .arg(QString::fromStdString(error.message()));
    const QString path = QString::fromStdString(m_setup.socket.string());
    // A socket file nobody answers is a crashed run's; a live one is left alone.
    if (answered(m_setup.socket))
        return QStringLiteral("Another program takes the browsers' connection at %1").arg(path);
    QLocalServer::removeServer(path);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(path))
        return QStringLiteral("The browsers cannot reach Quelby: %1").arg(m_server.errorString());
    return std::nullopt;
}

void LinuxBrowserScripting::accept()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        socket->setParent(this);
        Connection* raw = connection.get();
        m_connections.push_back(std::move(connection));
        connect(socket, &QLocalSocket::readyRead, this, [this, raw] { readFrom(raw); });
        connect(socket, &QLocalSocket::disconnected, this, [this, raw] { drop(raw); });
        readFrom(raw);
    }
}

void LinuxBrowserScripting::readFrom(Connection* connection)
{
    connection->reader.feed(connection->socket->readAll().toStdString());
    for (Read read = connection->reader.next(); read.kind != Read::Kind::needMore;
         read = connection->reader.next()) {
        if (read.kind == Read::Kind::failed) {
            drop(connection);
            return;
        }
        const nlohmann::json& message = read.message;
        const std::string type = message.value("type", "");
        if (connection->browser.isEmpty()) {
            // The first line says which browser; a host that cannot tell is of no use.
            const auto browser = message.find("browser");
            if (type != "hello" || browser == message.end() || !browser->is_string() ||
                browser->get<std::string>().empty()) {
                drop(connection);
                return;
            }
            connection->browser = QString::fromStdString(browser->get<std::string>());
            Q_EMIT reachable(connection->browser);
            continue;
        }
        if (type != "tab")
            continue;
        const auto url = message.find("url");
        const auto tab = message.find("tabId");
        connection->url = url != message.end() && url->is_string()
                              ? std::optional(QUrl(QString::fromStdString(url->get<std::string>())))
                              : std::nullopt;
        connection->tabId = tab != message.end() && tab->is_number_integer()
                                ? std::optional(tab->get<qint64>())
                                : std::nullopt;
        connection->reported = ++m_reports;
        Q_EMIT reported(connection->browser);
    }
}

void LinuxBrowserScripting::drop(Connection* connection)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [connection](const auto& held) { return held.get() == connection; });
    if (it == m_connections.end())
        return;
    std::unique_ptr<Connection> gone = std::move(*it);
    m_connections.erase(it);
    gone->socket->disconnect(this);
    gone->socket->abort();
    gone->socket->deleteLater();
    if (!gone->browser.isEmpty())
        Q_EMIT reachable(gone->browser);
}

LinuxBrowserScripting::Connection* LinuxBrowserScripting::latest(const QString& browser) const
{
    Connection* best = nullptr;
    for (const auto& connection : m_connections)
        if (connection->browser == browser && (!best || connection->reported > best->reported))
            best = connection.get();
    return best;
}

bool LinuxBrowserScripting::connected(const QString& browser) const
{
    return latest(browser) != nullptr;
}

QCoro::Task<std::optional<QUrl>> LinuxBrowserScripting::frontURL(QString browser)
{
    const Connection* connection = latest(browser);
    if (!connection || !connection->url || !connection->url->isValid() || connection->url->isEmpty())
        co_return std::nullopt;
    // A copy: this compiler moves from a member named in co_return.
    const QUrl url = *connection->url;
    co_return url;
}

QCoro::Task<> LinuxBrowserScripting::navigate(QString browser, QString address)
{
    Connection* connection = latest(browser);
    if (!connection)
        co_return;
    nlohmann::json command{{"type", "navigate"}, {"url", address.toStdString()}};
    if (connection->tabId)
        command["tabId"] = *connection->tabId;
    if (const std::optional<std::string> line = corvel::NativeMessaging::line(command)) {
        connection->socket->write(line->data(), qint64(line->size()));
        connection->socket->flush();
    }
}

QCoro::Task<AutomationState> LinuxBrowserScripting::permission(QString browser, bool ask)
{
    if (connected(browser))
        co_return AutomationState::allowed;
    QPointer<LinuxBrowserScripting> self(this);
    // Named here, not made inside the co_await: this compiler destroys such
    // temporaries twice.
    const auto isRunning = m_setup.isRunning;
    const QString wanted = browser;
    const std::function<bool()> look = [isRunning, wanted] { return isRunning(wanted); };
    QFuture<bool> looking = QtConcurrent::run(look);
    const bool running = co_await looking;
    if (!self)
        co_return AutomationState::notRunning;
    // The host may have connected while the processes were read.
    if (connected(browser))
        co_return AutomationState::allowed;
    if (!running)
        co_return AutomationState::notRunning;
    if (ask && m_setup.showInstructions)
        m_setup.showInstructions(browser);
    co_return AutomationState::needsConsent;
}

bool LinuxBrowserScripting::openSettings()
{
    return m_setup.showInstructions && m_setup.showInstructions(QString());
}

bool LinuxBrowserScripting::runsIn(const std::filesystem::path& proc, const QString& browser)
{
    const std::string wanted = browser.toStdString();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(proc, error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code linkError;
        // Another user's processes do not show their executable.
        const std::filesystem::path exe = std::filesystem::read_symlink(entry.path() / "exe", linkError);
        if (linkError)
            continue;
        if (corvel::NativeMessaging::browserOf(exe) == wanted)
            return true;
    }
    return false;
}
