/*
 * Builds the running-app list from a Workspace's windows and keeps AppsState's published
 * properties in step with it. Matcher indexes known apps by their case-folded StartupWMClass and
 * id. build() groups regular windows by a key made from the match, the class name or the window
 * id. reload() runs build() on every window change and activation, emits only on a real change,
 * and then picks the first active entry as frontmost.
 */
#include "Modules/Apps/AppsState.h"

#include "Modules/Apps/AppIcons.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSet>

namespace RunningApps {

Matcher::Matcher(const QList<KnownApp>& apps) : m_apps(apps)
{
    for (qsizetype i = 0; i < m_apps.size(); ++i) {
        if (!m_apps[i].wmClass.isEmpty())
            m_byClass.insert(m_apps[i].wmClass.toCaseFolded(), i);
        m_byID.insert(m_apps[i].id.toCaseFolded(), i);
    }
}

const KnownApp* Matcher::match(const Workspace::Window& window) const
{
    // The class name says more than the instance name (xterm -class Notes
    // keeps the instance "xterm"), so it is tried first against both.
    for (const QString& name : {window.className, window.instance}) {
        if (name.isEmpty())
            continue;
        for (const QHash<QString, qsizetype>* table : {&m_byClass, &m_byID}) {
            if (const auto it = table->constFind(name.toCaseFolded()); it != table->constEnd())
                return &m_apps[*it];
        }
    }
    return nullptr;
}

QList<RunningApp> build(const QList<Workspace::Window>& windows, std::optional<quint32> active,
                        const Matcher& matcher, qint32 selfPid, const QString& selfID,
                        const std::function<QImage(const QString& id)>& icon)
{
    QList<RunningApp> apps;
    QHash<QString, qsizetype> byKey;
    for (const Workspace::Window& window : windows) {
        // Windows that are not regular, and this process's own windows, are dropped; a selfPid of
        // 0 turns the pid check off.
        if (!window.regular || (selfPid != 0 && window.pid == selfPid))
            continue;
        const KnownApp* known = matcher.match(window);
        if (known && !selfID.isEmpty() && known->id == selfID)
            continue;
        // The key decides the grouping: a known app by its id, else by class name, else each
        // window stands alone; two unmatched windows of class "Foo" make one entry.
        const QString key = known ? QStringLiteral("id:") + known->id
                            : !window.className.isEmpty()
                                ? QStringLiteral("class:") + window.className
                                : QStringLiteral("window:") + QString::number(window.id);
        const bool isActive = active && *active == window.id;
        if (const auto it = byKey.constFind(key); it != byKey.constEnd()) {
            // A later window of an app already listed only adds whether it is active; the entry
            // keeps the first window's pid and window id.
            apps[*it].isActive = apps[*it].isActive || isActive;
            continue;
        }
        RunningApp app;
        app.id = window.pid;
        app.window = window.id;
        if (known) {
            app.bundleID = known->id;
            app.name = known->name;
            if (icon)
                app.icon = icon(known->id);
        }
        if (app.name.isEmpty())
            app.name = !window.className.isEmpty() ? window.className : QStringLiteral("App");
        app.isActive = isActive;
        byKey.insert(key, apps.size());
        apps.push_back(std::move(app));
    }
    return apps;
}

} // namespace RunningApps

void AppsState::start(Workspace& workspace, AppIcons* icons)
{
    m_workspace = &workspace;
    m_icons = icons;
    reload();
    connect(&workspace, &Workspace::windowsChanged, this, &AppsState::reload);
    connect(&workspace, &Workspace::activated, this, [this] {
        reload();
        // The tick steps even when reload() changed nothing, so activating the app already in
        // front is still reported.
        setSwitchTick(m_switchTick + 1);
    });
}

void AppsState::setKnownApps(const QList<RunningApps::KnownApp>& apps)
{
    m_matcher = RunningApps::Matcher(apps);
    reload();
}

void AppsState::reload()
{
    if (!m_workspace)
        return;
    const qint32 selfPid = qint32(QCoreApplication::applicationPid());
    // Known ids equal to this desktop file name are left out; an empty name skips that check.
    const QString selfID = QGuiApplication::desktopFileName();
    AppIcons* icons = m_icons;
    // The icons pointer is captured by value; when it is null every image is null.
    const QList<RunningApp> apps =
        RunningApps::build(m_workspace->windows(), m_workspace->activeWindow(), m_matcher, selfPid, selfID,
                           [icons](const QString& id) { return icons ? icons->image(id) : QImage(); });
    // Equal lists can differ in what equality leaves out (ids, windows).
    const bool same =
        apps.size() == m_apps.size() &&
        std::equal(apps.begin(), apps.end(), m_apps.begin(), [](const RunningApp& a, const RunningApp& b) {
            // RunningApp's == leaves out bundleID and window, so they are compared here as well;
            // otherwise a list in which only those changed would not be published.
            return a == b && a.bundleID == b.bundleID && a.window == b.window;
        });
    if (!same) {
        m_apps = apps;
        Q_EMIT appsChanged();
    }
    std::optional<RunningApp> front;
    // The frontmost entry is taken from m_apps after any update, so it matches the published list;
    // with no active entry it is set to none.
    for (const RunningApp& app : m_apps) {
        if (app.isActive) {
            front = app;
            break;
        }
    }
    setFrontmost(front);
}

void AppsState::activate(const RunningApp& app)
{
    // An app without a window id is ignored, as is a call before start() or after the workspace is
    // gone.
    if (m_workspace && app.window != 0)
        m_workspace->activate(app.window);
}

QStringList AppsState::runningIDs() const
{
    QStringList ids;
    for (const RunningApp& app : m_apps) {
        if (app.bundleID && !app.bundleID->isEmpty())
            ids.push_back(*app.bundleID);
    }
    return ids;
}

std::optional<RunningApp> AppsState::runningApp(const std::optional<QString>& appID) const
{
    if (!appID || appID->isEmpty())
        return std::nullopt;
    for (const RunningApp& app : m_apps) {
        // Optionals are compared, so an entry without a bundleID never equals the non-empty id
        // asked for.
        if (app.bundleID == appID)
            return app;
    }
    return std::nullopt;
}
