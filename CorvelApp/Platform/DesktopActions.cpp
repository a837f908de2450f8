/*
 * Starts desktop helper programs found on the search path, never waiting for them. Each action
 * resolves its program at call time through firstProgram, which walks a fixed list of names in
 * order. canSendFiles and sendFiles repeat the same lookup, so they agree unless the search path
 * changes between calls. openSettings and sendFiles do nothing when no listed program is found,
 * and sleepDisplays does nothing without a DISPLAY.
 */
#include "Platform/DesktopActions.h"

#include <QProcess>
#include <QStandardPaths>

QString LinuxDesktopActions::firstProgram(const QStringList& programs)
{
    // List order decides the winner: with both systemsettings and lxqt-config installed,
    // systemsettings is returned.
    for (const QString& program : programs) {
        const QString path = QStandardPaths::findExecutable(program);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

const QStringList& LinuxDesktopActions::settingsPrograms()
{
    // A function-local static is built once, on first use, and the same list is returned to every
    // caller.
    static const QStringList programs{QStringLiteral("gnome-control-center"), QStringLiteral("systemsettings"),
                                      QStringLiteral("xfce4-settings-manager"), QStringLiteral("cinnamon-settings"),
                                      QStringLiteral("mate-control-center"), QStringLiteral("lxqt-config"),
                                      QStringLiteral("budgie-control-center")};
    return programs;
}

const QStringList& LinuxDesktopActions::sendPrograms()
{
    static const QStringList programs{QStringLiteral("bluetooth-sendto"), QStringLiteral("blueman-sendto")};
    return programs;
}

void LinuxDesktopActions::openSettings()
{
    const QString program = firstProgram(settingsPrograms());
    // The result of startDetached is dropped, so a program that exists but fails to start goes
    // unnoticed.
    if (!program.isEmpty())
        QProcess::startDetached(program, {});
}

bool LinuxDesktopActions::canSendFiles() const
{
    return !firstProgram(sendPrograms()).isEmpty();
}

void LinuxDesktopActions::sendFiles()
{
    const QString program = firstProgram(sendPrograms());
    if (!program.isEmpty())
        QProcess::startDetached(program, {});
}

void LinuxDesktopActions::sleepDisplays()
{
    // xset addresses the X server that DISPLAY names; with DISPLAY unset or empty, nothing is
    // started.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    QProcess::startDetached(QStringLiteral("xset"), {QStringLiteral("dpms"), QStringLiteral("force"), QStringLiteral("off")});
}
