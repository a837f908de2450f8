/*
 * Maps the desktop's windows to apps and acts on them for app blocking. Each window is resolved
 * once, through describe, into a ShieldApp holding its desktop-entry id, name and process; the
 * cache m_apps drops windows that leave the list and is emptied when the known apps change.
 * Workspace signals drive windowsChanged, which emits launched for windows new since the last
 * list, and activeChanged, which emits activated for a newly active window. hide, terminate and
 * activate find an app's windows by id and ask the Workspace to iconify, close or activate them;
 * activate starts the app from its desktop entry when no window is open.
 */
#include "Modules/Shield/WorkspaceAppControl.h"

#include "Platform/AppLauncher.h"

#include <algorithm>

WorkspaceAppControl::WorkspaceAppControl(Workspace& workspace, AppLauncher* launcher, Self self,
                                         AppIdentity::ProcessInfo process, DesktopApps::Environment environment,
                                         QObject* parent)
    : AppActivations(parent), m_workspace(&workspace), m_launcher(launcher), m_self(std::move(self)),
      m_process(std::move(process)), m_environment(std::move(environment))
{
    // Windows already open at construction count as listed, so they never show up as launches.
    for (const Workspace::Window& window : workspace.windows())
        m_listed.insert(window.id);
    // Seeds the last active window so the first activation signal is compared with the real
    // current one.
    m_lastActive = workspace.activeWindow();
    connect(&workspace, &Workspace::windowsChanged, this, &WorkspaceAppControl::windowsChanged);
    connect(&workspace, &Workspace::activated, this, &WorkspaceAppControl::activeChanged);
}

void WorkspaceAppControl::setKnownApps(const QList<RunningApps::KnownApp>& apps)
{
    // Worked out before the cache is emptied, so it is the front app as known under the old list
    // of apps.
    const std::optional<ShieldApp> before = frontmost();
    m_resolver = AppIdentity::Resolver(apps);
    m_apps.clear();
    // The installed apps arrive after start-up: an app already in front that
    // is now known as another is seen coming forward as that one.
    const std::optional<ShieldApp> after = frontmost();
    // Emits only when the front app's id changed, including a change from no app to a known one.
    if (after && (!before || before->bundle != after->bundle))
        Q_EMIT activated(*after);
}

ShieldApp WorkspaceAppControl::describe(const Workspace::Window& window) const
{
    // A window is resolved once; a change in the known apps only shows after setKnownApps clears
    // the cache.
    if (const auto it = m_apps.constFind(window.id); it != m_apps.constEnd())
        return *it;
    ShieldApp app;
    app.pid = window.pid;
    app.window = window.id;
    app.regular = window.regular;
    // A pid of 0 means no own process is set, so no window is claimed as this app.
    if (m_self.pid != 0 && window.pid == m_self.pid)
        app.bundle = m_self.id;
    else
        app.bundle = m_resolver.identify(window, m_process).value_or(QString());
    const RunningApps::KnownApp* known = m_resolver.app(app.bundle);
    // Falls back to the id when there is no known app or its name is empty; for an unidentified
    // window both are empty.
    app.name = known && !known->name.isEmpty() ? known->name : app.bundle;
    m_apps.insert(window.id, app);
    return app;
}

std::optional<ShieldApp> WorkspaceAppControl::appOf(quint32 id) const
{
    if (!m_workspace)
        return std::nullopt;
    // A linear search over the current list; a window not in it gives none even if it is still
    // cached.
    for (const Workspace::Window& window : m_workspace->windows()) {
        if (window.id == id)
            return describe(window);
    }
    return std::nullopt;
}

void WorkspaceAppControl::windowsChanged()
{
    if (!m_workspace)
        return;
    QSet<quint32> listed;
    QList<ShieldApp> launched;
    for (const Workspace::Window& window : m_workspace->windows()) {
        listed.insert(window.id);
        // Describing the window here also fills the cache for it.
        if (!m_listed.contains(window.id))
            launched.push_back(describe(window));
    }
    // Drops cached entries of windows that left the list, so a reused window id is resolved
    // afresh.
    m_apps.removeIf([&listed](const auto& entry) { return !listed.contains(entry.key()); });
    m_listed = std::move(listed);
    // Signals go out only after m_listed is updated, so a slot that reads this object sees the new
    // list.
    for (const ShieldApp& app : std::as_const(launched))
        Q_EMIT this->launched(app);
}

void WorkspaceAppControl::activeChanged()
{
    if (!m_workspace)
        return;
    const std::optional<quint32> active = m_workspace->activeWindow();
    // Example: A active, then none, then A again gives previous none, so the second A is emitted;
    // A directly followed by A is not.
    const std::optional<quint32> previous = std::exchange(m_lastActive, active);
    // Window managers announce "none" between two windows; only a window is
    // an activation, and the same window again after "none" is one too.
    if (!active || active == previous)
        return;
    if (const std::optional<ShieldApp> app = appOf(*active))
        Q_EMIT activated(*app);
}

QList<Workspace::Window> WorkspaceAppControl::windowsOf(const ShieldApp& app) const
{
    QList<Workspace::Window> out;
    if (!m_workspace || app.bundle.isEmpty())
        return out;
    for (const Workspace::Window& window : m_workspace->windows()) {
        // Sandboxed processes may share a process number with another app's:
        // the id decides, the process narrows it down.
        if ((app.pid == 0 || window.pid == app.pid) && describe(window).bundle == app.bundle)
            out.push_back(window);
    }
    return out;
}

void WorkspaceAppControl::hide(const ShieldApp& app)
{
    QList<Workspace::Window> windows = windowsOf(app);
    if (windows.isEmpty() || !m_workspace)
        return;
    const std::optional<quint32> active = m_workspace->activeWindow();
    // Non-active windows come first, in their listed order, and the active one last.
    std::stable_partition(windows.begin(), windows.end(),
                          [&active](const Workspace::Window& window) { return window.id != active; });
    for (const Workspace::Window& window : std::as_const(windows))
        m_workspace->iconify(window.id);
}

bool WorkspaceAppControl::terminate(const ShieldApp& app)
{
    const QList<Workspace::Window> windows = windowsOf(app);
    // Each close is only a request; the result says whether any window was asked, not whether the
    // app quit.
    for (const Workspace::Window& window : windows)
        m_workspace->close(window.id);
    return !windows.isEmpty();
}

void WorkspaceAppControl::activate(const QString& bundle)
{
    if (!m_workspace || bundle.isEmpty())
        return;
    const QList<quint32> stacking = m_workspace->stacking();
    std::optional<quint32> best;
    qsizetype bestRank = -1;
    for (const Workspace::Window& window : m_workspace->windows()) {
        // Only regular windows are candidates.
        if (!window.regular || describe(window).bundle != bundle)
            continue;
        // indexOf gives -1 for a window missing from the stacking list, so such a window is picked
        // only when no listed one exists; among listed ones the highest index wins.
        const qsizetype rank = stacking.indexOf(window.id);
        if (!best || rank > bestRank) {
            best = window.id;
            bestRank = rank;
        }
    }
    if (best) {
        m_workspace->activate(*best);
        return;
    }
    if (!m_launcher)
        return;
    // Reached only when no regular window of the app is open; an id without a desktop entry does
    // nothing.
    if (const std::optional<corvel::DesktopEntry> entry = DesktopApps::find(bundle, m_environment))
        DesktopApps::start(*m_launcher, *entry, entry->exec);
}

std::optional<ShieldApp> WorkspaceAppControl::frontmost() const
{
    if (!m_workspace)
        return std::nullopt;
    const std::optional<quint32> active = m_workspace->activeWindow();
    if (!active)
        return std::nullopt;
    const std::optional<ShieldApp> app = appOf(*active);
    // A front window whose app has no id counts as no app in front.
    if (!app || app->bundle.isEmpty())
        return std::nullopt;
    return app;
}

QString WorkspaceAppControl::displayName(const QString& bundle) const
{
    // Known apps come first, then the desktop entry's localized name, then the raw id.
    if (const RunningApps::KnownApp* known = m_resolver.app(bundle); known && !known->name.isEmpty())
        return known->name;
    if (const std::optional<corvel::DesktopEntry> entry = DesktopApps::find(bundle, m_environment);
        entry && !entry->localizedName.empty())
        return QString::fromStdString(entry->localizedName);
    return bundle;
}

bool WorkspaceAppControl::isInstalled(const QString& bundle) const
{
    if (m_resolver.app(bundle))
        return true;
    const std::optional<corvel::DesktopEntry> entry = DesktopApps::find(bundle, m_environment);
    // An app found only through its desktop entry counts as installed unless that entry is hidden.
    return entry && !entry->hidden;
}
