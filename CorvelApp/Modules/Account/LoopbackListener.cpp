#include "Modules/Account/LoopbackListener.h"

#include <QPointer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <qcoro/qcorosignal.h>

namespace {

// A redirect request is read in one piece of at most this size; a browser
// sends its request line first, well within it.
constexpr qsizetype requestLimit = 16384;
// A connection that sends no request line within this time is closed, so an
// idle socket cannot hold the listener's resources.
constexpr int requestLineMs = 10'000;

} // namespace

LoopbackListener::LoopbackListener(std::optional<QString> state, QObject* parent)
    : QObject(parent), m_state(std::move(state))
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish(OAuthFailure::timeout()); });
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            handle(socket);
    });
}

LoopbackListener::~LoopbackListener() = default;

Outcome<quint16, QString> LoopbackListener::start()
{
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        return m_server.errorString();
    m_port = m_server.serverPort();
    return m_port;
}

QCoro::Task<Outcome<QUrl, OAuthFailure>> LoopbackListener::callback(double seconds)
{
    if (m_finished)
        co_return OAuthFailure::cancelled();
    m_waiting = true;
    m_timeout.start(std::chrono::milliseconds(qint64(seconds * 1000)));
    co_await qCoro(this, &LoopbackListener::ended);
    m_waiting = false;
    co_return m_result.value_or(Outcome<QUrl, OAuthFailure>(OAuthFailure::cancelled()));
}

void LoopbackListener::stop()
{
    finish(OAuthFailure::cancelled());
}

void LoopbackListener::finish(Outcome<QUrl, OAuthFailure> result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_timeout.stop();
    m_server.close();
    // A result that nobody waits for is discarded, as the wait began too late.
    // The wait resumes from the event loop, never from inside this listener's
    // own handlers: the waiter may end the sign-in and let the listener go.
    if (m_waiting) {
        m_result = std::move(result);
        QMetaObject::invokeMethod(this, &LoopbackListener::ended, Qt::QueuedConnection);
    }
}

void LoopbackListener::handle(QTcpSocket* socket)
{
    socket->setParent(this);
    m_requests.insert(socket, {});
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
    idle->start(requestLineMs);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        if (!m_requests.contains(socket))
            return;
        QByteArray& buffer = m_requests[socket];
        buffer += socket->read(requestLimit - buffer.size());
        if (buffer.contains("\r\n") || buffer.size() >= requestLimit)
            serve(socket);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_requests.remove(socket);
        socket->deleteLater();
    });
}

void LoopbackListener::serve(QTcpSocket* socket)
{
    const QByteArray data = m_requests.take(socket);
    const auto refuse = [socket] { socket->abort(); };

    // Each failed test closes the connection without an answer and leaves the wait as it was.
    if (data.isEmpty() || !QByteArrayView(data).isValidUtf8())
        return refuse();
    const QString text = QString::fromUtf8(data);
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (lines.isEmpty() || !lines.first().startsWith(QLatin1String("GET ")))
        return refuse();
    const QStringList pieces = lines.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return refuse();
    const QUrl url(QStringLiteral("http://127.0.0.1:") + QString::number(m_port) + pieces.at(1), QUrl::StrictMode);
    if (!url.isValid() || url.path() != QLatin1String("/callback"))
        return refuse();

    const QUrlQuery query(url);
    // Only this sign-in's own redirect ends the wait; any other is shown the
    // error page and is otherwise ignored.
    const bool ours = !m_state || (query.hasQueryItem(QStringLiteral("state")) &&
                                   query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == *m_state);
    // Success only when Google sent a code and no error, so the page never
    // says "signed in" for a sign-in that is about to fail.
    const bool ok = ours && query.hasQueryItem(QStringLiteral("code")) && !query.hasQueryItem(QStringLiteral("error"));
    const QByteArray body = page(ok);
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n" + body);
    socket->disconnectFromHost();
    if (ours)
        finish(url);
}

QByteArray LoopbackListener::page(bool ok)
{
    const char* icon = ok ? "&#10003;" : "&#33;";
    const char* heading = ok ? "You are signed in" : "Sign-in was not completed";
    const char* paragraph = ok ? "You can close this tab and go back to Quelby." : "Go back to Quelby and try again.";
    return QByteArray("<!doctype html><html><head><meta charset=\"utf-8\">"
                      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
                      "<title>Quelby</title><style>"
                      "body{margin:0;min-height:100vh;display:grid;place-items:center;background:#0b1410;"
                      "color:#fff;font:16px system-ui,-apple-system,sans-serif}"
                      "main{text-align:center;padding:24px}.icon{font-size:42px}"
                      "h1{font-size:22px;margin:12px 0 6px}p{margin:0;color:#9fb3a8}"
                      "</style></head><body><main><div class=\"icon\">") +
           icon + "</div><h1>" + heading + "</h1><p>" + paragraph + "</p></main></body></html>";
}
