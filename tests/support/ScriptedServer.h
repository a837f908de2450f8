#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>
#include <functional>

namespace corvel::test {

// A web service on 127.0.0.1 in the test's own process: it answers each
// request with the next queued reply (or the fallback, or one a handler
// computes) and records every request it got. HTTP/1.1, one request per
// connection. While it holds, requests wait unanswered until the test
// answers them (a server that never answers, or answers late).
class ScriptedServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query as sent
        QHash<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers = {{"Content-Type", "application/json"}};
    };

    ScriptedServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    void queue(Reply reply) { m_queue.push_back(std::move(reply)); }
    void queue(int status, QByteArray body = {}) { m_queue.push_back(Reply{status, std::move(body)}); }
    // Answers requests once the queue is empty.
    Reply fallback{404, R"({"error":"nothing queued"})"};
    // When set, computes the reply to every request (the queue is not used).
    std::function<Reply(const Request&)> handler;

    // Requests are recorded but not answered until answerHeld().
    bool holds = false;
    // Requests are recorded, then their connection is closed unanswered.
    bool drops = false;
    // Answers the oldest held request whose client is still connected; false when none is.
    bool answerHeld(Reply reply)
    {
        while (!m_held.isEmpty()) {
            QPointer<QTcpSocket> socket = m_held.takeFirst();
            if (socket && socket->state() == QAbstractSocket::ConnectedState) {
                respond(socket, reply);
                return true;
            }
        }
        return false;
    }
    // Held requests whose client is still connected (a client that gave up has closed its end).
    int openHeld() const
    {
        int open = 0;
        for (const QPointer<QTcpSocket>& socket : m_held)
            open += socket && socket->state() == QAbstractSocket::ConnectedState;
        return open;
    }

    const QList<Request>& requests() const { return m_requests; }
    void clear() { m_requests.clear(); }

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request.headers.insert(name, value);
            if (name == "content-length")
                length = value.toLongLong();
        }
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        m_buffers.remove(socket);
        m_requests.append(request);
        if (drops) {
            socket->disconnectFromHost();
            return;
        }
        if (holds) {
            m_held.append(socket);
            return;
        }

        Reply reply;
        if (handler) {
            reply = handler(request);
        } else if (!m_queue.empty()) {
            reply = std::move(m_queue.front());
            m_queue.pop_front();
        } else {
            reply = fallback;
        }
        respond(socket, reply);
    }

    static void respond(QTcpSocket* socket, const Reply& reply)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
        for (const auto& [name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(head + reply.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    std::deque<Reply> m_queue;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_held;
};

} // namespace corvel::test
