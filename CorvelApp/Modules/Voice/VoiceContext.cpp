/*
 * Builds the plain-English picture of the user's situation that goes with a request to the coding
 * agent, and reads the system's name from the text of os-release. text() appends one sentence per
 * fact in a fixed order (time, computer, front app, media, meetings, reminders, planner tasks,
 * unread mail, focus, last exchange), keeps each list to a few leading items and joins the
 * sentences with single spaces. Times are turned into local time and always worded with a US
 * English locale, so the sentences read the same whatever the user's locale is. The helpers above
 * text() supply that locale, the clock wording, the overdue test and the list cutting.
 */
#include "Modules/Voice/VoiceContext.h"

#include <QLocale>
#include <QStringList>
#include <QTimeZone>

namespace VoiceContext {

namespace {

QLocale englishLocale()
{
    // Fixed rather than the system locale, so day and month names and the AM/PM marker are always
    // English.
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

QString clockWords(const QDateTime& at)
{
    // "h:mm AP" drops the hour's leading zero and uses a 12-hour clock, so 15:05 local reads "3:05
    // PM".
    return englishLocale().toString(at.toLocalTime().time(), QStringLiteral("h:mm AP"));
}

// A timed due date has passed at its moment, a day's at the start of the next day.
bool overdue(const Dated& item, const QDateTime& now)
{
    // An item with no due date is never overdue.
    if (!item.due)
        return false;
    // Strictly before now: an item due at this exact moment is not yet overdue.
    if (item.hasTime)
        return *item.due < now;
    // A day-only due holds the start of its day, so it counts as overdue only once it lies before
    // today's local midnight: yesterday's is, today's equals midnight and is not.
    const QDateTime local = now.toLocalTime();
    return *item.due < QDateTime(local.date(), QTime(0, 0), local.timeZone());
}

template <typename T> std::vector<T> first(const std::vector<T>& items, std::size_t count)
{
    // Copies at most `count` items from the front; the min keeps the end iterator inside the
    // vector, and empty input gives an empty result.
    return {items.begin(), items.begin() + std::ptrdiff_t(std::min(count, items.size()))};
}

} // namespace

QString text(const Facts& facts, const QDateTime& now)
{
    QStringList sentences;
    // This sentence and the computer's are added unconditionally, so the text always has at least
    // two sentences.
    sentences << QStringLiteral("It is ") +
                     englishLocale().toString(now.toLocalTime(), QStringLiteral("dddd d MMMM yyyy, h:mm AP")) +
                     QLatin1Char('.');
    sentences << QStringLiteral("Their computer is ") + facts.computer + QLatin1Char('.');
    // A front app that is present but empty is treated as missing.
    if (facts.frontApp && !facts.frontApp->isEmpty())
        sentences << QStringLiteral("The app in front is ") + *facts.frontApp + QLatin1Char('.');
    // An empty title means nothing plays, so the artist and the playing state are then ignored.
    if (facts.media && !facts.media->title.isEmpty()) {
        QString line = QStringLiteral("Now playing: ") + facts.media->title;
        if (!facts.media->artist.isEmpty())
            line += QStringLiteral(" by ") + facts.media->artist;
        line += facts.media->playing ? QStringLiteral(" (playing).") : QStringLiteral(" (paused).");
        sentences << line;
    }
    // An absent list drops the sentence, while a present but empty list still says the calendar
    // has nothing else today.
    if (facts.meetings) {
        QStringList items;
        for (const Meeting& meeting : first(*facts.meetings, 6)) {
            QString item = clockWords(meeting.start) + QLatin1Char(' ') + meeting.title;
            // Marked as current for start <= now < end, so a meeting ending exactly now is not
            // marked.
            if (meeting.start <= now && meeting.end > now)
                item += QStringLiteral(" (now)");
            items << item;
        }
        sentences << (items.isEmpty() ? QStringLiteral("Their calendar has nothing else today.")
                                      : QStringLiteral("Their meetings left today: ") +
                                            items.join(QStringLiteral("; ")) + QLatin1Char('.'));
    }
    // The done-today count is only spoken when at least one reminder is listed.
    if (facts.reminders) {
        QStringList items;
        for (const Dated& reminder : first(*facts.reminders, 8))
            items << reminder.title + (overdue(reminder, now) ? QStringLiteral(" (overdue)") : QString());
        sentences << (items.isEmpty()
                          ? QStringLiteral("No tasks due today.")
                          : QStringLiteral("Their tasks due today: ") + items.join(QStringLiteral("; ")) +
                                QStringLiteral(". Done today: ") + QString::number(facts.doneToday) +
                                QLatin1Char('.'));
    }
    {
        QStringList items;
        // Unlike reminders, planner tasks have no sentence at all when the list is empty, and done
        // tasks are never marked overdue.
        for (const Dated& task : first(facts.planner, 8)) {
            QString item = task.title;
            if (!task.done && overdue(task, now))
                item += QStringLiteral(" (overdue)");
            // Only priorities above 2 are called high.
            if (task.priority > 2)
                item += QStringLiteral(" (high priority)");
            items << item;
        }
        if (!items.isEmpty())
            sentences << QStringLiteral("Their Corvel tasks for today: ") + items.join(QStringLiteral("; ")) +
                             QLatin1Char('.');
    }
    if (!facts.unread.empty()) {
        QStringList items;
        for (const auto& [sender, subject] : first(facts.unread, 5))
            items << sender + QStringLiteral(": ") + subject;
        sentences << QStringLiteral("Unread email: ") + items.join(QStringLiteral("; ")) + QLatin1Char('.');
    }
    // Zero or negative focus time leaves the sentence out.
    if (facts.focusMinutes > 0)
        sentences << QStringLiteral("They have focused %1 minutes today.").arg(facts.focusMinutes);
    if (facts.lastExchange)
        sentences << QStringLiteral("Just before, they said “") + facts.lastExchange->first +
                         QStringLiteral("” and you answered “") + facts.lastExchange->second +
                         QStringLiteral("”.");
    return sentences.join(QLatin1Char(' '));
}

QString osName(const QString& osRelease)
{
    QString name, version, pretty;
    for (const QString& raw : osRelease.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips comment lines, lines without '=' and lines starting with '=', whose key would be
        // empty.
        if (line.startsWith(QLatin1Char('#')) || equals <= 0)
            continue;
        QString value = line.mid(equals + 1).trimmed();
        // Strips one pair of matching quotes, single or double; a value like "abc' keeps both
        // marks.
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        // A key that appears twice keeps its last value.
        const QString key = line.left(equals);
        if (key == QStringLiteral("PRETTY_NAME"))
            pretty = value;
        else if (key == QStringLiteral("NAME"))
            name = value;
        else if (key == QStringLiteral("VERSION"))
            version = value;
    }
    // Precedence: pretty name, then name with its version when there is one, then the fixed
    // fallback.
    if (!pretty.isEmpty())
        return pretty;
    if (!name.isEmpty())
        return version.isEmpty() ? name : name + QLatin1Char(' ') + version;
    return QStringLiteral("Linux");
}

} // namespace VoiceContext
