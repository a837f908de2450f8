/*
 * Turns calendar events, to-dos, launcher badges, window titles, contact ids and the desktop's
 * recent-files XML into the short texts and lists the mini views show. Each function works only
 * from its arguments and keeps nothing between calls but its compiled patterns. Times arrive as
 * system time points and are shown in the calendar's time zone, in a fixed US English locale, so
 * the texts never follow the user's locale. The recent-files reader walks the XML once, building
 * an entry from each bookmark's attributes and its mime-type child before keeping or dropping it
 * at the bookmark's end.
 */
#include "Modules/AppsHub/LiveRules.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <algorithm>

using corvel::SysTime;

namespace LiveRules {

namespace {

// The conversion goes through milliseconds, so anything finer is dropped; the zone is the one the
// calendar names, so a moment at 14:00 UTC reads 16:00 in a zone two hours ahead.
QDateTime local(SysTime moment, const corvel::Calendar& calendar)
{
    const qint64 ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone(QByteArray::fromStdString(calendar.timeZoneID())));
}

// The day boundary follows the calendar's zone, not UTC: two moments share a day only when the
// calendar gives both the same start of day.
bool sameDay(SysTime a, SysTime b, const corvel::Calendar& calendar)
{
    return calendar.startOfDay(a) == calendar.startOfDay(b);
}

// Times today show only the clock ("3:00 PM"); other days add the weekday ("Tue 9:30 AM").
QString clock(const QDateTime& time, bool today)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(time, today ? QStringLiteral("h:mm AP") : QStringLiteral("ddd h:mm AP"));
}

// A host matches a listed service or any subdomain of it: for a listed "x.com", "a.x.com" matches
// but "ax.com" does not, because the dot is required.
bool meetingHost(const QString& host)
{
    static const QStringList services{QStringLiteral("zoom.us"), QStringLiteral("meet.google.com"),
                                      QStringLiteral("teams.microsoft.com"), QStringLiteral("teams.live.com"),
                                      QStringLiteral("webex.com")};
    const QString h = host.toLower();
    return std::any_of(services.begin(), services.end(), [&](const QString& service) {
        return h == service || h.endsWith(QLatin1Char('.') + service);
    });
}

// Only valid https addresses count; an http link to a listed host is not a meeting link.
bool isMeeting(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && meetingHost(url.host());
}

// The first meeting link in free text; a text with an address of a meeting
// service's look that is not a valid address gives an invalid one.
std::optional<QUrl> firstLink(const QString& text)
{
    // A candidate ends at whitespace, a quote or an angle bracket, so a link inside an HTML
    // attribute or <...> stops at its delimiter.
    static const QRegularExpression links(QStringLiteral(R"(https://[^\s"<>]+)"));
    for (auto it = links.globalMatch(text); it.hasNext();) {
        // Strict parsing makes a malformed candidate invalid, so isMeeting rejects it and the
        // search goes on to the next match.
        const QUrl url(it.next().captured(0), QUrl::StrictMode);
        if (isMeeting(url))
            return url;
    }
    return std::nullopt;
}

// "2026-03-09T09:00:00.123456Z": GTK writes microseconds, and items added
// one after another differ only there.
std::optional<SysTime> xbelTime(const QStringView text)
{
    // Only the UTC form ending in Z is accepted, with 1 to 9 fraction digits; an offset instead of
    // Z gives none.
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)(?:\.(\d{1,9}))?Z$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(match.captured(1), Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    // The ISO text carries no zone, so the same date and clock are stamped as UTC to honour the
    // trailing Z without a shift.
    time = QDateTime(time.date(), time.time(), QTimeZone::utc());
    // Padding to nine digits reads the fraction as nanoseconds: ".123456" becomes "123456000", and
    // no fraction gives zero.
    const QString fraction = QString(match.captured(2) + QStringLiteral("000000000")).left(9);
    return SysTime(std::chrono::seconds(time.toSecsSinceEpoch())) +
           std::chrono::duration_cast<SysTime::duration>(std::chrono::nanoseconds(fraction.toLongLong()));
}

} // namespace

QString counted(qint64 count, const QString& noun)
{
    // Only exactly one takes the singular: 0 gives "0 tabs", -1 gives "-1 tabs".
    return QString::number(count) + QLatin1Char(' ') + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

QString tabsHeadline(qint64 tabs, qint64 windows)
{
    const QString headline = counted(tabs, QStringLiteral("tab"));
    // One window or none leaves the window count out: 7 tabs in 1 window reads "7 tabs".
    return windows > 1 ? headline + QStringLiteral(" in ") + counted(windows, QStringLiteral("window")) : headline;
}

std::optional<qint64> badgeCount(const std::optional<QString>& badge)
{
    if (!badge)
        return std::nullopt;
    // The pattern rejects "99+", spaces and dots before converting; a digit string too long for 64
    // bits still fails the conversion and gives none.
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?[0-9]+$)"));
    if (!number.match(*badge).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = badge->toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<QUrl> meetingLink(const StoreEvent& event)
{
    // The event's own URL is parsed strictly; one that is not a meeting link falls through to the
    // location and then the notes.
    if (!event.url.isEmpty()) {
        const QUrl url(event.url, QUrl::StrictMode);
        if (isMeeting(url))
            return url;
    }
    for (const QString& text : {event.location, event.notes}) {
        if (const std::optional<QUrl> link = firstLink(text))
            return link;
    }
    return std::nullopt;
}

QString when(const StoreEvent& event, SysTime now, const corvel::Calendar& calendar)
{
    // Today is judged from the start, so an event that began yesterday and is still running shows
    // its end with a weekday.
    const bool today = sameDay(event.start, now, calendar);
    if (event.allDay)
        return today ? QStringLiteral("Today, all day") : QStringLiteral("All day");
    // Any event already started is shown as ongoing with its end time; ended events are not
    // filtered here.
    if (event.start <= now)
        return QStringLiteral("Now, until ") + clock(local(event.end, calendar), today);
    return clock(local(event.start, calendar), today);
}

std::optional<QString> due(const StoreReminder& reminder, SysTime now, const corvel::Calendar& calendar)
{
    if (!reminder.due)
        return std::nullopt;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime time = local(*reminder.due, calendar);
    if (sameDay(*reminder.due, now, calendar))
        return english.toString(time, QStringLiteral("'Today' h:mm AP"));
    return english.toString(time, QStringLiteral("ddd d MMM"));
}

QString relative(SysTime date, SysTime now)
{
    using namespace std::chrono;
    // Positive seconds mean the date is past: 150 s before now gives "2 min. ago", 5400 s ahead
    // gives "in 1 hr.".
    const qint64 seconds = duration_cast<std::chrono::seconds>(now - date).count();
    const qint64 span = seconds < 0 ? -seconds : seconds;
    if (span < 60)
        return QStringLiteral("now");
    QString amount;
    // Every unit truncates: 3599 s is "59 min.", 86399 s is "23 hr.", 20 days is "2 wk."; only
    // days use counted, so "1 day" but "2 days".
    if (span < 3600)
        amount = QString::number(span / 60) + QStringLiteral(" min.");
    else if (span < 86400)
        amount = QString::number(span / 3600) + QStringLiteral(" hr.");
    else if (span < 7 * 86400)
        amount = counted(span / 86400, QStringLiteral("day"));
    else
        amount = QString::number(span / (7 * 86400)) + QStringLiteral(" wk.");
    return seconds < 0 ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago");
}

std::optional<QString> whatsAppPhone(const QString& jid)
{
    static const QString suffix = QStringLiteral("@s.whatsapp.net");
    if (!jid.endsWith(suffix))
        return std::nullopt;
    const QString number = jid.chopped(suffix.size());
    // The part before the suffix must be 1 to 20 ASCII digits, so the suffix alone gives none.
    static const QRegularExpression digits(QStringLiteral(R"(^[0-9]{1,20}$)"));
    if (!digits.match(number).hasMatch())
        return std::nullopt;
    return number;
}

QString pageTitle(const QString& title, const QStringList& suffixes)
{
    // Suffixes are tried in list order, each after a hyphen, en dash or em dash, and the first
    // match is chopped once; a title that is only the ending is kept whole rather than emptied.
    for (const QString& suffix : suffixes) {
        for (const QString& dash :
             {QStringLiteral(" - "), QStringLiteral(" \u2014 "), QStringLiteral(" \u2013 ")}) {
            const QString ending = dash + suffix;
            if (title.endsWith(ending) && title.size() > ending.size())
                return title.chopped(ending.size());
        }
    }
    return title;
}

std::vector<RecentFile> recentFiles(const QByteArray& xbel, SysTime now, int limit,
                                    const std::function<bool(const QString& path)>& isFile)
{
    // 259200 seconds is the three days; older entries are dropped at close.
    const SysTime since = now - std::chrono::seconds(259200);
    std::vector<RecentFile> files;
    QXmlStreamReader reader(xbel);
    std::optional<RecentFile> current;
    bool folder = false;
    // Keeps the pending entry only if it is recent, not a folder or desktop entry and an existing
    // file, then clears it, so later calls are harmless.
    const auto close = [&] {
        if (current && !folder && current->used >= since && isFile(current->path))
            files.push_back(*current);
        current.reset();
    };
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("bookmark")) {
            // Closing here still judges a previous bookmark whose end element never came.
            close();
            folder = false;
            const QXmlStreamAttributes attributes = reader.attributes();
            const QUrl url(attributes.value(QLatin1String("href")).toString());
            const std::optional<SysTime> modified = xbelTime(attributes.value(QLatin1String("modified")));
            const std::optional<SysTime> visited = xbelTime(attributes.value(QLatin1String("visited")));
            // Skipping leaves current empty, so this bookmark's later mime-type and end elements
            // change nothing that is kept.
            if (!url.isLocalFile() || (!modified && !visited))
                continue;
            const QString path = url.toLocalFile();
            if (path.endsWith(QLatin1String(".desktop")))
                continue;
            const QFileInfo info(path);
            // Last used is the later of the two times; a missing one counts as the epoch, so the
            // present one is taken.
            current = RecentFile{path, info.fileName(), QFileInfo(info.path()).fileName(),
                                 std::max(modified.value_or(SysTime()), visited.value_or(SysTime()))};
        } else if (reader.isStartElement() && reader.name() == QLatin1String("mime-type")) {
            const QStringView type = reader.attributes().value(QLatin1String("type"));
            if (type == QLatin1String("inode/directory") || type == QLatin1String("application/x-desktop"))
                folder = true;
        } else if (reader.isEndElement() && reader.name() == QLatin1String("bookmark")) {
            close();
        }
    }
    // After the loop, a bookmark left open by XML that stopped early is still judged, and what was
    // read before the fault is kept.
    close();
    // Stable, so entries with equal times keep their order in the file.
    std::stable_sort(files.begin(), files.end(),
                     [](const RecentFile& a, const RecentFile& b) { return a.used > b.used; });
    if (int(files.size()) > limit)
        files.resize(std::size_t(std::max(limit, 0)));
    return files;
}

} // namespace LiveRules
