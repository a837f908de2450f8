#pragma once

#include "Base/Published.h"
#include "Modules/Apps/RunningApp.h"
#include "Platform/Workspace.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AppIcons;

// How running windows become running applications. Pure.
namespace RunningApps {

// An installed application a window may belong to.
struct KnownApp {
    QString id;      // the desktop entry id without ".desktop"
    QString name;    // its localized name
    QString wmClass; // its StartupWMClass; empty when it gives none
    QString program = {}; // the base name of the program its Exec line starts; empty when unknown
};

// Known applications looked up by the names a window's WM_CLASS may carry.
class Matcher {
public:
    explicit Matcher(const QList<KnownApp>& apps = {});
    // The application of a window: the one whose StartupWMClass, else whose
    // id, equals the window's class name, else its instance name (letter case
    // ignored); none otherwise.
    const KnownApp* match(const Workspace::Window& window) const;

private:
    QList<KnownApp> m_apps;
    QHash<QString, qsizetype> m_byClass;
    QHash<QString, qsizetype> m_byID;
};

// The running applications: the regular windows in the window manager's
// order, one entry per application (its first window's process and window),
// leaving out this process's windows and those of the application `selfID`.
// An application is the known app its window matches, else the window's
// class name; unmatched windows are named by their class name, else "App".
// The active window's application is the active one. `icon` gives an
// application's icon by id.
QList<RunningApp> build(const QList<Workspace::Window>& windows, std::optional<quint32> active,
                        const Matcher& matcher, qint32 selfPid, const QString& selfID,
                        const std::function<QImage(const QString& id)>& icon = {});

} // namespace RunningApps

// The regular applications running on the desktop (this app left out), the
// frontmost of them, and a counter that steps on every activation. Follows a
// Workspace once started; without windows (no X server) the list stays empty.
class AppsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(QList<RunningApp> apps READ apps NOTIFY appsChanged FINAL)
    Q_PROPERTY(
        std::optional<RunningApp> frontmost READ frontmost WRITE setFrontmost NOTIFY frontmostChanged FINAL)
    Q_PROPERTY(int switchTick READ switchTick WRITE setSwitchTick NOTIFY switchTickChanged FINAL)
    Q_PROPERTY(QStringList runningIDs READ runningIDs NOTIFY appsChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY appsChanged FINAL)
public:
    using QObject::QObject;

    // Fills the list once and follows the workspace's windows and activations
    // from now on; `icons` gives the applications' icons. Both outlive the
    // state. Called once.
    void start(Workspace& workspace, AppIcons* icons = nullptr);
    // Rebuilds apps and frontmost from the workspace's windows.
    void reload();
    // The installed applications windows are matched against; rebuilds the list.
    void setKnownApps(const QList<RunningApps::KnownApp>& apps);
    // Brings the application's first window to the front.
    void activate(const RunningApp& app);

    QList<RunningApp> apps() const { return m_apps; }
    // The ids of the running applications that have one.
    QStringList runningIDs() const;
    int count() const { return int(m_apps.size()); }
    // The first running application with this id; none for an empty id.
    std::optional<RunningApp> runningApp(const std::optional<QString>& appID) const;

    // The frontmost regular application other than this one; none when unknown.
    std::optional<RunningApp> frontmost() const { return m_frontmost; }
    void setFrontmost(const std::optional<RunningApp>& app)
    {
        if (assignIfChanged(m_frontmost, app))
            Q_EMIT frontmostChanged();
    }

    // Advanced on every activation, also of the application already in front.
    int switchTick() const { return m_switchTick; }
    void setSwitchTick(int tick)
    {
        if (assignIfChanged(m_switchTick, tick))
            Q_EMIT switchTickChanged();
    }

Q_SIGNALS:
    void appsChanged();
    void frontmostChanged();
    void switchTickChanged();

private:
    QPointer<Workspace> m_workspace;
    AppIcons* m_icons = nullptr;
    RunningApps::Matcher m_matcher;
    QList<RunningApp> m_apps;
    std::optional<RunningApp> m_frontmost;
    int m_switchTick = 0;
};
