/*
 * Reads and launches desktop entries against an Environment of application folders, current
 * desktops, PATH and locales taken from this process. listed() keeps the scanned entries that are
 * shown here. find() locates one entry by id on disk. launchOf() turns an entry's Exec line into
 * arguments, with a terminal in front for terminal entries, and start() hands them to an
 * AppLauncher.
 */
#include "Modules/Apps/DesktopApps.h"

#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/CorvelPaths.h>

#include <cstdlib>

namespace DesktopApps {

Environment Environment::current()
{
    Environment environment;
    environment.folders =
        corvel::DesktopEntries::currentApplicationFolders(corvel::CorvelPaths::homeDirectory().string());
    environment.desktops = corvel::DesktopEntries::splitList(std::getenv("XDG_CURRENT_DESKTOP"));
    environment.path = corvel::DesktopEntries::splitList(std::getenv("PATH"));
    environment.locales = corvel::DesktopEntries::currentLocaleKeys();
    return environment;
}

std::vector<corvel::DesktopEntry> listed(const Environment& environment)
{
    std::vector<corvel::DesktopEntry> entries;
    for (corvel::DesktopEntry& entry :
         corvel::DesktopEntries::scan(environment.folders, environment.locales)) {
        if (corvel::DesktopEntries::shown(entry, environment.desktops, environment.path))
            entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<corvel::DesktopEntry> find(const QString& appID, const Environment& environment)
{
    std::string id = appID.toStdString();
    // Ids with a slash or a leading dot are refused, so the lookup names only files within the
    // folders.
    if (id.empty() || id.find('/') != std::string::npos || id.starts_with('.'))
        return std::nullopt;
    if (!appID.endsWith(QLatin1String(".desktop")))
        id += ".desktop";
    // An id names a file in a folder, or below a subfolder when it has dashes
    // ("kde-dolphin.desktop" may be kde/dolphin.desktop).
    std::vector<std::string> candidates{id};
    // Each dash gives a candidate of its own with only that dash made a slash: "a-b-c.desktop"
    // adds "a/b-c.desktop" and "a-b/c.desktop", never "a/b/c.desktop".
    for (std::size_t dash = id.find('-'); dash != std::string::npos; dash = id.find('-', dash + 1)) {
        std::string nested = id;
        nested[dash] = '/';
        candidates.push_back(nested);
    }
    // Folders are tried in their order, and within each folder the plain name before the nested
    // ones; the first file read wins.
    for (const std::string& folder : environment.folders) {
        for (const std::string& relative : candidates) {
            std::string text;
            const std::filesystem::path file = std::filesystem::path(folder) / relative;
            // The next candidate is tried whenever read() returns a truthy value; only otherwise
            // is the text, of at most 256 KiB, parsed.
            if (corvel::AtomicFile::read(file, text, 256 * 1024))
                continue;
            corvel::DesktopEntry entry = corvel::DesktopEntries::parse(text, environment.locales);
            // The id always ends in ".desktop", and the path is the file that was found, whatever
            // the parsed text holds.
            entry.id = id;
            entry.path = file.string();
            return entry;
        }
    }
    return std::nullopt;
}

QString currentTerminal()
{
    const QString named = qEnvironmentVariable("TERMINAL");
    // $TERMINAL when it is set and not empty, else x-terminal-emulator.
    return named.isEmpty() ? QStringLiteral("x-terminal-emulator") : named;
}

Launch launchOf(const corvel::DesktopEntry& entry, const std::string& exec, const QString& terminal)
{
    Launch launch;
    const corvel::DesktopEntries::Command command = corvel::DesktopEntries::expandExec(exec, entry);
    // An expansion error comes back in the Launch with no arguments.
    if (!command.error.empty()) {
        launch.error = QString::fromStdString(command.error);
        return launch;
    }
    // Terminal entries run as "<terminal> -e <command…>".
    if (entry.terminal)
        launch.arguments << terminal << QStringLiteral("-e");
    for (const std::string& argument : command.arguments)
        launch.arguments << QString::fromStdString(argument);
    launch.workingDirectory = QString::fromStdString(entry.workingDirectory);
    return launch;
}

bool start(AppLauncher& launcher, const corvel::DesktopEntry& entry, const std::string& exec)
{
    const Launch launch = launchOf(entry, exec, currentTerminal());
    // Nothing is started when launchOf() reported an error.
    return launch.error.isEmpty() && launcher.start(launch.arguments, launch.workingDirectory);
}

} // namespace DesktopApps
