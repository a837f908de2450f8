#pragma once

#include <QString>

// Starts the application of an XDG desktop entry, as a launcher does: its
// Exec line without field codes, detached, in the home folder.
namespace DesktopLauncher {

// False when the entry cannot be read, has no command or the command cannot start.
bool launch(const QString& entryPath);

} // namespace DesktopLauncher
