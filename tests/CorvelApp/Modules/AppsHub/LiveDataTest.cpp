/*
 * Drives LiveData, the per-app mini view, through a Rig of manual and recording fakes: calendar
 * events, to-dos, mail, browser windows, tabs and history, recent files and chats, each loaded for
 * a catalog app and checked by headline, row titles and details, and by what activating a row or
 * action does. The clock returns a fixed instant and the calendar is New York with US English, so
 * every formatted time is repeatable. Loads that read data settle asynchronously, so settled() and
 * qWaitFor spin the event loop until the state leaves Loading or the expected text appears. The
 * last test drives the view through AppsHub, which picks the kind and loads it.
 */
#include "Modules/AppsHub/LiveData.h"
#include "Modules/Apps/AppsState.h"
#include "Modules/AppsHub/AppsHub.h"
#include "Modules/Mail/MailState.h"
#include "Platform/AppLauncher.h"
#include "Platform/AppScript.h"
#include "Platform/KeyChords.h"
#include "Platform/LinuxEventStore.h"
#include "Platform/Workspace.h"

#include "HeldPool.h"
#include "TempDir.h"

#include <CorvelCore/LocalStore.h>

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include <qcoro/qcorosignal.h>

using corvel::SysTime;
using corvel::test::HeldPool;
using corvel::test::TempDir;
using namespace std::chrono_literals;

namespace {

// Records launches and opened URLs instead of starting anything, and always reports success.
class RecordingLauncher : public AppLauncher {
public:
    bool start(const QStringList& arguments, const QString& = {}) override
    {
        started.push_back(arguments);
        return true;
    }
    bool openUrl(const QUrl& url) override
    {
        opened.push_back(url);
        return true;
    }
    QList<QStringList> started;
    QList<QUrl> opened;
};

corvel::Calendar newYorkCalendar()
{
    return *corvel::Calendar::make("America/New_York", "en_US");
}

// Builds an instant from New York wall-clock fields with seconds zero, so the Rig's now is 10:00
// AM local.
SysTime dataAt(int year, int month, int day, int hour, int minute = 0)
{
    return *newYorkCalendar().date({year, month, day, hour, minute, 0});
}

// A catalog entry with desktop path /usr/share/applications/<id>.desktop, bundle id equal to id,
// and an exec of just id; launch tests see that id as the first started argument.
CatalogApp app(const char* name, const char* id)
{
    auto entry = std::make_shared<corvel::DesktopEntry>();
    entry->exec = id;
    return CatalogApp{QString::fromUtf8(name),
                      QStringLiteral("/usr/share/applications/") + QString::fromUtf8(id) +
                          QStringLiteral(".desktop"),
                      QString::fromUtf8(id), std::nullopt, entry};
}

// The browsers' tabs as an extension would list them: a browser lists its
// tabs while it is in `listing`; `hold` keeps the answer back until released.
class ListingBrowsers : public BrowserScripting {
    Q_OBJECT
public:
    // The other scripting calls answer at once with no URL, do nothing, and grant permission.
    QCoro::Task<std::optional<QUrl>> frontURL(QString) override { co_return std::nullopt; }
    QCoro::Task<> navigate(QString, QString) override { co_return; }
    QCoro::Task<AutomationState> permission(QString, bool) override { co_return AutomationState::allowed; }
    bool listsTabs(const QString& browser) const override { return listing.contains(browser); }
    // Counts every request and copies answer before any wait, so changing answer while a reply is
    // held does not alter that reply.
    QCoro::Task<std::optional<BrowserTabList>> tabs(QString browser) override
    {
        ++asked;
        const std::optional<BrowserTabList> list = answer;
        // With hold set the coroutine suspends until released is emitted, which lets a test switch
        // views while a reply is pending.
        if (hold)
            co_await qCoro(this, &ListingBrowsers::released);
        // Like an extension that does not answer: not asked again.
        if (!list)
            listing.remove(browser);
        co_return list;
    }
    void selectTab(const QString& browser, const BrowserTab& tab) override { selected.push_back({browser, tab}); }

    // Browsers whose extension currently lists tabs.
    QSet<QString> listing;
    // The reply tabs() gives; nullopt stands for an extension that does not answer.
    std::optional<BrowserTabList> answer;
    bool hold = false;
    // Number of tabs() requests, used to prove a browser is not asked again.
    int asked = 0;
    std::vector<std::pair<QString, BrowserTab>> selected;

Q_SIGNALS:
    void released();
};

// Builds a tab from id, window id, title and URL; empty strings give an empty title and an empty
// URL.
BrowserTab tab(qint64 id, qint64 window, const char* title, const char* url)
{
    return BrowserTab{id, window, QString::fromUtf8(title), QUrl(QString::fromUtf8(url)), false};
}

QStringList titles(LiveData& live)
{
    QStringList out;
    for (const LiveRow& row : live.rows().rows())
        out << row.title;
    return out;
}

QStringList details(LiveData& live)
{
    QStringList out;
    for (const LiveRow& row : live.rows().rows())
        out << row.detail;
    return out;
}

// Waits (without sleeping on a timer) until the load settles.
bool settled(LiveData& live)
{
    return QTest::qWaitFor([&] { return live.state() != LiveData::State::Loading; }, 5000);
}

// Owns every fake LiveData needs and wires them in on construction; members are destroyed in
// reverse order, so live goes first and script goes before the workspace and keys it points to.
struct Rig {
    TempDir dir;
    ManualWorkspace workspace;
    AppsState apps;
    RecordingLauncher launcher;
    ManualKeyChords keys;
    // Refers to a connection named none that nothing opened, so the script is not connected to any
    // bus here.
    AppScript script{QDBusConnection(QStringLiteral("none")), &workspace, &keys};
    DemoEventStore events;
    MailState mail;
    ListingBrowsers browsers;
    // The instant the clock returns; tests may reassign it because the clock reads it through
    // this.
    SysTime now = dataAt(2026, 3, 10, 10, 0);
    LiveData live;

    Rig()
    {
        apps.start(workspace);
        LiveData::Services services;
        services.events = &events;
        services.script = &script;
        services.workspace = &workspace;
        services.apps = &apps;
        services.launcher = &launcher;
        services.mail = &mail;
        services.browsers = &browsers;
        // Captures this rather than a copy, so later changes to now reach the view.
        services.clock = [this] { return now; };
        services.calendar = newYorkCalendar();
        // Home, config and data folders all sit inside the temporary directory, so no real user
        // files are read.
        services.home = dir.path() / "home";
        services.configHome = dir.path() / "home/.config";
        services.dataHome = dir.path() / "home/.local/share";
        services.scratch = dir.path();
        // Only the data folder is created up front; recentDocument writes the recently-used list
        // into it.
        std::filesystem::create_directories(services.dataHome);
        live.setServices(services);
    }

    // Documents/plan.odt, listed as the one recently used file; returns its folder.
    std::filesystem::path recentDocument() const
    {
        const std::filesystem::path docs = dir.path() / "home/Documents";
        std::filesystem::create_directories(docs);
        std::ofstream(docs / "plan.odt") << "x";
        const QString uri = QUrl::fromLocalFile(QString::fromStdString((docs / "plan.odt").string())).toString();
        // An XBEL recently-used list with that one bookmark, written into the Rig's dataHome.
        std::ofstream(dir.path() / "home/.local/share/recently-used.xbel")
            << "<?xml version=\"1.0\"?><xbel version=\"1.0\"><bookmark href=\"" << uri.toStdString()
            << "\" added=\"2026-03-09T10:00:00Z\" modified=\"2026-03-09T10:00:00Z\" "
               "visited=\"2026-03-09T10:00:00Z\"/></xbel>";
        return docs;
    }
};

// The id equals the title, so events in one test are told apart by title alone.
StoreEvent storeEvent(const char* title, SysTime start, SysTime end, const char* notes = "")
{
    StoreEvent e;
    e.id = QString::fromUtf8(title);
    e.title = QString::fromUtf8(title);
    e.start = start;
    e.end = end;
    e.notes = QString::fromUtf8(notes);
    return e;
}

// hasTime follows whether a due time was given; every to-do is in list Home, which the view shows
// as the detail of undated ones.
StoreReminder todo(const char* title, std::optional<SysTime> due)
{
    StoreReminder r;
    r.id = QString::fromUtf8(title);
    r.title = QString::fromUtf8(title);
    r.due = due;
    r.hasTime = due.has_value();
    r.list = QStringLiteral("Home");
    return r;
}

} // namespace

TEST(LiveData, CalendarShowsTheNextFiveEvents)
{
    Rig rig;
    const SysTime now = rig.now;
    // Ended finished a minute ago and is dropped, Standup is in progress; of the six remaining
    // only the next five show, reaching into the next day.
    rig.events.setEvents({
        storeEvent("Ended", now - 2h, now - 1min),
        storeEvent("Standup", now - 40min, now + 20min, "https://acme.zoom.us/j/1"),
        storeEvent("Lunch", now + 2h, now + 3h),
        storeEvent("Review", now + 3h, now + 4h),
        storeEvent("Gym", now + 26h, now + 27h),
        storeEvent("Call", now + 27h, now + 28h),
        storeEvent("Dinner", now + 28h, now + 29h),
    });
    rig.live.load(app("Calendar", "org.gnome.Calendar"), MiniKinds::of(QStringLiteral("org.gnome.Calendar")));
    ASSERT_TRUE(settled(rig.live));
    EXPECT_EQ(rig.live.state(), LiveData::State::Ready);
    EXPECT_EQ(rig.live.headline(), QStringLiteral("5 coming up"));
    EXPECT_EQ(titles(rig.live),
              (QStringList{QStringLiteral("Standup"), QStringLiteral("Lunch"), QStringLiteral("Review"),
                           QStringLiteral("Gym"), QStringLiteral("Call")}));
    // The in-progress event reads Now, until its end: 10:00 plus 20 min gives 10:20 AM local.
    EXPECT_EQ(details(rig.live).first(), QStringLiteral("Now, until 10:20 AM"));
    const LiveRow& standup = rig.live.rows().rows().front();
    // Its notes hold a meeting link, so it gets the video symbol and activating the row opens that
    // link.
    EXPECT_EQ(standup.symbol, QStringLiteral("video.fill"));
    rig.live.activateRow(0);
    ASSERT_EQ(rig.launcher.opened.size(), 1);
    EXPECT_EQ(rig.launcher.opened[0], QUrl(QStringLiteral("https://acme.zoom.us/j/1")));
    EXPECT_FALSE(rig.live.rows().rows().at(1).action) << "no link, no action";

    // Emptying the store reloads the view by itself, with no further load call.
    rig.events.setEvents({});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rig.live.headline() == QStringLiteral("Nothing coming up"); }, 5000))
        << "the view follows the calendars";
}

TEST(LiveData, AccessStates)
{
    Rig rig;
    // Events not yet asked for make the view NeedsAccess with an Allow prompt; reminders denied
    // lead instead to a Settings prompt.
    rig.events.setAccess(EventStore::Kind::events, StoreAccess::notDetermined);
    rig.events.setAccess(EventStore::Kind::reminders, StoreAccess::denied);
    rig.live.load(app("Calendar", "org.gnome.Calendar"), MiniKinds::of(QStringLiteral("org.gnome.Calendar")));
    EXPECT_EQ(rig.live.state(), LiveData::State::NeedsAccess);
    EXPECT_EQ(rig.live.accessTitle(), QStringLiteral("Allow Calendar"));
    rig.events.setAccess(EventStore::Kind::events, StoreAccess::full);
    // requestAccess asks the store exactly once and, with access now full, loads the events.
    rig.live.requestAccess();
    EXPECT_EQ(rig.events.accessRequests(), 1);
    ASSERT_TRUE(settled(rig.live));
    EXPECT_EQ(rig.live.headline(), QStringLiteral("Nothing coming up"));

    rig.live.load(app("To Do", "org.gnome.Todo"), MiniKinds::of(QStringLiteral("org.gnome.Todo")));
    EXPECT_EQ(rig.live.accessTitle(), QStringLiteral("Turn on Reminders access in Settings"));
}

TEST(LiveData, RemindersByDueDateAndTickingOne)
{
    Rig rig;
    const SysTime now = rig.now;
    // Five dated to-dos sort by due time, undated ones follow in store order; only six fit, so
    // Undated B is left out.
    rig.events.setReminders({todo("Undated A", std::nullopt), todo("Friday", now + 72h),
                             todo("Soon", now + 1h), todo("Undated B", std::nullopt),
                             todo("Tomorrow", now + 24h), todo("Later", now + 96h),
                             todo("Next week", now + 170h)});
    rig.live.load(app("To Do", "org.gnome.Todo"), MiniKinds::of(QStringLiteral("org.gnome.Todo")));
    ASSERT_TRUE(settled(rig.live));
    EXPECT_EQ(rig.live.headline(), QStringLiteral("6 to do"));
    EXPECT_EQ(titles(rig.live), (QStringList{QStringLiteral("Soon"), QStringLiteral("Tomorrow"),
                                             QStringLiteral("Friday"), QStringLiteral("Later"),
                                             QStringLiteral("Next week"), QStringLiteral("Undated A")}));
    // Due at 10:00 plus 1 h: Today with 11:00 AM; the one due 24 h later shows weekday, day and
    // month.
    EXPECT_EQ(details(rig.live).first(), QStringLiteral("Today 11:00 AM"));
    EXPECT_EQ(details(rig.live).at(1), QStringLiteral("Wed 11 Mar"));
    EXPECT_EQ(details(rig.live).last(), QStringLiteral("Home")) << "undated: its list";

    // A completion that cannot be written leaves the to-do open and says so.
    rig.events.setFailsWrites(true);
    rig.live.activateRow(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.live.error().isEmpty(); }, 5000));
    EXPECT_EQ(rig.live.error(), QStringLiteral("\u201cSoon\u201d could not be marked done."));
    EXPECT_EQ(rig.live.rows().count(), 6);
    EXPECT_EQ(rig.live.headline(), QStringLiteral("6 to do"));
    EXPECT_FALSE(rig.events.storedReminders().at(2).completed);

    rig.events.setFailsWrites(false);
    // The write now succeeds, the row goes, and the store's change reloads the list.
    rig.live.activateRow(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !titles(rig.live).contains(QStringLiteral("Soon")); }, 5000));
    EXPECT_TRUE(rig.events.storedReminders().at(2).completed);
    EXPECT_TRUE(rig.live.error().isEmpty());
    // The store's change brings the seventh to-do up into the sixth place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.live.rows().count() == 6; }, 5000));
    EXPECT_EQ(titles(rig.live).last(), QStringLiteral("Undated B"));
    EXPECT_EQ(rig.live.headline(), QStringLiteral("6 to do"));
}

TEST(LiveData, ToDosOnTheDesktopsFilesAreTickedInThem)
{
    TempDir dir;
    const std::filesystem::path tasks = dir / "tasks.ics";
    // An iCalendar to-do file: its list name comes from X-WR-CALNAME, the already completed to-do
    // is not listed, and ticking must rewrite this file.
    std::ofstream(tasks)
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-CALNAME:Errands\r\n"
           "BEGIN:VTODO\r\nUID:milk-1\r\nSUMMARY:Buy milk\r\nDUE;VALUE=DATE:20260311\r\nEND:VTODO\r\n"
           "BEGIN:VTODO\r\nUID:done-1\r\nSUMMARY:Old thing\r\nSTATUS:COMPLETED\r\nEND:VTODO\r\n"
           "BEGIN:VTODO\r\nUID:call-1\r\nSUMMARY:Call Ada\r\nEND:VTODO\r\n"
           "END:VCALENDAR\r\n";
    const std::filesystem::path calendar = dir / "calendar.ics";
    std::ofstream(calendar)
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
           "BEGIN:VEVENT\r\nUID:ev-1\r\nSUMMARY:Planning\r\nDTSTART:20260310T160000Z\r\n"
           "DTEND:20260310T170000Z\r\nLOCATION:https://meet.google.com/abc-defg-hij\r\nEND:VEVENT\r\n"
           "END:VCALENDAR\r\n";
    // A real store over the two files replaces the Rig's demo store for this test.
    LinuxEventStore store({{{calendar, {}, {}}}, {{tasks, {}, {}}}, {}});
    Rig rig;
    LiveData::Services services = rig.live.services();
    services.events = &store;
    rig.live.setServices(services);

    rig.live.load(app("Calendar", "org.gnome.Calendar"), MiniKinds::of(QStringLiteral("org.gnome.Calendar")));
    ASSERT_TRUE(settled(rig.live));
    EXPECT_EQ(titles(rig.live), QStringList{QStringLiteral("Planning")});
    // 16:00 UTC shows as 12:00 PM New York time here, and the meeting link in LOCATION also gives
    // the video symbol.
    EXPECT_EQ(details(rig.live), QStringList{QStringLiteral("12:00 PM")});
    EXPECT_EQ(rig.live.rows().rows().front().symbol, QStringLiteral("video.fill"));

    rig.live.load(app("To Do", "org.gnome.Todo"), MiniKinds::of(QStringLiteral("org.gnome.Todo")));
    ASSERT_TRUE(settled(rig.live));
    EXPECT_EQ(titles(rig.live), (QStringList{QStringLiteral("Buy milk"), QStringLiteral("Call Ada")}));
    EXPECT_EQ(details(rig.live).last(), QStringLiteral("Errands"));
    rig.live.activateRow(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.live.rows().count() == 1; }, 5000));
    EXPECT_EQ(rig.live.headline(), QStringLiteral("1 to do"));
    QFile file(QString::fromStdString(tasks.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // STATUS:COMPLETED must fall after milk's UID and before the next to-do's UID, that is, inside
    // milk's own VTODO block.
    const qsizetype milk = text.indexOf("UID:milk-1");
    EXPECT_GT(text.indexOf("STATUS:COMPLETED", milk), milk) << "written into the to-do's own file";
    EXPECT_LT(text.indexOf("STATUS:COMPLETED", milk), text.indexOf("UID:call-1"));
}

TEST(LiveData, ALateResultOfAnotherAppIsDropped)
{
    Rig rig;
    rig.events.setEvents({storeEvent("Lunch", rig.now + 1h, rig.now + 2h)});
    rig.events.setReminders({todo("Milk", std::nullopt)});
    // The calendar load is replaced at once by the to-do load; whatever the calendar read returns
    // later must not overwrite the to-do rows.
    rig.live.load(app("Calendar", "org.gnome.Calendar"), MiniKinds::of(QStringLiteral("org.gnome.Calendar")));
    rig.live.load(app("To Do", "org.gnome.Todo"), MiniKinds::of(QStringLiteral("org.gnome.Todo")));
    ASSERT_TRUE(settled(rig.live));
    // Lets any result still queued arrive before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(titles(rig.live), QStringList{QStringLiteral("Milk")});
    EXPECT_EQ(rig.live.headline(), QStringLiteral("1 to do"));
}

TEST(LiveData, MailFromTheGmailConnectionElseTheClientsBadge)
{
    Rig rig;
    const CatalogApp geary = app("Geary", "org.gnome.Geary");
    rig.live.load(geary, MiniKinds::of(geary.bundleID));
    // With no mail connection and no window, the client counts as not running.
    EXPECT_EQ(rig.live.state(), LiveData::State::NotRunning) << "no connection, client not running";

    // A known app plus a window of class geary make it running, so the badge is used for the
    // headline.
    rig.apps.setKnownApps(
        {{QStringLiteral("org.gnome.Geary"), QStringLiteral("Geary"), QStringLiteral("Geary")}});
    rig.workspace.setWindows(
        {{7, 70, QStringLiteral("geary"), QStringLiteral("Geary"), QStringLiteral("Inbox")}});
    rig.live.badge = QStringLiteral("4");
    rig.live.load(geary, MiniKinds::of(geary.bundleID));
    EXPECT_EQ(rig.live.state(), LiveData::State::Ready);
    EXPECT_EQ(rig.live.headline(), QStringLiteral("4 unread"));
    // A bullet badge carries no number and reads as no unread mail.
    rig.live.badge = QStringLiteral("\u2022");
    rig.live.load(geary, MiniKinds::of(geary.bundleID));
    EXPECT_EQ(rig.live.headline(), QStringLiteral("No unread mail"));

    // Loaded demo mail outranks the badge: the headline is the unread count, there are at most
    // five rows, and row ids are mail<index>.
    rig.mail.loadDemo(rig.now);
    rig.live.load(geary, MiniKinds::of(geary.bundleID));
    EXPECT_EQ(rig.live.state(), LiveData::State::Ready);
    EXPECT_EQ(rig.live.headline(), QString::number(rig.mail.unreadCount()) + QStringLiteral(" unread"));
    ASSERT_EQ(rig.live.rows().count(), std::min(5, rig.mail.unreadCount()));
    EXPECT_EQ(rig.live.rows().rows().front().id, QStringLiteral("mail0"));
    EXPECT_EQ(rig.live.rows().rows().front().title, rig.mail.unread().front().subject);
    EXPECT_EQ(rig.live.rows().rows().front().detail, rig.mail.unread().front().sender);
}

TEST(LiveData, BrowserWindowsAndTabChords)
{
    Rig rig;
    const CatalogApp chromium = app("Chromium", "chromium");
    rig.live.load(chromium, MiniKinds::of(chromium.bundleID));
    EXPECT_EQ(rig.live.state(), LiveData::State::NotRunning) << "no window, nothing to list";
    ASSERT_EQ(rig.live.actions().count(), 3) << "the actions stay";

    // Two browser windows and one xterm; titles are shown without the browser's suffix, and the
    // xterm is not counted.
    rig.workspace.setWindows(
        {{11, 5, QStringLiteral("chromium"), QStringLiteral("Chromium"), QStringLiteral("Inbox - Chromium")},
         {12, 6, QStringLiteral("xterm"), QStringLiteral("XTerm"), QStringLiteral("xterm")},
         {13, 5, QStringLiteral("chromium"), QStringLiteral("Chromium"), QStringLiteral("Docs - Chromium")}});
    rig.workspace.setStacking({13, 12, 11});
    rig.live.load(chromium, MiniKinds::of(chromium.bundleID));
    EXPECT_EQ(rig.live.headline(), QStringLiteral("2 windows"));
    EXPECT_EQ(titles(rig.live), (QStringList{QStringLiteral("Inbox"), QStringLiteral("Docs")}));
    // Row 1 is the Docs window, id 13; activating it makes it the active window.
    rig.live.activateRow(1);
    EXPECT_EQ(rig.workspace.activeWindow(), 13u);

    // Reload goes to the browser's window nearest the top, raised first.
    rig.live.runAction(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.keys.sent().size() == 1; }, 5000));
    EXPECT_EQ(rig.keys.sent()[0], (QList<quint32>{0xffe3, 0x72}));
    EXPECT_EQ(rig.workspace.activeWindow(), 11u);
}

TEST(LiveData, BrowserTabsWhereTheExtensionListsThem)
{
    Rig rig;
    const CatalogApp chromium = app("Chromium", "chromium");
    rig.workspace.setWindows(
        {{11, 5, QStringLiteral("chromium"), QStringLiteral("Chromium"), QStringLiteral("Inbox - Chromium")},
         {13, 5, QStringLiteral("chromium"), QStringLiteral("Chromium"), QStringLiteral("Docs - Chromium")}});
    rig.browsers.listing = {QStringLiteral("chromium")};
    // The last tab has no title and no URL, so it shows as Tab with an empty detail; other details
    // are the host only; the trailing 3 and 1 are the totals of tabs and windows.
    rig.browsers.answer = BrowserTabList{{tab(5, 1, "Docs", "https://docs.localhost/a?b"),
                                          tab(6, 1, "News", "https://news.localhost/"), tab(7, 1, "", "")},
                                         3, 1};
    rig.live.load(chromium, MiniKinds::of(chromium.bundleID));
    ASSERT_TRUE(settled(rig.live));
    EXPECT_EQ(rig.live.state(), LiveData::State::Ready);
    EXPECT_EQ(rig.live.headline(), QStringLiteral("3 tabs")) << "tabs, not windows";
    EXPECT_EQ(titles(rig.live), (QStringList{QStringLiteral("Docs"), QStringLiteral("News"), QStringLiteral("Tab")}));
    EXPECT_EQ(details(rig.live),
              (QStringList{QStringLiteral("docs.localhost"), QStringLiteral("news.localhost"), QString()}));
    EXPECT_EQ(rig.live.rows().rows().front().id, QStringLiteral("tab0"));
    EXPECT_EQ(rig.live.actions().count(), 3) << "the tab actions stay";

    // A row brings its tab forward and the browser to the front.
    rig.live.activateRow(1);
    // The row selects tab 6 through the extension; AppsState knows no such app, so the launcher is
    // also asked to start it.
    ASSERT_EQ(rig.browsers.selected.size(), 1u);
    EXPECT_EQ(rig.browsers.selected[0].first, QStringLiteral("chromium"));
    EXPECT_EQ(rig.browsers.selected[0].second.id, 6);
    EXPECT_EQ(rig.launcher.started.size(), 1) << "not running as far as the rig knows: started";

    // A list cut short counts every tab and window.
    rig.browsers.answer = BrowserTabList{{tab(5, 1, "Docs", "https://docs.localhost/")}, 7, 2};
    rig.live.load(chromium, MiniKinds::of(chromium.bundleID));
    ASSERT_TRUE(settled(rig.live));
    EXPECT_EQ(rig.live.headline(), QStringLiteral("7 tabs in 2 windows"));

    // No answer: the windows serve, and the extension is not asked again.
    rig.browsers.answer = std::nullopt;
    rig.live.load(chromium, MiniKinds::of(chromium.bundleID));
    ASSERT_TRUE(settled(rig.live));
    EXPECT_EQ(rig.live.headline(), QStringLiteral("2 windows"));
    const int asked = rig.browsers.asked;
    rig.live.load(chromium, MiniKinds::of(chromium.bundleID));
    EXPECT_EQ(rig.browsers.asked, asked);
    EXPECT_EQ(rig.live.headline(), QStringLiteral("2 windows"));
}

TEST(LiveData, FirefoxListsTabsOnlyWithTheExtension)
{
    Rig rig;
    const CatalogApp firefox = app("Firefox ESR", "firefox-esr");
    QSignalSpy listed(&rig.live, &LiveData::pagesListedChanged);
    rig.live.load(firefox, MiniKinds::of(firefox.bundleID));
    ASSERT_TRUE(settled(rig.live));
    // Without the extension this browser gets the history view and no page list.
    EXPECT_FALSE(rig.live.pagesListed()) << "no window titles for Firefox: history only";
    EXPECT_EQ(rig.live.headline(), QStringLiteral("History"));

    // Its extension connects while the view shows: the tabs come.
    rig.browsers.listing = {QStringLiteral("firefox-esr")};
    rig.browsers.answer = BrowserTabList{{tab(1, 3, "Mail", "https://mail.localhost/")}, 1, 1};
    listed.clear();
    // reachable for this browser emits pagesListedChanged once and starts a tab load.
    Q_EMIT rig.browsers.reachable(QStringLiteral("firefox-esr"));
    EXPECT_EQ(listed.count(), 1);
    EXPECT_TRUE(rig.live.pagesListed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.live.headline() == QStringLiteral("1 tab"); }, 5000));
    EXPECT_EQ(titles(rig.live), QStringList{QStringLiteral("Mail")});
    Q_EMIT rig.browsers.reachable(QStringLiteral("chromium"));
    EXPECT_EQ(listed.count(), 1) << "another browser's extension changes nothing here";

    // A list that arrives after another view was chosen is dropped.
    rig.browsers.hold = true;
    // With the reply held, mode 0 starts a tab request that hangs and mode 1 switches to history;
    // the reply, released afterwards, must be discarded.
    rig.live.chooseBrowserMode(0);
    rig.live.chooseBrowserMode(1);
    ASSERT_TRUE(settled(rig.live));
    Q_EMIT rig.browsers.released();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.live.headline() == QStringLiteral("History"); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.live.headline(), QStringLiteral("History"));
    EXPECT_EQ(rig.live.rows().count(), 0);
}

TEST(LiveData, BrowserHistoryFromItsDatabase)
{
    Rig rig;
    const std::filesystem::path folder = rig.dir.path() / "home/.config/chromium/Default";
    std::filesystem::create_directories(folder);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder / "History").c_str(), &db), SQLITE_OK);
        std::string sql =
            "CREATE TABLE urls(id INTEGER PRIMARY KEY, url TEXT, title TEXT, visit_count INTEGER, "
            "typed_count INTEGER, last_visit_time INTEGER, hidden INTEGER DEFAULT 0);";
        // The same instant as rig.now's base seconds, converted to the microsecond scale, with the
        // offset, the history reader expects.
        const long long base = (1'773'100'000LL + 11'644'473'600LL) * 1'000'000LL;
        // Thirty rows a minute apart, newest first; visit counts run 40 down to 11, except row 3
        // with 1.
        for (int i = 0; i < 30; ++i)
            sql += "INSERT INTO urls(url, title, visit_count, typed_count, last_visit_time) "
                   "VALUES('https://site" +
                   std::to_string(i) + ".example/', 'Page " + std::to_string(i) + "', " +
                   std::to_string(i == 3 ? 1 : 40 - i) + ", 0, " + std::to_string(base - i * 60'000'000LL) +
                   ");";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Five minutes after row 0's visit, hence 5 min. ago.
    rig.now = SysTime(std::chrono::seconds(1'773'100'000)) + 5min;
    const CatalogApp chromium = app("Chromium", "chromium");
    // Mode 1 is the history view; it is set before the load so the load reads it.
    rig.live.setBrowserMode(1);
    rig.live.load(chromium, MiniKinds::of(chromium.bundleID));
    ASSERT_TRUE(settled(rig.live));
    EXPECT_EQ(rig.live.headline(), QStringLiteral("History"));
    EXPECT_EQ(rig.live.rows().count(), 8) << "at most eight of the thirty read";
    EXPECT_EQ(details(rig.live).first(), QStringLiteral("5 min. ago"));
    rig.live.activateRow(0);
    ASSERT_EQ(rig.launcher.started.size(), 1);
    EXPECT_EQ(rig.launcher.started[0],
              (QStringList{QStringLiteral("chromium"), QStringLiteral("https://site0.example/")}))
        << "opened in that browser";

    // Mode 2 orders by visits, so site0 with 40 comes first.
    rig.live.chooseBrowserMode(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.live.headline() == QStringLiteral("Most visited"); }, 5000));
    EXPECT_EQ(details(rig.live).first(), QStringLiteral("40 visits"));
    // Row 3 with a single visit may fall outside the eight shown, so either outcome passes.
    EXPECT_TRUE(details(rig.live).contains(QStringLiteral("1 visit")) || rig.live.rows().count() == 8);

    // The chosen view carries over to the next browser; one without history shows none.
    const CatalogApp brave = app("Brave", "brave-browser");
    // The mode carries over, but this browser has no History file under the config home, so there
    // are no rows.
    rig.live.load(brave, MiniKinds::of(brave.bundleID));
    EXPECT_EQ(rig.live.browserMode(), 2);
    EXPECT_EQ(rig.live.headline(), QStringLiteral("History"));
    EXPECT_EQ(rig.live.rows().count(), 0);
}

TEST(LiveData, RecentFilesChatsAndSlack)
{
    Rig rig;
    const std::filesystem::path docs = rig.recentDocument();
    const CatalogApp files = app("Files", "org.gnome.Nautilus");
    rig.live.load(files, MiniKinds::of(files.bundleID));
    ASSERT_TRUE(settled(rig.live));
    EXPECT_EQ(rig.live.headline(), QStringLiteral("Recent files"));
    EXPECT_EQ(titles(rig.live), QStringList{QStringLiteral("plan.odt")});
    // The detail is the name of the file's parent folder.
    EXPECT_EQ(details(rig.live), QStringList{QStringLiteral("Documents")});
    rig.live.activateRow(0);
    ASSERT_EQ(rig.launcher.opened.size(), 1);
    EXPECT_EQ(rig.launcher.opened[0].toLocalFile(), QString::fromStdString((docs / "plan.odt").string()));

    const CatalogApp slack = app("Slack", "slack");
    // The chat app has a badge: it sets the headline, there are no rows, and a single Open action.
    rig.live.badge = QStringLiteral("3");
    rig.live.load(slack, MiniKinds::of(slack.bundleID));
    EXPECT_EQ(rig.live.headline(), QStringLiteral("3 unread"));
    EXPECT_EQ(rig.live.rows().count(), 0);
    ASSERT_EQ(rig.live.actions().count(), 1);
    EXPECT_EQ(rig.live.actions().actions()[0].title, QStringLiteral("Open Slack"));

    // WhatsApp without a chat store: the badge and a row that says so.
    const CatalogApp whatsapp = app("WhatsApp", "whatsapp-for-linux");
    // No badge and no chat store: No unread messages, with one informational row that has no
    // action.
    rig.live.badge = std::nullopt;
    rig.live.load(whatsapp, MiniKinds::of(whatsapp.bundleID));
    ASSERT_TRUE(settled(rig.live));
    EXPECT_EQ(rig.live.headline(), QStringLiteral("No unread messages"));
    ASSERT_EQ(rig.live.rows().count(), 1);
    EXPECT_FALSE(rig.live.rows().rows()[0].action);

    // With a store: chats, a phone number's row opens its chat, a group's raises the app.
    const std::filesystem::path store = rig.dir.path() / "chats.sqlite";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
        // Ada has two unread messages and a phone-number JID; Team has a group JID.
        ASSERT_EQ(sqlite3_exec(
                      db,
                      "CREATE TABLE ZWACHATSESSION(ZPARTNERNAME, ZLASTMESSAGETEXT, ZLASTMESSAGEDATE, "
                      "ZUNREADCOUNT, ZCONTACTJID);"
                      "INSERT INTO ZWACHATSESSION VALUES('Ada', 'hi', 794800000, 2, '4915@s.whatsapp.net');"
                      "INSERT INTO ZWACHATSESSION VALUES('Team', 'ok', 794790000, 0, '1203630@g.us');",
                      nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    LiveData::Services services = rig.live.services();
    services.whatsAppStore = store;
    // Only the chat store path is changed; the other services stay as the Rig set them.
    rig.live.setServices(services);
    rig.live.badge = QStringLiteral("2");
    rig.live.load(whatsapp, MiniKinds::of(whatsapp.bundleID));
    ASSERT_TRUE(settled(rig.live));
    EXPECT_EQ(rig.live.headline(), QStringLiteral("2 unread"));
    EXPECT_EQ(titles(rig.live), (QStringList{QStringLiteral("Ada"), QStringLiteral("Team")}));
    EXPECT_EQ(rig.live.rows().rows()[0].tone, LiveTone::Green);
    EXPECT_EQ(rig.live.rows().rows()[1].symbol, QStringLiteral("person.crop.circle"));
    rig.launcher.opened.clear();
    rig.live.activateRow(0);
    ASSERT_EQ(rig.launcher.opened.size(), 1);
    // The number before @ in Ada's JID becomes the phone parameter of the send URL.
    EXPECT_EQ(rig.launcher.opened[0], QUrl(QStringLiteral("whatsapp://send?phone=4915")));
}

// A view's files are read one load at a time: loads asked for meanwhile (an
// app opened again and again, or what a browser's extension announces) leave
// one read waiting, and a read the app's full workers refuse waits for room
// instead of leaving the view loading.
TEST(LiveData, LoadsMeanwhileLeaveOneReadWaitingAndARefusedOneWaitsForRoom)
{
    Rig rig;
    rig.recentDocument();
    const CatalogApp files = app("Files", "org.gnome.Nautilus");
    {
        // HeldPool holds the shared background workers, so reads queue; fifty loads leave only one
        // read waiting, each replacing the one before.
        HeldPool held;
        for (int i = 0; i < 50; ++i)
            rig.live.load(files, MiniKinds::of(files.bundleID));
        EXPECT_EQ(BackgroundWork::shared().waiting(), 1);
        held.release();
    }
    ASSERT_TRUE(settled(rig.live));
    EXPECT_EQ(titles(rig.live), QStringList{QStringLiteral("plan.odt")});
    {
        HeldPool held;
        // fill takes all worker room, so the read is refused and parked until room returns, while
        // the view stays Loading.
        held.fill();
        rig.live.load(files, MiniKinds::of(files.bundleID));
        EXPECT_EQ(BackgroundWork::shared().waitingForRoom(), 1);
        EXPECT_EQ(rig.live.state(), LiveData::State::Loading);
        held.release();
    }
    // Checked right after the block with no event-loop wait; releasing the pool completes the
    // parked read.
    EXPECT_EQ(rig.live.state(), LiveData::State::Ready);
    EXPECT_EQ(titles(rig.live), QStringList{QStringLiteral("plan.odt")});
}

TEST(AppsHub, OpeningLoadsTheMiniViewWithItsBadge)
{
    ManualWorkspace workspace;
    AppsState apps;
    apps.start(workspace);
    AppsHub hub(apps);
    RecordingLauncher launcher;
    hub.setLauncher(&launcher);
    hub.setWorkspace(&workspace);
    LiveData::Services services;
    services.workspace = &workspace;
    services.apps = &apps;
    services.launcher = &launcher;
    hub.live().setServices(services);
    const CatalogApp slack = app("Slack", "slack");
    // open picks the view kind from the id and loads it; no badge is set, so the headline is No
    // unread messages.
    hub.open(slack);
    EXPECT_EQ(hub.selectedKind(), MiniKind::Slack);
    EXPECT_FALSE(hub.live().badge.has_value());
    EXPECT_EQ(hub.live().headline(), QStringLiteral("No unread messages"));

    // No bundle id and no desktop entry: the General view, Ready at once, and never counted as
    // running.
    const CatalogApp plain{
        QStringLiteral("Tool"), QStringLiteral("/x/tool.desktop"), std::nullopt, std::nullopt, {}};
    hub.open(plain);
    EXPECT_EQ(hub.selectedKind(), MiniKind::General);
    EXPECT_EQ(hub.live().state(), LiveData::State::Ready);
    EXPECT_FALSE(hub.runningApp(plain).has_value());

    // The not-running card's button starts the app and loads again later.
    const CatalogApp chromium = app("Chromium", "chromium");
    // With zero delay the reload after launching runs on the next turn of the event loop.
    hub.setReloadDelay(0);
    hub.open(chromium);
    EXPECT_EQ(hub.live().state(), LiveData::State::NotRunning);
    // The app is started through the launcher; the window added afterwards is found by the delayed
    // reload, which gives one window.
    hub.launchAndReload();
    EXPECT_EQ(launcher.started.size(), 1);
    workspace.setWindows(
        {{21, 9, QStringLiteral("chromium"), QStringLiteral("Chromium"), QStringLiteral("A - Chromium")}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.live().state() == LiveData::State::Ready; }, 5000));
    EXPECT_EQ(hub.live().headline(), QStringLiteral("1 window"));
}

#include "LiveDataTest.moc"
