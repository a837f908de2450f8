#pragma once

#include <CorvelCore/HookEnvelope.h>
#include <CorvelCore/UnixSocket.h>

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

// The app's end of the hook socket: the core's event-loop server, watched by
// a QSocketNotifier, so every client is served and every line decoded on the
// GUI thread, without hops. A timer runs only while a client is open or
// accepting is paused, for the idle limit and the pause.
class HookReceiver : public QObject {
    Q_OBJECT
public:
    using Messages = std::function<void(std::vector<corvel::HookEnvelope::Message>)>;

    HookReceiver(std::string path, Messages messages, corvel::UnixSocketLimits limits = {},
                 QObject* parent = nullptr);
    ~HookReceiver() override;

    std::optional<corvel::UnixSocketServer::StartError> start();
    // Serves what senders already handed over, then closes.
    void stop();

    bool isRunning() const { return m_server.isRunning(); }
    const std::string& path() const { return m_server.path(); }
    // Whether a wake-up is set (an open client or a pause).
    bool timerActive() const { return m_deadline.isActive(); }

    // The sentence that says why the receiver did not start.
    static QString describe(const corvel::UnixSocketServer::StartError& error, const std::string& path);

private:
    void serve();
    void armDeadline();

    Messages m_messages;
    corvel::UnixSocketServer m_server;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_deadline;
};
