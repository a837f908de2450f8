#pragma once

#include "Modules/Apps/AppIdentity.h"
#include "Modules/Apps/DesktopApps.h"
#include "Modules/Shield/AppControl.h"
#include "Platform/Workspace.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <optional>

class AppLauncher;

// App blocking on the desktop's windows (the app's one Workspace): an app is
// its windows' desktop-entry id (AppIdentity). A window becoming active (not
// the "no window" the window manager may announce in between) is an
// activation; a window new in the list is a launch. Hiding iconifies every
// window of the app, the active one last, so the window manager does not pass
// the focus to another of its windows; quitting asks each window to close;
// bringing an app forward activates its topmost window, or starts it from its
// desktop entry when none is open. GUI thread.
class WorkspaceAppControl final : public AppActivations, public AppControlling {
    Q_OBJECT
public:
    struct Self {
        qint32 pid = 0; // this process: its windows are this app
        QString id;     // this app's id
    };

    WorkspaceAppControl(Workspace& workspace, AppLauncher* launcher, Self self,
                        AppIdentity::ProcessInfo process = AppIdentity::ProcessInfo::proc(),
                        DesktopApps::Environment environment = DesktopApps::Environment::current(),
                        QObject* parent = nullptr);

    // The installed applications windows are matched against. The app in
    // front, when it is now known as another, counts as activated.
    void setKnownApps(const QList<RunningApps::KnownApp>& apps);

    void hide(const ShieldApp& app) override;
    bool terminate(const ShieldApp& app) override;
    void activate(const QString& bundle) override;
    std::optional<ShieldApp> frontmost() const override;
    QString displayName(const QString& bundle) const override;
    bool isInstalled(const QString& bundle) const override;

    // The app of a listed window; none for a window no longer listed.
    std::optional<ShieldApp> appOf(quint32 window) const;

private:
    void windowsChanged();
    void activeChanged();
    ShieldApp describe(const Workspace::Window& window) const;
    QList<Workspace::Window> windowsOf(const ShieldApp& app) const;

    QPointer<Workspace> m_workspace;
    AppLauncher* m_launcher;
    Self m_self;
    AppIdentity::ProcessInfo m_process;
    DesktopApps::Environment m_environment;
    AppIdentity::Resolver m_resolver;
    mutable QHash<quint32, ShieldApp> m_apps; // resolved once per window
    QSet<quint32> m_listed;
    std::optional<quint32> m_lastActive;
};
