#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The settings app's panes the apps page opens directly: eight fixed rows,
// each the command that opens it on the running desktop.
namespace SettingsShortcuts {

enum class Desktop { gnome, kde, other };

// The desktop of $XDG_CURRENT_DESKTOP (a colon-separated list, first known wins).
Desktop desktopOf(const QString& currentDesktop);

// The rows, in order: Wi-Fi, Bluetooth, Battery, Displays, Sound, Focus,
// Privacy, Login Items.
int count();
QString title(int row);
QString symbol(int row);

// The program and arguments that open the row's pane ("gnome-control-center
// wifi", "systemsettings kcm_bluetooth"); none elsewhere, for a row out of
// range, or for a pane the desktop lacks.
std::optional<QStringList> command(int row, Desktop desktop);

} // namespace SettingsShortcuts
