#include "Platform/DesktopLauncher.h"

#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/DesktopEntry.h>

#include <QDir>
#include <QProcess>
#include <QStringList>

namespace DesktopLauncher {

bool launch(const QString& entryPath)
{
    std::string text;
    if (entryPath.isEmpty() || corvel::AtomicFile::read(entryPath.toStdString(), text))
        return false;
    const std::vector<std::string> words =
        corvel::DesktopEntry::command(corvel::DesktopEntry::parse(text).exec);
    if (words.empty())
        return false;
    QStringList arguments;
    for (std::size_t i = 1; i < words.size(); ++i)
        arguments.append(QString::fromStdString(words[i]));
    return QProcess::startDetached(QString::fromStdString(words.front()), arguments, QDir::homePath());
}

} // namespace DesktopLauncher
