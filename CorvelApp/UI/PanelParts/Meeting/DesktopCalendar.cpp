/*
 * Finds the desktop's handler of "text/calendar" files and launches it. The default lists in
 * mimeapps.list are searched first, in the given folder order. If none names an installed
 * application, the applications folders are scanned for one that declares the type and is not
 * hidden. open() resolves the handler for this session's folders and starts it through gio.
 */
#include "UI/PanelParts/Meeting/DesktopCalendar.h"

#include "Base/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace {

const QString calendarType = QStringLiteral("text/calendar");

// The value of `key` in `section` of a desktop-entry style file; empty when absent.
QString entry(const QString& path, const QString& section, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    bool inside = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // A `[` line opens a section, and only keys inside the exact section header are read.
            inside = line == QLatin1Char('[') + section + QLatin1Char(']');
            continue;
        }
        if (!inside)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // `equals > 0` skips lines that start with '='. The first matching key in the section
        // wins.
        if (equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return {};
}

// Where an application's desktop file of that id is installed; empty when it is not.
QString installed(const QString& id, const QStringList& dataDirs)
{
    // An id containing '/' is refused, so only a file name inside a data folder's "applications"
    // can match.
    if (id.isEmpty() || id.contains(QLatin1Char('/')))
        return {};
    for (const QString& dir : dataDirs) {
        const QString path = dir + QStringLiteral("/applications/") + id;
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

} // namespace

namespace DesktopCalendar {

QString handler(const QStringList& configDirs, const QStringList& dataDirs)
{
    QStringList lists;
    for (const QString& dir : configDirs)
        lists << dir + QStringLiteral("/mimeapps.list");
    for (const QString& dir : dataDirs)
        lists << dir + QStringLiteral("/applications/mimeapps.list");
    for (const QString& list : std::as_const(lists)) {
        const QStringList ids = entry(list, QStringLiteral("Default Applications"), calendarType)
                                    .split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Ids are tried in the order listed, and an id whose desktop file is not installed is
        // passed over for the next one.
        for (const QString& id : ids)
            if (const QString path = installed(id.trimmed(), dataDirs); !path.isEmpty())
                return path;
    }
    // No default named: any application that opens calendar files.
    for (const QString& dir : dataDirs) {
        const QDir applications(dir + QStringLiteral("/applications"));
        // Files are sorted by name, so the fallback choice is stable between runs.
        const QStringList files = applications.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QString& name : files) {
            const QString path = applications.filePath(name);
            const QStringList types =
                entry(path, QStringLiteral("Desktop Entry"), QStringLiteral("MimeType")).split(QLatin1Char(';'));
            // The type must appear as a whole ';'-separated item, and entries with NoDisplay=true
            // are passed over.
            if (types.contains(calendarType) &&
                entry(path, QStringLiteral("Desktop Entry"), QStringLiteral("NoDisplay")) != QLatin1String("true"))
                return path;
        }
    }
    return {};
}

QString handler()
{
    return handler(QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation),
                   QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation));
}

bool open()
{
    const QString path = handler();
    if (path.isEmpty()) {
        qCInfo(lcViews) << "No calendar application to open";
        return false;
    }
    // Launching through gio with the desktop file's path is detached, so the panel does not wait
    // for the application.
    if (!QProcess::startDetached(QStringLiteral("gio"), {QStringLiteral("launch"), path})) {
        qCWarning(lcViews) << "Could not start the calendar application" << path;
        return false;
    }
    return true;
}

} // namespace DesktopCalendar
