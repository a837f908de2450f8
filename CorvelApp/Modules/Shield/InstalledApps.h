#pragma once

#include "Modules/Apps/DesktopApps.h"

#include <QList>
#include <QString>

// The applications installed on this desktop, for picking apps to block:
// the desktop entries of the XDG data folders (an id decided by the first
// folder holding it), leaving out those that are hidden, not applications,
// whose TryExec program is missing, or that ask not to be shown.
struct InstalledApp {
    QString bundle; // the desktop-entry id
    QString name;   // its localized name
    QString path;   // the entry file
    QString icon;   // the entry's Icon value (a theme name or a file); resolved where it is drawn

    bool operator==(const InstalledApp&) const = default;
};

namespace InstalledApps {

// Reads the folders: call it off the GUI thread. Sorted by name in the
// locale's case-insensitive order.
QList<InstalledApp> scan(const DesktopApps::Environment& environment);

// The apps a search shows, in their order: all for a query of only spaces
// and tabs; otherwise those whose name contains it (letter case and accents
// ignored) or whose id contains it (letter case ignored).
QList<InstalledApp> matching(const QList<InstalledApp>& apps, const QString& query);

} // namespace InstalledApps
