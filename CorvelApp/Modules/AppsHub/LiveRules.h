#pragma once

#include "Platform/EventStore.h"

#include <CorvelCore/Calendar.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

// The mini apps' rules, free of any state: texts, links and the readers of
// other programs' small files.
namespace LiveRules {

// "1 visit", "2 visits", "0 visits": the count and the noun in its number.
QString counted(qint64 count, const QString& noun);

// The headline of a browser's open tabs: "1 tab", "3 tabs", and with more
// than one window "7 tabs in 2 windows".
QString tabsHeadline(qint64 tabs, qint64 windows);

// A badge text as a count: digits with an optional sign; none otherwise
// (a dot, "99+").
std::optional<qint64> badgeCount(const std::optional<QString>& badge);

// The video-meeting link of an event: its URL when that is one, else the
// first in its location, else in its notes (notes are not searched after a
// location with a link). A link counts only when a meeting service (Zoom,
// Google Meet, Teams for work and for home, Webex) is its own host or the
// host's parent domain; one that merely names a service in its path or query
// does not.
std::optional<QUrl> meetingLink(const StoreEvent& event);

// The time text of an event row at `now` ("Now, until 3:00 PM", "Tue 9:30 AM",
// "Today, all day").
QString when(const StoreEvent& event, corvel::SysTime now, const corvel::Calendar& calendar);

// A to-do's date text: "Today 3:00 PM" in today, else "Tue 4 Mar"; none
// without a due date.
std::optional<QString> due(const StoreReminder& reminder, corvel::SysTime now,
                           const corvel::Calendar& calendar);

// `date` relative to `now` in the abbreviated style: "now", "5 min. ago",
// "3 hr. ago", "2 days ago", "in 4 min.".
QString relative(corvel::SysTime date, corvel::SysTime now);

// The phone number of a WhatsApp contact id ("<digits>@s.whatsapp.net");
// none for groups, broadcasts and anything not all digits.
std::optional<QString> whatsAppPhone(const QString& jid);

// A browser window's title without the browser's name at its end
// (" - Chromium", " — Mozilla Firefox"); the title itself when it has none.
QString pageTitle(const QString& title, const QStringList& suffixes);

// One recently used file of the desktop's recently-used.xbel.
struct RecentFile {
    QString path;
    QString name;   // the file's name
    QString folder; // the name of the folder that holds it
    corvel::SysTime used;
    bool operator==(const RecentFile&) const = default;
};

// The files used in the 3 days before `now`, newest first, at most `limit`:
// only file: addresses of regular files that exist (`isFile`), never
// folders or desktop entries; last used is the newer of modified and
// visited. Unreadable XML gives what was read before the fault.
std::vector<RecentFile> recentFiles(const QByteArray& xbel, corvel::SysTime now, int limit,
                                    const std::function<bool(const QString& path)>& isFile);

} // namespace LiveRules
