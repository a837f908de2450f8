#include "Platform/AppLauncher.h"

#include <QDesktopServices>
#include <QProcess>

bool LinuxAppLauncher::start(const QStringList& arguments, const QString& workingDirectory)
{
    if (arguments.isEmpty() || arguments.front().isEmpty())
        return false;
    QProcess process;
    process.setProgram(arguments.front());
    process.setArguments(arguments.mid(1));
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

bool LinuxAppLauncher::openUrl(const QUrl& url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}
