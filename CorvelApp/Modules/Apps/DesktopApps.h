#pragma once

#include "Platform/AppLauncher.h"

#include <CorvelCore/DesktopEntry.h>

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The installed applications of this session as the app lists and starts
// them, read through the core's one desktop-entry reader.
namespace DesktopApps {

// Where entries are read and which of them are listed: the folders of
// $XDG_DATA_HOME and $XDG_DATA_DIRS, the names in $XDG_CURRENT_DESKTOP, the
// folders of $PATH for TryExec, and the locale's keys for names.
struct Environment {
    std::vector<std::string> folders;
    std::vector<std::string> desktops;
    std::vector<std::string> path;
    std::vector<std::string> locales;

    static Environment current();
};

// The entries menus would list, in the reader's order (folder precedence,
// then file order). Reads files: call it off the GUI thread.
std::vector<corvel::DesktopEntry> listed(const Environment& environment);

// The entry with this id ("firefox-esr" or "firefox-esr.desktop") from the
// first folder holding it; none when no folder does. Reads one small file.
std::optional<corvel::DesktopEntry> find(const QString& appID, const Environment& environment);

// The program and arguments that start `exec` of `entry` (its own Exec line or
// one of its actions'), inside the user's terminal when the entry asks for one
// ($TERMINAL, else x-terminal-emulator, with "-e"); or the error sentence.
struct Launch {
    QStringList arguments;
    QString workingDirectory;
    QString error;
};
Launch launchOf(const corvel::DesktopEntry& entry, const std::string& exec, const QString& terminal);
// The terminal the session names: $TERMINAL when set, else x-terminal-emulator.
QString currentTerminal();

// Starts the entry (or one of its actions) detached; false when it could not.
bool start(AppLauncher& launcher, const corvel::DesktopEntry& entry, const std::string& exec);

} // namespace DesktopApps
