/*
 * Decides which lists apply at a moment and whether an app or a browser address falls under them,
 * keeping no state of its own. activeRules picks lists by the deep-focus id and scheduleOpen.
 * appVerdict and siteVerdict then walk those lists in order and name the first one that blocks.
 * siteVerdict passes both the address and every site entry through normalizeSite, so they are
 * compared as bare lower-case hosts. describe puts a schedule into words.
 */
#include "Modules/Shield/ShieldMatch.h"

#include <algorithm>
#include <array>
#include <set>

namespace ShieldMatch {

const QSet<QString>& alwaysAllowed()
{
    // File managers and settings apps of the common desktops; panels, docks
    // and the login screen are no regular windows and never come up here.
    static const QSet<QString> ids{
        QStringLiteral("org.gnome.Nautilus"),     QStringLiteral("nautilus"),
        QStringLiteral("org.kde.dolphin"),        QStringLiteral("thunar"),
        QStringLiteral("Thunar"),                 QStringLiteral("org.xfce.Thunar"),
        QStringLiteral("pcmanfm"),                QStringLiteral("pcmanfm-qt"),
        QStringLiteral("nemo"),                   QStringLiteral("caja"),
        QStringLiteral("io.elementary.files"),    QStringLiteral("org.gnome.Settings"),
        QStringLiteral("gnome-control-center"),   QStringLiteral("systemsettings"),
        QStringLiteral("org.kde.systemsettings"), QStringLiteral("xfce-settings-manager"),
        QStringLiteral("xfce4-settings-manager"), QStringLiteral("org.xfce.xfce4-settings-manager"),
        QStringLiteral("cinnamon-settings"),      QStringLiteral("mate-control-center"),
        QStringLiteral("lxqt-config"),            QStringLiteral("io.elementary.settings"),
    };
    return ids;
}

bool scheduleOpen(const ShieldRule& rule, corvel::SysTime at, const corvel::Calendar& calendar)
{
    // A schedule whose start equals its end never opens; it is not read as a whole day.
    if (!rule.enabled || !rule.schedule || rule.schedule->start == rule.schedule->end)
        return false;
    const ShieldSchedule& s = *rule.schedule;
    const corvel::DateComponents c = calendar.components(at);
    const int today = calendar.weekday(at);
    const int minute = c.hour * 60 + c.minute;
    const auto has = [&s](int day) { return std::find(s.weekdays.begin(), s.weekdays.end(), day) != s.weekdays.end(); };
    // Same-day windows are half-open, so 09:00 to 17:00 (540 to 1020) is closed at minute 1020.
    if (s.start < s.end)
        return has(today) && s.start <= minute && minute < s.end;
    // Weekdays run 1 to 7, so the day before 1 wraps to 7. An overnight window such as 22:00 to
    // 07:00 (1320 to 420) is open at minute 1380 on a listed day. It is also open at minute 360 on
    // the next day when only the earlier day is listed.
    const int yesterday = today == 1 ? 7 : today - 1;
    return (has(today) && minute >= s.start) || (has(yesterday) && minute < s.end);
}

std::vector<ShieldRule> activeRules(const ShieldBook& book, bool deepActive, corvel::SysTime at,
                                    const corvel::Calendar& calendar)
{
    std::vector<ShieldRule> out;
    std::set<QUuid> taken;
    // Block-now turns on only the deep-focus list, as a deep session does; other lists still need
    // an open schedule.
    const bool deepOn = deepActive || book.prefs.blockNow;
    for (const ShieldRule& rule : book.rules) {
        const bool deep = deepOn && book.prefs.deepRuleID == rule.id;
        // The taken set keeps a list whose id appears twice in the book from being returned twice;
        // the first copy wins.
        if ((deep || scheduleOpen(rule, at, calendar)) && taken.insert(rule.id).second)
            out.push_back(rule);
    }
    return out;
}

Verdict appVerdict(const std::optional<QString>& bundle, const std::optional<QString>& own,
                   const std::vector<ShieldRule>& rules)
{
    // A missing or empty id, this app itself and the always-allowed ids are matched exactly and
    // allowed before any list is read. List entries are compared case-insensitively.
    if (!bundle || bundle->isEmpty())
        return Verdict::allow();
    if (own && *own == *bundle)
        return Verdict::allow();
    if (alwaysAllowed().contains(*bundle))
        return Verdict::allow();
    const QString id = bundle->toLower();
    for (const ShieldRule& rule : rules) {
        const bool listed =
            std::any_of(rule.apps.begin(), rule.apps.end(), [&id](const QString& app) { return app.toLower() == id; });
        // An allow-only list blocks every app it does not name. An allow-only list with no apps
        // blocks nothing, so an empty list never shuts out everything.
        const bool blocks = rule.mode == ShieldMode::block ? listed : !listed && !rule.apps.isEmpty();
        if (blocks)
            return Verdict::block(rule);
    }
    return Verdict::allow();
}

Verdict siteVerdict(const std::optional<QString>& address, const std::vector<ShieldRule>& rules)
{
    if (!address)
        return Verdict::allow();
    const std::optional<QString> host = normalizeSite(*address);
    if (!host)
        return Verdict::allow();
    for (const ShieldRule& rule : rules) {
        bool any = false;
        bool matches = false;
        for (const QString& entry : rule.sites) {
            const std::optional<QString> site = normalizeSite(entry);
            if (!site)
                continue;
            any = true;
            // The match is on a dot boundary: the entry "example.com" blocks "mail.example.com"
            // but not "badexample.com".
            if (*host == *site || host->endsWith(QLatin1Char('.') + *site))
                matches = true;
        }
        // Entries that do not normalise are skipped, so an allow-only list whose entries are all
        // unusable blocks nothing.
        const bool blocks = rule.mode == ShieldMode::block ? matches : any && !matches;
        if (blocks)
            return Verdict::block(rule);
    }
    return Verdict::allow();
}

std::optional<QString> normalizeSite(const QString& input)
{
    QString text = input.trimmed().toLower();
    if (text.isEmpty() || std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); }))
        return std::nullopt;
    if (const qsizetype scheme = text.indexOf(QLatin1String("://")); scheme >= 0)
        text = text.mid(scheme + 3);
    for (const QChar end : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        if (const qsizetype at = text.indexOf(end); at >= 0)
            text.truncate(at);
    }
    if (const qsizetype at = text.lastIndexOf(QLatin1Char('@')); at >= 0)
        text = text.mid(at + 1);
    if (const qsizetype colon = text.indexOf(QLatin1Char(':')); colon >= 0)
        text.truncate(colon);
    if (text.startsWith(QLatin1String("www.")))
        text = text.mid(4);
    // "about:blank" ends as "about" after the port step and is refused here for having no dot.
    if (!text.contains(QLatin1Char('.')) || text.startsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('.')))
        return std::nullopt;
    return text;
}

bool hasSiteRules(const std::vector<ShieldRule>& rules)
{
    return std::any_of(rules.begin(), rules.end(), [](const ShieldRule& rule) { return !rule.sites.isEmpty(); });
}

QString describe(const ShieldSchedule& schedule)
{
    static constexpr std::array<const char*, 7> names{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const std::set<int> days(schedule.weekdays.begin(), schedule.weekdays.end());
    QString part;
    // The days are compared as a set, so their order and any duplicates do not matter; 1 is Sunday
    // and 7 is Saturday.
    if (days == std::set<int>{1, 2, 3, 4, 5, 6, 7})
        part = QStringLiteral("Every day");
    else if (days == std::set<int>{2, 3, 4, 5, 6})
        part = QStringLiteral("Weekdays");
    else if (days == std::set<int>{1, 7})
        part = QStringLiteral("Weekends");
    else if (days.empty())
        part = QStringLiteral("No days");
    else {
        QStringList listed;
        // Days outside 1 to 7 are left out of the listed names.
        for (const int day : days)
            if (day >= 1 && day <= 7)
                listed.push_back(QLatin1String(names[std::size_t(day - 1)]));
        part = listed.join(QStringLiteral(", "));
    }
    // Turns minutes into zero-padded hours and minutes, so 545 becomes "09:05".
    const auto clock = [](int minute) {
        return QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
    };
    return part + QLatin1Char(' ') + clock(schedule.start) + QStringLiteral(" to ") + clock(schedule.end);
}

} // namespace ShieldMatch
