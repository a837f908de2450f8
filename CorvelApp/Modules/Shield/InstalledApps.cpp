/*
 * Builds the list of apps offered for blocking from the desktop entries, and filters that list for
 * a search.
 */
#include "Modules/Shield/InstalledApps.h"

#include <QCollator>

#include <algorithm>

namespace InstalledApps {

namespace {

// Lower case without accents: "Éclair" and "eclair" meet.
QString folded(const QString& text)
{
    // Decomposition splits "É" into "E" and a combining accent; dropping non-spacing marks leaves
    // "E", and case folding makes it "e".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out.push_back(c);
    }
    return out.toCaseFolded();
}

} // namespace

QList<InstalledApp> scan(const DesktopApps::Environment& environment)
{
    QList<InstalledApp> apps;
    for (const corvel::DesktopEntry& entry : corvel::DesktopEntries::scan(environment.folders, environment.locales)) {
        // Entries that ask not to be shown, or that DesktopEntries::installed rejects for the
        // given PATH, are left out.
        if (entry.noDisplay || !corvel::DesktopEntries::installed(entry, environment.path))
            continue;
        InstalledApp app;
        app.bundle = QString::fromStdString(entry.appID());
        // The localized name wins, then the plain name, then the id, so no app has an empty name.
        app.name = QString::fromStdString(entry.localizedName.empty() ? entry.name : entry.localizedName);
        if (app.name.isEmpty())
            app.name = app.bundle;
        app.path = QString::fromStdString(entry.path);
        app.icon = QString::fromStdString(entry.icon);
        apps.push_back(std::move(app));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A stable sort keeps apps whose names compare equal in scan order.
    std::stable_sort(apps.begin(), apps.end(),
                     [&collator](const InstalledApp& a, const InstalledApp& b) { return collator.compare(a.name, b.name) < 0; });
    return apps;
}

QList<InstalledApp> matching(const QList<InstalledApp>& apps, const QString& query)
{
    qsizetype first = 0;
    qsizetype last = query.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // Only spaces and tabs are trimmed from the ends; other blanks, such as newlines, stay in the
    // query.
    while (first < last && blank(query.at(first)))
        ++first;
    while (last > first && blank(query.at(last - 1)))
        --last;
    if (first == last)
        return apps;
    const QString wanted = folded(query.mid(first, last - first));
    // The id test keeps accents and only ignores letter case.
    const QString wantedID = query.mid(first, last - first).toCaseFolded();
    QList<InstalledApp> out;
    for (const InstalledApp& app : apps) {
        if (folded(app.name).contains(wanted) || app.bundle.toCaseFolded().contains(wantedID))
            out.push_back(app);
    }
    return out;
}

} // namespace InstalledApps
