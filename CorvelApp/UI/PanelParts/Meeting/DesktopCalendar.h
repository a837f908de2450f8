#pragma once

#include <QString>
#include <QStringList>

// The desktop's calendar application: the default handler of calendar files
// ("text/calendar") by the XDG rules for default applications.
namespace DesktopCalendar {

// The desktop file of that handler, searched in the user's and the system's
// mimeapps.list files (configuration folders first, then the data folders'
// "applications"), the first listed entry that is installed; else the first
// installed application that says it opens calendar files; empty when none.
// The folders are the XDG ones, most important first.
QString handler(const QStringList& configDirs, const QStringList& dataDirs);
// The same for this session's XDG folders.
QString handler();

// Starts the handler (through gio, without waiting); false when there is
// none or it could not be started.
bool open();

} // namespace DesktopCalendar
