/*
 * Resolves an icon for each coding agent, either as an absolute file path or as "theme:<name>",
 * from desktop entries and the icon theme. Lookups are cached per kind and per entry path.
 * setURL() drops only that kind's cached result, while a change of application folders clears both
 * caches. Every change emits iconsChanged so QML asks again.
 */
#include "Modules/Agents/AgentIcons.h"

#include <CorvelCore/AgentEnvironment.h>
#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/DesktopEntry.h>

#include <QFileInfo>
#include <QIcon>
#include <QQmlEngine>

AgentIcons& AgentIcons::shared()
{
    static AgentIcons* icons = new AgentIcons; // lives as long as the process
    return *icons;
}

AgentIcons* AgentIcons::create(QQmlEngine*, QJSEngine*)
{
    // QML gets the process-wide instance with C++ ownership, so the engine never deletes it.
    AgentIcons* icons = &shared();
    QQmlEngine::setObjectOwnership(icons, QQmlEngine::CppOwnership);
    return icons;
}

void AgentIcons::setPrimaryKind(corvel::AgentKind kind)
{
    if (kind == m_primaryKind)
        return;
    m_primaryKind = kind;
    Q_EMIT primaryKindChanged();
}

void AgentIcons::setURL(corvel::AgentKind kind, const std::optional<QString>& entry)
{
    const auto it = m_urls.find(kind);
    // Does nothing when the entry is unchanged, whether equal to the stored one or still absent.
    if (entry ? (it != m_urls.end() && it->second == *entry) : it == m_urls.end())
        return;
    if (entry)
        m_urls[kind] = *entry;
    else
        m_urls.erase(kind);
    m_byKind.erase(kind);
    Q_EMIT iconsChanged();
}

std::optional<QString> AgentIcons::url(corvel::AgentKind kind) const
{
    const auto it = m_urls.find(kind);
    return it == m_urls.end() ? std::nullopt : std::optional(it->second);
}

QString AgentIcons::icon(corvel::AgentKind kind)
{
    if (const auto cached = m_byKind.find(kind); cached != m_byKind.end())
        return cached->second;
    const corvel::AgentSpec& row = corvel::spec(kind);
    QString found;
    // Kinds with neither bundle ids nor app names always resolve to an empty string. Results are
    // cached even when empty, so a failed search is not repeated.
    if (!row.bundleIDs.empty() || !row.appNames.empty()) {
        if (const std::optional<QString> entry = url(kind)) {
            found = icon(*entry);
        } else {
            // Without an explicit entry, icon bundle ids are tried in order, and the first one
            // with a non-empty icon wins.
            for (const std::string& id : row.iconBundleIDs) {
                if (!id.empty() && !(found = iconOfApplication(id)).isEmpty())
                    break;
            }
        }
    }
    m_byKind[kind] = found;
    return found;
}

QString AgentIcons::iconFor(int kind)
{
    // QML passes a plain int; values outside the known kinds give an empty string instead of an
    // invalid cast.
    if (kind < 0 || kind >= int(corvel::allAgentKinds.size()))
        return {};
    return icon(static_cast<corvel::AgentKind>(kind));
}

QString AgentIcons::icon(const QString& entryPath)
{
    if (const auto cached = m_byEntry.constFind(entryPath); cached != m_byEntry.constEnd())
        return *cached;
    QString found;
    std::string text;
    if (!corvel::AtomicFile::read(entryPath.toStdString(), text)) {
        const QString name = QString::fromStdString(corvel::DesktopEntries::parse(text).icon);
        // An absolute icon path is only returned if the file exists. A bare name is only returned
        // if the current theme has it.
        if (name.startsWith(QLatin1Char('/')))
            found = QFileInfo::exists(name) ? name : QString();
        else if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            found = QStringLiteral("theme:") + name;
    }
    m_byEntry.insert(entryPath, found);
    return found;
}

void AgentIcons::setApplicationFolders(std::vector<std::string> folders)
{
    m_folders = std::move(folders);
    m_byKind.clear();
    m_byEntry.clear();
    Q_EMIT iconsChanged();
}

QString AgentIcons::iconOfApplication(const std::string& id)
{
    // An application id names its desktop entry and, by convention, its theme icon.
    const std::vector<std::string> folders =
        m_folders ? *m_folders : corvel::SystemAgentEnvironment::currentLocations().applicationFolders;
    // The first folder containing "<id>.desktop" decides the result, even when that entry yields
    // no icon. The theme fallback below is used only when no folder has the entry.
    for (const std::string& folder : folders) {
        const QString entry = QString::fromStdString(folder + "/" + id + ".desktop");
        if (QFileInfo::exists(entry))
            return icon(entry);
    }
    const QString name = QString::fromStdString(id);
    return QIcon::hasThemeIcon(name) ? QStringLiteral("theme:") + name : QString();
}
