/*
 * Builds short display text for the planner. `subtitle` states how many tasks are left and adds up
 * to two task titles, each shortened by the file-local `graphemes` helper. `duration` turns a
 * minute count into compact hour and minute text.
 */
#include "Modules/Planner/WelcomeBack.h"

#include <QTextBoundaryFinder>

namespace {

// The first `count` user-perceived characters of `text` and how many it has in all.
QString graphemes(const QString& text, int count, int* total)
{
    // Counts grapheme boundaries, not UTF-16 units, so an emoji or an accented letter made of
    // several code points counts as one character.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype cut = text.size();
    // Each boundary after the start closes one grapheme, so `seen` ends equal to the grapheme
    // count. `cut` is the position after the `count`-th one.
    while (finder.toNextBoundary() != -1) {
        ++seen;
        if (seen == count)
            cut = finder.position();
    }
    *total = seen;
    return seen > count ? text.left(cut) : text;
}

} // namespace

namespace WelcomeBack {

QString subtitle(int count, const QStringList& titles)
{
    QString text = count == 1 ? QStringLiteral("1 task left today")
                              : QString::number(count) + QStringLiteral(" tasks left today");
    QStringList shown;
    for (const QString& title : titles) {
        const QString trimmed = title.trimmed();
        if (trimmed.isEmpty())
            continue;
        int total = 0;
        const QString first = graphemes(trimmed, 25, &total);
        // A title of 26 graphemes is kept whole. A title of 27 becomes its first 25 plus "…", so
        // shortening always saves at least one character.
        shown.append(total > 26 ? first + QChar(0x2026) : trimmed);
        if (shown.size() == 2)
            break;
    }
    if (shown.isEmpty())
        return text;
    // The titles go on a second line only when at least one non-blank title exists.
    return text + QLatin1Char('\n') + shown.join(QStringLiteral(", "));
}

} // namespace WelcomeBack

namespace PlanFormat {

QString duration(int minutes)
{
    if (minutes < 60)
        return QString::number(minutes) + QLatin1Char('m');
    // For 90: 1 hour, rest 30, giving "1h 30m". For 120 the rest is 0, so the result is "2h".
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    if (rest == 0)
        return QString::number(hours) + QLatin1Char('h');
    return QString::number(hours) + QStringLiteral("h ") + QString::number(rest) + QLatin1Char('m');
}

} // namespace PlanFormat
