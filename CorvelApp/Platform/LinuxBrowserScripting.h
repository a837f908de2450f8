#pragma once

#include "Platform/BrowserScripting.h"

#include <CorvelCore/NativeMessaging.h>

#include <QHash>
#include <QLocalServer>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLocalSocket;

// The browsers reached through Quelby's extension: each browser's native
// messaging host (quelby-browser-host) connects to a private socket, says
// which browser it serves, then relays the extension's reports of the active
// tab as JSON lines, and carries "navigate" commands back. The front tab's
// address is the last one reported, so reading it waits for nothing. A
// browser may read and be driven while its extension is connected; it needs
// consent (the extension) while it runs without one. A connection that sends
// a line too long or not a JSON object is closed, and only that one. GUI thread.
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
    };

    explicit LinuxBrowserScripting(Setup setup, QObject* parent = nullptr);
    ~LinuxBrowserScripting() override;

    // Takes the hosts' connections; the reason in words when it cannot.
    std::optional<QString> start();

    QCoro::Task<std::optional<QUrl>> frontURL(QString browser) override;
    QCoro::Task<> navigate(QString browser, QString address) override;
    QCoro::Task<AutomationState> permission(QString browser, bool ask) override;
    bool openSettings() override;

    // Whether an extension of `browser` is connected now.
    bool connected(const QString& browser) const;
    int connectionCount() const { return int(m_connections.size()); }

    // Whether a process of this user's under `proc` runs the browser's executable.
    static bool runsIn(const std::filesystem::path& proc, const QString& browser);

private:
    struct Connection;
    void accept();
    void readFrom(Connection* connection);
    void drop(Connection* connection);
    // The connection of `browser` that reported last.
    Connection* latest(const QString& browser) const;

    Setup m_setup;
    QLocalServer m_server;
    std::vector<std::unique_ptr<Connection>> m_connections;
    quint64 m_reports = 0;
};
