#pragma once

#include "Platform/DndSwitch.h"

#include <QDBusConnection>

#include <chrono>
#include <optional>

// Do Not Disturb of the session's notification server, chosen by asking it
// (org.freedesktop.Notifications GetServerInformation and GetCapabilities):
// a server that lists "inhibitions" is asked to Inhibit and UnInhibit; GNOME
// Shell's banners are switched through GSettings (gsettings,
// org.gnome.desktop.notifications show-banners); Xfce's daemon through
// xfconf (xfconf-query, channel xfce4-notifyd, /do-not-disturb). Anything
// else offers none. Helpers run within a time limit; bus calls time out.
class LinuxDndSwitch final : public DndSwitch {
    Q_OBJECT
public:
    // `appID` names this app to the server when it inhibits; `bus` is the
    // session bus unless given (reached at the first question, not before).
    explicit LinuxDndSwitch(QString appID, std::optional<QDBusConnection> bus = std::nullopt,
                            QObject* parent = nullptr);

    QCoro::Task<Status> probe() override;
    QCoro::Task<int> turnOn() override;
    QCoro::Task<int> turnOff() override;
    int turnOffNow() override;
    bool openSettings() override;

    // How long a helper or a bus call may take; the moment at quit is shorter.
    static constexpr std::chrono::milliseconds limit{5000};
    static constexpr std::chrono::milliseconds quitLimit{1500};

    // The kind the server's answers mean: name and vendor from
    // GetServerInformation, the capabilities, and whether the helper program
    // of GNOME or Xfce is there.
    static Kind kindFor(const QString& name, const QString& vendor, const QStringList& capabilities,
                        bool hasGsettings, bool hasXfconf);

private:
    QCoro::Task<Kind> askServer();
    QCoro::Task<std::optional<bool>> readOn(Kind kind);
    QCoro::Task<Kind> knownKind();
    QDBusConnection bus() const { return m_bus ? *m_bus : QDBusConnection::sessionBus(); }

    QString m_appID;
    std::optional<QDBusConnection> m_bus;
    std::optional<Kind> m_kind;
    std::optional<uint> m_cookie; // our inhibition, while held
};
