#pragma once

#include "Modules/Apps/AppsState.h"
#include "Platform/Workspace.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// Which installed application a window belongs to, as its desktop-entry id
// ("org.telegram.desktop"), tried in this order: the id the window names
// itself by (_GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE); the Flatpak or
// Snap id its process runs under (/proc/<pid>/cgroup); its WM_CLASS against
// the entries' StartupWMClass and ids, class before instance; its
// executable's name, as the id of the entry whose Exec line starts that
// program, else as it stands.
namespace AppIdentity {

// What a process tells of itself; each answers empty when it cannot tell.
struct ProcessInfo {
    std::function<QString(qint32 pid)> cgroup;     // the text of /proc/<pid>/cgroup
    std::function<QString(qint32 pid)> executable; // the path /proc/<pid>/exe points to

    // Reads this machine's /proc.
    static ProcessInfo proc();
};

// The Flatpak application id ("app-flatpak-<id>-<n>.scope") or Snap desktop
// id ("snap.<snap>.<app>-<uuid>.scope" gives "<snap>_<app>") of a process's
// cgroup text; none for any other process.
std::optional<QString> fromCgroup(const QString& cgroup);

class Resolver {
public:
    explicit Resolver(const QList<RunningApps::KnownApp>& apps = {});

    // The window's application id; none when nothing names it.
    std::optional<QString> identify(const Workspace::Window& window, const ProcessInfo& process) const;
    // The known application with this id; none when it is not known.
    const RunningApps::KnownApp* app(const QString& id) const;

private:
    QList<RunningApps::KnownApp> m_apps;
    RunningApps::Matcher m_matcher;
    QHash<QString, qsizetype> m_byID;
    QHash<QString, qsizetype> m_byProgram;
};

} // namespace AppIdentity
