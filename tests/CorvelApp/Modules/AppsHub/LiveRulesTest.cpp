/*
 * Checks with gtest the pure rules behind the app-hub mini apps. It covers which kind a desktop
 * entry ID picks, how counts, tab headlines, badges, event times and relative times read, which
 * links count as meeting links, how phone numbers, page titles and recent files are drawn out, and
 * which settings pane each shortcut row opens. Every test calls static functions with fixed
 * inputs, most through row tables traced with SCOPED_TRACE, so a failing row names itself. Times
 * are built as New York wall-clock times, so the expected strings are stated in that zone's clock.
 */
#include "Modules/AppsHub/LiveRules.h"
#include "Modules/AppsHub/MiniKind.h"
#include "Modules/AppsHub/SettingsShortcuts.h"

#include <gtest/gtest.h>

using corvel::SysTime;
using namespace std::chrono_literals;

namespace {

// Every time-based test builds its calendar here; the result of make is dereferenced without a
// check, so the zone and locale must be known where the tests run.
corvel::Calendar newYork()
{
    return *corvel::Calendar::make("America/New_York", "en_US");
}

// Wall-clock time in New York.
SysTime at(int year, int month, int day, int hour, int minute = 0)
{
    corvel::DateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    // Each call builds its own calendar and resolves the components in New York's zone, so at(…,
    // 10, 0) is 10:00 local there, whatever offset applies that day.
    return *newYork().date(c);
}

// A minimal event with a fixed id and title; across the EventTimes rows only the times and the
// all-day flag vary.
StoreEvent event(SysTime start, SysTime end, bool allDay = false)
{
    StoreEvent e;
    e.id = QStringLiteral("e");
    e.title = QStringLiteral("Standup");
    e.start = start;
    e.end = end;
    e.allDay = allDay;
    return e;
}

} // namespace

// Pins the table from desktop entry IDs to mini-app kinds, where several IDs share one kind (five
// browser IDs, three mail IDs), and shows that matching is exact: a changed letter case falls back
// to General.
TEST(MiniKinds, OneTableByDesktopEntryID)
{
    const struct {
        const char* id;
        MiniKind::Kind kind;
    } rows[] = {
        {"org.gnome.Calendar", MiniKind::Calendar},
        {"org.gnome.Todo", MiniKind::Reminders},
        {"org.gnome.Geary", MiniKind::Mail},
        {"thunderbird", MiniKind::Mail},
        {"org.gnome.Evolution", MiniKind::Mail},
        {"org.gnome.Gnote", MiniKind::Notes},
        {"chromium", MiniKind::Browser},
        {"google-chrome", MiniKind::Browser},
        {"brave-browser", MiniKind::Browser},
        {"microsoft-edge", MiniKind::Browser},
        {"firefox-esr", MiniKind::Browser},
        {"org.gnome.Nautilus", MiniKind::Finder},
        {"com.slack.Slack", MiniKind::Slack},
        {"org.gnome.Settings", MiniKind::Settings},
        {"claude-desktop", MiniKind::Claude},
        {"spotify", MiniKind::Music},
        // Compared with its letter case: a near miss is an ordinary app.
        {"Chromium", MiniKind::General},
        {"org.gnome.gnote", MiniKind::General},
        {"xterm", MiniKind::General},
    };
    for (const auto& row : rows) {
        // Labels each failure with its ID, since one loop covers all rows.
        SCOPED_TRACE(row.id);
        EXPECT_EQ(MiniKinds::of(QString::fromUtf8(row.id)).kind, row.kind);
    }
    // No ID at all is treated like an unknown one.
    EXPECT_EQ(MiniKinds::of(std::nullopt).kind, MiniKind::General);
    // Besides the kind, the result carries whether a windows view is offered and which LocalStore
    // browser reads the history.
    EXPECT_TRUE(MiniKinds::of(QStringLiteral("chromium")).windows);
    EXPECT_FALSE(MiniKinds::of(QStringLiteral("firefox-esr")).windows) << "Firefox shows its history only";
    // The browser field picks the LocalStore::Browser value, so brave-browser gets brave and not
    // chromium, although both IDs share the Browser kind.
    EXPECT_EQ(MiniKinds::of(QStringLiteral("brave-browser")).browser, corvel::LocalStore::Browser::brave);
}

// counted adds an s to the noun for every count but 1, including 0.
TEST(LiveRules, CountsReadWithTheirPlural)
{
    EXPECT_EQ(LiveRules::counted(0, QStringLiteral("visit")), QStringLiteral("0 visits"));
    EXPECT_EQ(LiveRules::counted(1, QStringLiteral("visit")), QStringLiteral("1 visit"));
    EXPECT_EQ(LiveRules::counted(2, QStringLiteral("window")), QStringLiteral("2 windows"));
}

// The window count appears only when it is above one; with one window or none the headline is just
// the counted tabs.
TEST(LiveRules, TabsHeadlineNamesWindowsOnlyWhenMoreThanOne)
{
    const struct {
        qint64 tabs;
        qint64 windows;
        const char* headline;
    } rows[] = {
        {1, 1, "1 tab"},
        {3, 1, "3 tabs"},
        {2, 2, "2 tabs in 2 windows"},
        {7, 2, "7 tabs in 2 windows"},
        {0, 0, "0 tabs"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.headline);
        EXPECT_EQ(LiveRules::tabsHeadline(row.tabs, row.windows), QString::fromUtf8(row.headline));
    }
}

// badgeCount accepts an optional sign followed by digits only: '+12' gives 12 and '-1' gives -1,
// while a bullet, '99+', an empty or absent badge and a leading space all give no count.
TEST(LiveRules, BadgeCounts)
{
    const struct {
        std::optional<QString> badge;
        std::optional<qint64> count;
    } rows[] = {
        {QStringLiteral("3"), 3},    {QStringLiteral("+12"), 12},
        {QStringLiteral("-1"), -1},  {QStringLiteral("\u2022"), {}},
        {QStringLiteral("99+"), {}}, {QStringLiteral(""), {}},
        {std::nullopt, {}},          {QStringLiteral(" 4"), {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.badge.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(LiveRules::badgeCount(row.badge), row.count);
    }
}

// meetingLink looks in url, location and notes and accepts only an https link whose host is a
// meeting service's own host or a subdomain of one. The link is picked out of surrounding text or
// angle brackets, and the third row shows location is taken before notes when both hold one.
TEST(LiveRules, MeetingLinksOnlyOnTheServicesOwnHosts)
{
    const struct {
        const char* name;
        const char* url;
        const char* location;
        const char* notes;
        const char* link; // "" for none
    } rows[] = {
        {"zoom in the notes", "", "", "Join: https://acme.zoom.us/j/123?pwd=x now",
         "https://acme.zoom.us/j/123?pwd=x"},
        {"meet as the url", "https://meet.google.com/abc-defg-hij", "", "",
         "https://meet.google.com/abc-defg-hij"},
        {"an ordinary url, meeting in the location", "https://example.com/agenda",
         "https://teams.microsoft.com/l/meetup-join/1", "https://zoom.us/j/9",
         "https://teams.microsoft.com/l/meetup-join/1"},
        {"teams for home", "", "https://teams.live.com/meet/42", "", "https://teams.live.com/meet/42"},
        {"webex", "", "", "<https://acme.webex.com/meet/ada>", "https://acme.webex.com/meet/ada"},
        // Regressions: a service named in the path or the query is no meeting link.
        {"service in the path", "", "", "https://evil.example.com/zoom.us/j/1", ""},
        {"service in the query", "https://tracker.example/?next=meet.google.com/x", "", "", ""},
        {"look-alike host", "", "https://zoom.us.evil.example/j/1", "", ""},
        {"plain http", "", "", "http://zoom.us/j/1", ""},
        {"nothing", "", "Room 4", "Bring snacks", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StoreEvent e;
        e.url = QString::fromUtf8(row.url);
        e.location = QString::fromUtf8(row.location);
        e.notes = QString::fromUtf8(row.notes);
        const std::optional<QUrl> link = LiveRules::meetingLink(e);
        // An absent link compares as an empty string, which matches the rows that expect none.
        EXPECT_EQ(link ? link->toString() : QString(), QString::fromUtf8(row.link));
    }
}

// Against a fixed now of Tuesday 10:00, a running event reads Now and its end, with the weekday
// only when the end falls on another day (40 min ago to 20 min ahead gives 10:20 AM). A later
// start today reads its time alone, and another day adds the weekday. An all-day event says Today
// only on today.
TEST(LiveRules, EventTimes)
{
    const SysTime now = at(2026, 3, 10, 10, 0); // a Tuesday
    const struct {
        const char* name;
        StoreEvent e;
        const char* text;
    } rows[] = {
        {"started 40 minutes ago", event(now - 40min, now + 20min), "Now, until 10:20 AM"},
        {"later today", event(at(2026, 3, 10, 15, 5), at(2026, 3, 10, 16)), "3:05 PM"},
        {"tomorrow", event(at(2026, 3, 11, 9, 30), at(2026, 3, 11, 10)), "Wed 9:30 AM"},
        {"all day today", event(at(2026, 3, 10, 0), at(2026, 3, 11, 0), true), "Today, all day"},
        {"all day tomorrow", event(at(2026, 3, 11, 0), at(2026, 3, 12, 0), true), "All day"},
        {"began yesterday, ends tomorrow", event(at(2026, 3, 9, 22), at(2026, 3, 11, 8)),
         "Now, until Wed 8:00 AM"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LiveRules::when(row.e, now, newYork()), QString::fromUtf8(row.text));
    }
}

TEST(LiveRules, RelativeDatesAndPhoneNumbers)
{
    const SysTime now = at(2026, 3, 10, 10, 0);
    // relative counts whole units: 20 s reads now, 50 h reads 2 days, and a time ahead reads with
    // in instead of ago.
    EXPECT_EQ(LiveRules::relative(now - 20s, now), QStringLiteral("now"));
    EXPECT_EQ(LiveRules::relative(now - 5min, now), QStringLiteral("5 min. ago"));
    EXPECT_EQ(LiveRules::relative(now - 3h, now), QStringLiteral("3 hr. ago"));
    EXPECT_EQ(LiveRules::relative(now - 24h, now), QStringLiteral("1 day ago"));
    EXPECT_EQ(LiveRules::relative(now - 50h, now), QStringLiteral("2 days ago"));
    EXPECT_EQ(LiveRules::relative(now + 4min, now), QStringLiteral("in 4 min."));

    // whatsAppPhone keeps the part before the s.whatsapp.net suffix only when it is all digits; a
    // g.us group address gives nothing.
    EXPECT_EQ(LiveRules::whatsAppPhone(QStringLiteral("4915112345678@s.whatsapp.net")),
              QStringLiteral("4915112345678"));
    // Only digits go into the address.
    EXPECT_EQ(LiveRules::whatsAppPhone(QStringLiteral("49&text=hi@s.whatsapp.net")), std::nullopt);
    // An empty number before the suffix gives nothing.
    EXPECT_EQ(LiveRules::whatsAppPhone(QStringLiteral("@s.whatsapp.net")), std::nullopt);
    EXPECT_EQ(LiveRules::whatsAppPhone(QStringLiteral("1203630@g.us")), std::nullopt);
}

// pageTitle strips one trailing separator and browser name, a hyphen or an em dash, when the name
// is among those given. Earlier separators stay, and a title that is the name alone is kept whole.
TEST(LiveRules, PageTitlesLoseTheBrowsersName)
{
    const QStringList chromium{QStringLiteral("Chromium")};
    EXPECT_EQ(LiveRules::pageTitle(QStringLiteral("Inbox - Chromium"), chromium), QStringLiteral("Inbox"));
    EXPECT_EQ(LiveRules::pageTitle(QStringLiteral("A - B - Chromium"), chromium), QStringLiteral("A - B"));
    EXPECT_EQ(LiveRules::pageTitle(QStringLiteral("Chromium"), chromium), QStringLiteral("Chromium"));
    EXPECT_EQ(LiveRules::pageTitle(QStringLiteral("News \u2014 Mozilla Firefox"),
                                   {QStringLiteral("Mozilla Firefox")}),
              QStringLiteral("News"));
}

TEST(LiveRules, RecentFilesFromTheDesktopsList)
{
    const SysTime now = at(2026, 3, 10, 10, 0);
    // Of the seven bookmarks only two are expected back: the folder, the https link, the
    // application entry, the file the exists check denies and old.txt, the oldest, all drop out.
    const QByteArray xbel = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///home/ada/Downloads/report%20final.pdf" added="2026-03-01T10:00:00Z"
            modified="2026-03-08T15:00:00Z" visited="2026-03-09T09:00:00.5Z">
    <info><metadata owner="http://freedesktop.org"><mime:mime-type type="application/pdf"/></metadata></info>
  </bookmark>
  <bookmark href="file:///home/ada/old.txt" added="2026-03-01T10:00:00Z" modified="2026-03-05T10:00:00Z" visited="2026-03-06T10:00:00Z"/>
  <bookmark href="file:///home/ada/Projects" added="2026-03-09T10:00:00Z" modified="2026-03-09T10:00:00Z" visited="2026-03-09T10:00:00Z">
    <info><metadata owner="http://freedesktop.org"><mime:mime-type type="inode/directory"/></metadata></info>
  </bookmark>
  <bookmark href="file:///usr/share/applications/x.desktop" added="2026-03-09T10:00:00Z" modified="2026-03-09T10:00:00Z" visited="2026-03-09T10:00:00Z"/>
  <bookmark href="https://example.com/page" added="2026-03-09T10:00:00Z" modified="2026-03-09T10:00:00Z" visited="2026-03-09T10:00:00Z"/>
  <bookmark href="file:///home/ada/gone.txt" added="2026-03-09T10:00:00Z" modified="2026-03-09T11:00:00Z" visited="2026-03-09T11:00:00Z"/>
  <bookmark href="file:///home/ada/notes.md" added="2026-03-09T10:00:00Z" modified="2026-03-10T08:00:00Z" visited="2026-03-07T08:00:00Z"/>
</xbel>)";
    // The exists check answers no only for paths ending in gone.txt, so the test decides which
    // files are present.
    const auto exists = [](const QString& path) { return !path.endsWith(QLatin1String("gone.txt")); };
    const std::vector<LiveRules::RecentFile> files = LiveRules::recentFiles(xbel, now, 6, exists);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, QStringLiteral("/home/ada/notes.md")) << "the newer of modified and visited";
    // folder is only the parent directory's own name, not its path.
    EXPECT_EQ(files[0].folder, QStringLiteral("ada"));
    // The name is percent-decoded from the href, so %20 becomes a space.
    EXPECT_EQ(files[1].name, QStringLiteral("report final.pdf"));
    EXPECT_EQ(files[1].folder, QStringLiteral("Downloads"));
    // The limit caps the list: 1 gives one file.
    EXPECT_EQ(LiveRules::recentFiles(xbel, now, 1, exists).size(), 1u);
    // Truncated XML gives an empty list rather than partial entries.
    EXPECT_TRUE(LiveRules::recentFiles("<xbel><bookmark href=", now, 6, exists).empty());
}

TEST(SettingsShortcuts, EachRowOpensItsOwnPaneOnTheDesktop)
{
    using SettingsShortcuts::Desktop;
    // desktopOf finds GNOME or KDE within a colon-separated desktop name; anything else, the empty
    // string included, is other, for which no row has a command.
    EXPECT_EQ(SettingsShortcuts::desktopOf(QStringLiteral("ubuntu:GNOME")), Desktop::gnome);
    EXPECT_EQ(SettingsShortcuts::desktopOf(QStringLiteral("KDE")), Desktop::kde);
    EXPECT_EQ(SettingsShortcuts::desktopOf(QStringLiteral("XFCE")), Desktop::other);
    EXPECT_EQ(SettingsShortcuts::desktopOf(QString()), Desktop::other);
    // Eight rows, 0 to 7; index 8 is out of range and gives no command.
    ASSERT_EQ(SettingsShortcuts::count(), 8);
    EXPECT_EQ(SettingsShortcuts::title(0), QStringLiteral("Wi-Fi"));
    EXPECT_EQ(SettingsShortcuts::title(7), QStringLiteral("Login Items"));
    // A command is the settings program followed by the pane argument.
    EXPECT_EQ(SettingsShortcuts::command(0, Desktop::gnome),
              (QStringList{QStringLiteral("gnome-control-center"), QStringLiteral("wifi")}));
    EXPECT_EQ(SettingsShortcuts::command(1, Desktop::kde),
              (QStringList{QStringLiteral("systemsettings"), QStringLiteral("kcm_bluetooth")}));
    EXPECT_EQ(SettingsShortcuts::command(6, Desktop::kde), std::nullopt) << "Plasma has no privacy pane";
    EXPECT_EQ(SettingsShortcuts::command(0, Desktop::other), std::nullopt);
    EXPECT_EQ(SettingsShortcuts::command(8, Desktop::gnome), std::nullopt);
    QStringList panes;
    for (int row = 0; row < 8; ++row)
        panes << SettingsShortcuts::command(row, Desktop::gnome)->at(1);
    // Still counting 8 after duplicates are removed proves each pane is distinct.
    panes.removeDuplicates();
    EXPECT_EQ(panes.size(), 8) << "no two tiles open the same pane";
}
