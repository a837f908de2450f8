/*
 * Finds a Bluetooth file sender on the search path and starts it detached, with the files after
 * "--".
 */
#include "Platform/FileSending.h"

#include <QProcess>
#include <QStandardPaths>

std::optional<QString> FileSending::bluetoothSender()
{
    // bluetooth-sendto is preferred when both senders are installed.
    for (const QString& name : {QStringLiteral("bluetooth-sendto"), QStringLiteral("blueman-sendto")}) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return std::nullopt;
}

bool FileSending::send(const QString& program, const QStringList& files)
{
    // With no files, nothing is started.
    if (files.isEmpty())
        return false;
    // "--" so a file named like an option is still a file.
    return QProcess::startDetached(program, QStringList{QStringLiteral("--")} + files);
}
