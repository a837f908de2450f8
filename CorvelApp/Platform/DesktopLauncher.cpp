/*
 * Reads and parses a desktop entry in the current locale, expands its Exec line, and starts the
 * first word as the program with the remaining words as its arguments, working in the home folder.
 */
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
    corvel::DesktopEntry entry =
        corvel::DesktopEntries::parse(text, corvel::DesktopEntries::currentLocaleKeys());
    // The path is set before expandExec, which receives the whole entry along with its Exec
    // string.
    entry.path = entryPath.toStdString();
    const corvel::DesktopEntries::Command command = corvel::DesktopEntries::expandExec(entry.exec, entry);
    const std::vector<std::string>& words = command.arguments;
    // An expansion error or an empty command both end here without starting anything.
    if (!command.error.empty() || words.empty())
        return false;
    QStringList arguments;
    for (std::size_t i = 1; i < words.size(); ++i)
        arguments.append(QString::fromStdString(words[i]));
    return QProcess::startDetached(QString::fromStdString(words.front()), arguments, QDir::homePath());
}

} // namespace DesktopLauncher
