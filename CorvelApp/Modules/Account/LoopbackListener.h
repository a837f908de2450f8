#pragma once

#include "Base/Outcome.h"
#include "Modules/Account/OAuthTypes.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

class QTcpSocket;

// The one-shot HTTP listener on 127.0.0.1 that receives the browser's
// redirect after the consent page. It answers GET requests for "/callback"
// only; a redirect whose "state" is not the one this sign-in sent (a stale
// tab, a forged link) gets the error page and the wait goes on. Finishing is
// final: the port closes at once, and a later redirect changes nothing.
// Used once per sign-in; GUI thread.
class LoopbackListener : public QObject {
    Q_OBJECT
public:
    // Redirects must carry `state` (none: any state is taken, for tests of
    // the listener alone).
    explicit LoopbackListener(std::optional<QString> state = std::nullopt, QObject* parent = nullptr);
    ~LoopbackListener() override;

    // Listens on a port the system chooses; the port, or the system's reason.
    Outcome<quint16, QString> start();
    quint16 port() const { return m_port; }
    bool finished() const { return m_finished; }

    // Waits for the redirect: its full address, or timeout after `seconds`,
    // or cancelled when stopped (or already finished).
    QCoro::Task<Outcome<QUrl, OAuthFailure>> callback(double seconds);
    // Ends a wait, now or later, with cancelled.
    void stop();

    // The small page the browser shows.
    static QByteArray page(bool ok);

Q_SIGNALS:
    void ended();

private:
    void handle(QTcpSocket* socket);
    void serve(QTcpSocket* socket);
    void finish(Outcome<QUrl, OAuthFailure> result);

    std::optional<QString> m_state;
    QTcpServer m_server;
    QTimer m_timeout;
    quint16 m_port = 0;
    bool m_finished = false;
    bool m_waiting = false;
    std::optional<Outcome<QUrl, OAuthFailure>> m_result;
    QHash<QTcpSocket*, QByteArray> m_requests;
};
