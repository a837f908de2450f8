/*
 * Builds the palette's application list from desktop entries through m_load, then installs it with
 * setEntries and signals the change. Icon lookups are cached per desktop file path, so each path
 * is looked up once.
 */
#include "Modules/Command/AppIndex.h"

#include "Modules/Apps/AppIcons.h"

#include <QSet>

QList<AppIndex::Entry> AppIndex::index(std::vector<corvel::DesktopEntry> listed)
{
    QList<Entry> entries;
    QSet<QString> seen;
    for (corvel::DesktopEntry& desktop : listed) {
        const QString name = QString::fromStdString(desktop.localizedName);
        // Names are compared case-folded, so "Files" followed by "files" keeps only the first.
        // Entries without a name are dropped.
        if (name.isEmpty() || seen.contains(name.toCaseFolded()))
            continue;
        seen.insert(name.toCaseFolded());
        Entry entry;
        entry.name = name;
        entry.path = QString::fromStdString(desktop.path);
        entry.match = corvel::Fuzzy::prepareCandidate(desktop.localizedName);
        // The entry is moved into shared ownership only after its name, path and match have been
        // read from it.
        entry.entry = std::make_shared<const corvel::DesktopEntry>(std::move(desktop));
        entries.push_back(std::move(entry));
    }
    return entries;
}

void AppIndex::load(const DesktopApps::Environment& environment)
{
    m_load.request([environment] { return index(DesktopApps::listed(environment)); },
                   [this](QList<Entry> entries) { setEntries(std::move(entries)); });
}

void AppIndex::setEntries(QList<Entry> entries)
{
    m_entries = std::move(entries);
    Q_EMIT entriesChanged();
}

QString AppIndex::icon(const Entry& entry)
{
    // An empty result is cached too, so an entry without an icon is not looked up again.
    if (const auto it = m_icons.constFind(entry.path); it != m_icons.constEnd())
        return *it;
    const QString found =
        entry.entry ? AppIcons::source(QString::fromStdString(entry.entry->icon)) : QString();
    m_icons.insert(entry.path, found);
    return found;
}
