// The apps page's mini view offscreen in each kind and state, over the real
// hub and live data with a demonstration calendar store and fixture files.
// CORVEL_RENDER_DIR=<folder> writes their PNGs.
#include "QuickRender.h"

#include "FeatureFixture.h"

#include "Modules/AppsHub/AppsHub.h"
#include "Platform/AppLauncher.h"
#include "Platform/AppScript.h"
#include "Platform/EventStore.h"
#include "Platform/KeyChords.h"
#include "Platform/Workspace.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Links the statically built QML modules into the test binary, so the QML snippets below can
// import them.
Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
// The PrintTo above is declared in Qt's namespace so that googletest finds it by
// argument-dependent lookup and prints QString values as quoted text in failure messages.
QT_END_NAMESPACE

namespace {

using corvel::SysTime;
using corvel::test::QuickView;
using namespace std::chrono_literals;

// A missing item yields the marker "<missing>", so a failed lookup shows up as a mismatched string
// instead of a null dereference.
QString text(const QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Returns false for a missing item as well as a hidden one, so EXPECT_FALSE(shown(...)) also
// passes when the item does not exist at all.
bool shown(const QQuickItem* item)
{
    return item && item->isVisible();
}

// Launcher double that records every start and URL request and reports success without launching
// anything, so tests can assert on what a click asked for.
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

// A browser whose extension lists these tabs.
class ListingBrowsers : public BrowserScripting {
public:
    // Browser-scripting double. Tab listing is reported only for browser ids in listing, and
    // tabs() returns the current answer, so a test can change either between opens. Every other
    // call answers at once.
    QCoro::Task<std::optional<QUrl>> frontURL(QString) override { co_return std::nullopt; }
    QCoro::Task<> navigate(QString, QString) override { co_return; }
    QCoro::Task<AutomationState> permission(QString, bool) override { co_return AutomationState::allowed; }
    bool listsTabs(const QString& browser) const override { return listing.contains(browser); }
    QCoro::Task<std::optional<BrowserTabList>> tabs(QString) override
    {
        const BrowserTabList list = answer;
        co_return list;
    }
    // Records the id of each tab that a row click brings forward.
    void selectTab(const QString&, const BrowserTab& tab) override { selected.push_back(tab.id); }

    QStringList listing;
    BrowserTabList answer;
    QList<qint64> selected;
};

// Fixture that wires one AppsHub to test doubles: a manual workspace, the recording launcher, the
// listing browsers, a demo event store and a clock frozen at now. The hub's live data reads all of
// these through its Services, and the home, config and data folders sit under the fixture's dir.
// As a result, history and recent-file lists hold only what the tests place there.
class MiniViews : public ::testing::Test, protected corvel::test::FeatureFixture {
protected:
    void SetUp() override
    {
        apps.start(workspace);
        hub.setLauncher(&launcher);
        hub.setWorkspace(&workspace);
        // Starts from the current services and overrides each dependency the views read; anything
        // not replaced keeps its current value.
        LiveData::Services services = LiveData::Services::current();
        services.events = &events;
        services.script = &script;
        services.workspace = &workspace;
        services.apps = &apps;
        services.launcher = &launcher;
        // The clock returns the fixture's now, so the event and reminder offsets below line up
        // with what the views count as upcoming or due.
        services.clock = [this] { return now; };
        services.browsers = &browsers;
        services.home = dir.path() / "home";
        services.configHome = dir.path() / "home/.config";
        services.dataHome = dir.path() / "home/.local/share";
        hub.live().setServices(services);
        // Draws a 64 by 64 rounded square and saves it as a PNG, so every catalog app built by
        // app() has a real icon file to render.
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        {
            QPainter p(&icon);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(Qt::darkCyan));
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
        }
        iconPath = QString::fromStdString((dir.path() / "icon.png").string());
        icon.save(iconPath);
    }

    // Builds a catalog entry whose desktop entry runs the id and uses the fixture icon. Its path
    // is the applications folder plus the id plus ".desktop".
    CatalogApp app(const char* name, const char* id)
    {
        auto entry = std::make_shared<corvel::DesktopEntry>();
        entry->exec = id;
        entry->icon = iconPath.toStdString();
        return CatalogApp{QString::fromUtf8(name),
                          QStringLiteral("/usr/share/applications/") + QString::fromUtf8(id) +
                              QStringLiteral(".desktop"),
                          QString::fromUtf8(id), std::nullopt, entry};
    }

    // Loads a MiniAppView at 376 by 196, passing the hub, media and agents objects under those
    // names, and lets it settle before handing it back.
    std::unique_ptr<QuickView> view()
    {
        auto v = std::make_unique<QuickView>(
            *kit.services, "import Quelby.PanelParts\nMiniAppView { width: 376; height: 196 }",
            QVariantMap{{"hub", QVariant::fromValue(&hub)},
                        {"media", QVariant::fromValue(&media)},
                        {"agents", QVariant::fromValue(&agents)}},
            QSize(376, 196));
        // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed
        // load still fails the test.
        EXPECT_EQ(v->error(), "");
        v->settle(60);
        return v;
    }

    // Clicks the centre of the item in scene coordinates. The ASSERT on a null item returns only
    // from this helper, so the calling test carries on after the failure is recorded.
    void clickAt(QuickView& v, QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&v.window(), Qt::LeftButton, {}, centre.toPoint());
    }

    // Waits up to five seconds for live data to leave Loading, then settles so that QML bindings
    // pick up the new state. It is used after each open or mode switch that reloads.
    void settleLive(QuickView& v)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return hub.live().state() != LiveData::State::Loading; }, 5000));
        v.settle(80);
    }

    corvel::test::TestKit kit;
    ManualWorkspace workspace;
    // These bind to the shared feature set when the fixture is constructed, before SetUp runs.
    AppsState& apps = features.apps();
    AppsHub& hub = features.hub();
    RecordingLauncher launcher;
    ListingBrowsers browsers;
    ManualKeyChords keys;
    AppScript script{QDBusConnection(QStringLiteral("none")), &workspace, &keys};
    DemoEventStore events;
    // The frozen clock; every event time and reminder due time below is an offset from it.
    SysTime now = *corvel::Calendar::current().date({2026, 3, 10, 10, 0, 0});
    QString iconPath;
};

// The title doubles as the id. The location defaults to empty, so only events given a link carry
// one.
StoreEvent event(const char* title, SysTime start, SysTime end, QColor color, const char* location = "")
{
    StoreEvent e;
    e.id = QString::fromUtf8(title);
    e.title = QString::fromUtf8(title);
    e.start = start;
    e.end = end;
    e.color = color;
    e.location = QString::fromUtf8(location);
    return e;
}

} // namespace

TEST_F(MiniViews, CalendarReadyWithAMeetingAndTheTopBar)
{
    // All five events end after now, which gives the headline count of five. The first is already
    // in progress and carries a meeting link in its location, which gives its row a chevron and
    // makes a click open the link. The second has no link, so its row is disabled.
    events.setEvents(
        {event("Standup", now - 10min, now + 20min, QColor(Qt::green), "https://meet.google.com/a-b-c"),
         event("Design review", now + 2h, now + 3h, QColor(Qt::cyan)),
         event("Lunch with Ada", now + 3h, now + 4h, QColor(Qt::yellow)),
         event("Gym", now + 25h, now + 26h, QColor(Qt::magenta)),
         event("Dentist", now + 27h, now + 28h, QColor(Qt::red))});
    hub.open(app("Calendar", "org.gnome.Calendar"));
    auto v = view();
    settleLive(*v);
    EXPECT_EQ(text(v->find("miniName")), QStringLiteral("Calendar"));
    EXPECT_EQ(text(v->find("miniRunning")), QStringLiteral("Not running"));
    EXPECT_TRUE(shown(v->find("miniLive")));
    EXPECT_FALSE(shown(v->find("miniUnread")));
    EXPECT_FALSE(shown(v->find("miniVersion"))) << "desktop entries carry no version";
    EXPECT_FALSE(shown(v->find("miniHide")));
    EXPECT_FALSE(shown(v->find("miniQuit")));
    // The card is 112 high inside the 196-high view. The check below requires the third row's
    // bottom to sit at least 10 above the card's bottom edge, with half a pixel of rounding slack.
    EXPECT_EQ(v->find("miniCard")->height(), 112);
    EXPECT_EQ(v->find("miniCard")->width(), 376);
    EXPECT_EQ(text(v->find("miniHeadline")), QStringLiteral("5 coming up"));
    EXPECT_TRUE(shown(v->find("liveRow2")));
    EXPECT_FALSE(shown(v->find("liveRow3"))) << "three rows fit the card whole";
    QQuickItem* row2 = v->find("liveRow2");
    EXPECT_LE(row2->mapToItem(v->find("miniCard"), QPointF(0, row2->height())).y(), 112 - 10 + 0.5);
    EXPECT_TRUE(shown(v->find("liveRow0")->findChild<QQuickItem*>(QStringLiteral("rowChevron"))))
        << "the meeting opens its link";
    EXPECT_FALSE(shown(v->find("liveRow1")->findChild<QQuickItem*>(QStringLiteral("rowChevron"))));
    EXPECT_FALSE(v->find("liveRow1")->isEnabled());
    v->save("mini-calendar");
    clickAt(*v, v->find("liveRow0"));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened[0].host(), QStringLiteral("meet.google.com"));
    // The back button clears the hub's selection, leaving an empty selected path.
    clickAt(*v, v->find("miniBack"));
    EXPECT_EQ(hub.selectedPath(), QString());
}

TEST_F(MiniViews, RemindersAndAFailedTick)
{
    // Five reminders in one list, the first due two hours out. Writes are set to fail, so ticking
    // the first row takes the error path.
    std::vector<StoreReminder> todos;
    for (const char* title :
         {"Buy milk", "Call the bank", "Water the plants", "Book flights", "Renew passport"}) {
        StoreReminder r;
        r.id = QString::fromUtf8(title);
        r.title = QString::fromUtf8(title);
        r.list = QStringLiteral("Home");
        r.listColor = QColor(Qt::yellow);
        todos.push_back(r);
    }
    todos[0].due = now + 2h;
    events.setReminders(todos);
    events.setFailsWrites(true);
    hub.open(app("To Do", "org.gnome.Todo"));
    auto v = view();
    settleLive(*v);
    EXPECT_EQ(text(v->find("miniHeadline")), QStringLiteral("5 to do"));
    clickAt(*v, v->find("liveRow0"));
    // Waits on the live error instead of a fixed delay. The headline then names the item that
    // could not be ticked, and its row is not removed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub.live().error().isEmpty(); }, 5000));
    v->settle(60);
    EXPECT_EQ(text(v->find("miniHeadline")),
              QStringLiteral("\u201cBuy milk\u201d could not be marked done."));
    EXPECT_TRUE(shown(v->find("liveRow0"))) << "the to-do stays";
    v->save("mini-reminders-failed");
}

TEST_F(MiniViews, BrowserWindowsWithModesAndActions)
{
    // Two windows share one application id under a known app, which gives the window count of 2
    // and makes quitting close both.
    apps.setKnownApps({{QStringLiteral("chromium"), QStringLiteral("Chromium"), QStringLiteral("Chromium")}});
    workspace.setWindows({{11, 5, QStringLiteral("chromium"), QStringLiteral("Chromium"),
                           QStringLiteral("Quelby issues - Chromium")},
                          {12, 5, QStringLiteral("chromium"), QStringLiteral("Chromium"),
                           QStringLiteral("A very long page title that goes on and on and on - Chromium")}});
    hub.live().setBrowserMode(0);
    hub.open(app("Chromium", "chromium"));
    auto v = view();
    settleLive(*v);
    EXPECT_EQ(text(v->find("miniRunning")), QStringLiteral("Running"));
    EXPECT_TRUE(shown(v->find("miniHide")));
    EXPECT_TRUE(shown(v->find("miniQuit")));
    EXPECT_EQ(text(v->find("miniHeadline")), QStringLiteral("2 windows"));
    QQuickItem* tabs = v->find("browserMode0");
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(shown(v->find("liveAction2")));
    v->save("mini-browser-windows");

    // Switching to mode 1 reloads live data. With no history file under the fixture home, the list
    // is empty.
    clickAt(*v, v->find("browserMode1"));
    settleLive(*v);
    EXPECT_EQ(hub.live().browserMode(), 1);
    EXPECT_EQ(text(v->find("miniHeadline")), QStringLiteral("History")) << "no history file: an empty list";
    v->save("mini-browser-history-empty");
    clickAt(*v, v->find("miniQuit"));
    // Quitting closes every window of the app, ids 11 and 12 in that order.
    EXPECT_EQ(workspace.closed(), (QList<quint32>{11, 12}));
}

TEST_F(MiniViews, BrowserTabsFromTheExtension)
{
    const auto tab = [](qint64 id, qint64 window, const char* title, const char* url) {
        return BrowserTab{id, window, QString::fromUtf8(title), QUrl(QString::fromUtf8(url)), false};
    };
    // Both browser ids report tab listing, so either one offers a tabs mode.
    browsers.listing = {QStringLiteral("chromium"), QStringLiteral("firefox-esr")};
    // Three tabs across windows 1 and 2, followed by the totals of 3 tabs and 2 windows that the
    // headline reports. The third tab has an empty title.
    browsers.answer = BrowserTabList{{tab(4, 1, "Quelby issues", "https://issues.localhost/quelby"),
                                      tab(5, 1, "A very long page title that goes on and on and on and on",
                                          "https://www.example.org/long/path"),
                                      tab(9, 2, "", "about:blank")},
                                     3, 2};
    apps.setKnownApps({{QStringLiteral("chromium"), QStringLiteral("Chromium"), QStringLiteral("Chromium")}});
    workspace.setWindows({{11, 5, QStringLiteral("chromium"), QStringLiteral("Chromium"),
                           QStringLiteral("Quelby issues - Chromium")}});
    hub.live().setBrowserMode(0);
    hub.open(app("Chromium", "chromium"));
    auto v = view();
    settleLive(*v);
    EXPECT_EQ(text(v->find("miniHeadline")), QStringLiteral("3 tabs in 2 windows"));
    EXPECT_TRUE(shown(v->find("browserMode0")));
    EXPECT_TRUE(shown(v->find("liveRow2")));
    v->save("mini-browser-tabs");
    // Clicking the second row selects tab id 5 and activates the app's only window, 11.
    clickAt(*v, v->find("liveRow1"));
    EXPECT_EQ(browsers.selected, QList<qint64>{5}) << "the row brings its tab forward";
    EXPECT_EQ(workspace.activeWindow(), 11u) << "and the browser to the front";

    // Firefox shows a Tabs view only while its extension lists them.
    browsers.answer = BrowserTabList{{tab(1, 7, "Mail", "https://mail.localhost/")}, 1, 1};
    // The same view is reused. Opening another app swaps the content in place, and the tabs come
    // from the answer replaced just above.
    hub.open(app("Firefox ESR", "firefox-esr"));
    settleLive(*v);
    EXPECT_EQ(text(v->find("miniHeadline")), QStringLiteral("1 tab"));
    EXPECT_TRUE(shown(v->find("browserMode0")));
    v->save("mini-firefox-tabs");
    // Clearing listing and emitting reachable makes the view ask listsTabs again. With no listing,
    // the tabs mode is dropped and the view falls back to history.
    browsers.listing.clear();
    Q_EMIT browsers.reachable(QStringLiteral("firefox-esr"));
    settleLive(*v);
    EXPECT_EQ(text(v->find("miniHeadline")), QStringLiteral("History"));
    EXPECT_EQ(v->find("browserMode0"), nullptr) << "history and most visited only";
    v->save("mini-firefox-history-only");
}

TEST_F(MiniViews, NotRunningNeedsAccessAndLoading)
{
    hub.open(app("Geary", "org.gnome.Geary"));
    auto v = view();
    EXPECT_TRUE(shown(v->find("miniNotRunning")));
    v->save("mini-mail-not-running");
    // The reload delay is zeroed before Start is clicked, and the launcher then records exactly
    // one start.
    hub.setReloadDelay(0);
    clickAt(*v, v->find("miniStart"));
    EXPECT_EQ(launcher.started.size(), 1);

    // With event access not yet determined, opening a calendar app shows the access prompt, and
    // its Allow chip makes exactly one access request on the store.
    events.setAccess(EventStore::Kind::events, StoreAccess::notDetermined);
    hub.open(app("Calendar", "org.gnome.Calendar"));
    v->settle(60);
    EXPECT_TRUE(shown(v->find("miniAccess")));
    EXPECT_EQ(text(v->find("miniAllow")->findChild<QQuickItem*>(QStringLiteral("chipTitle"))),
              QStringLiteral("Allow Calendar"));
    v->save("mini-calendar-access");
    clickAt(*v, v->find("miniAllow"));
    EXPECT_EQ(events.accessRequests(), 1);

    // After access is granted, a file manager shows the loading state until the recent-files list
    // is read. The data folder holds no recent files, so the headline reports none.
    events.setAccess(EventStore::Kind::events, StoreAccess::full);
    hub.open(app("Files", "org.gnome.Nautilus"));
    EXPECT_TRUE(shown(v->find("miniLoading"))) << "until the list is read";
    v->save("mini-files-loading");
    settleLive(*v);
    EXPECT_EQ(text(v->find("miniHeadline")), QStringLiteral("No recent files"));
}

TEST_F(MiniViews, GeneralSettingsMusicAndBadges)
{
    // An app with no live view gets the general panel and no live section.
    CatalogApp plain = app("Sketchbook", "org.example.Sketchbook");
    hub.open(plain);
    auto v = view();
    EXPECT_TRUE(shown(v->find("miniGeneral")));
    EXPECT_FALSE(shown(v->find("miniLive")));
    v->save("mini-general");

    // With a known desktop set, the settings app shows the tile grid. Clicking tile 1 starts the
    // desktop's settings program with a panel name as its second argument.
    hub.setDesktop(SettingsShortcuts::Desktop::gnome);
    hub.open(app("Settings", "org.gnome.Settings"));
    v->settle(60);
    EXPECT_TRUE(shown(v->find("settingsGrid")));
    EXPECT_EQ(text(v->find("settingsTile7")->findChild<QQuickItem*>(QStringLiteral("settingsTitle"))),
              QStringLiteral("Login Items"));
    EXPECT_EQ(v->find("settingsTile0")->height(), 28);
    v->save("mini-settings");
    clickAt(*v, v->find("settingsTile1"));
    ASSERT_EQ(launcher.started.size(), 1);
    EXPECT_EQ(launcher.started[0],
              (QStringList{QStringLiteral("gnome-control-center"), QStringLiteral("bluetooth")}));
    // Switching the desktop while the view stays open replaces the grid with the unknown-desktop
    // message, without reopening the app.
    hub.setDesktop(SettingsShortcuts::Desktop::other);
    v->settle(60);
    EXPECT_TRUE(shown(v->find("settingsUnknown")));
    EXPECT_FALSE(shown(v->find("settingsGrid")));

    hub.open(app("Spotify", "spotify"));
    v->settle(60);
    EXPECT_TRUE(shown(v->find("miniArtwork")));
    v->save("mini-music");

    // A badge announced for the app's desktop-file URI with a visible count of 3 shows the unread
    // marker and sets the headline from the count.
    hub.badges().announce(QStringLiteral("application://slack.desktop"),
                          {{QStringLiteral("count"), qint64(3)}, {QStringLiteral("count-visible"), true}});
    hub.open(app("Slack", "slack"));
    v->settle(60);
    EXPECT_TRUE(shown(v->find("miniUnread")));
    EXPECT_EQ(hub.live().headline(), QStringLiteral("3 unread"));
    v->save("mini-slack");
}

TEST_F(MiniViews, TheGridWearsBadges)
{
    // Three apps, one of them badged with a count of 12. The page decides tile order itself, so
    // the test scans the first three tiles by name for the badged one.
    hub.catalog().setApps(
        {app("Slack", "slack"), app("Calendar", "org.gnome.Calendar"), app("Sketchbook", "sketch")});
    hub.badges().announce(QStringLiteral("application://slack.desktop"),
                          {{QStringLiteral("count"), qint64(12)}, {QStringLiteral("count-visible"), true}});
    QuickView v(*kit.services, "import Quelby.PanelParts\nAppsLibraryPage { width: 376; height: 204 }",
                {{"hub", QVariant::fromValue(&hub)}, {"apps", QVariant::fromValue(&apps)}}, QSize(376, 204));
    ASSERT_EQ(v.error(), "");
    v.settle(80);
    QQuickItem* slack = nullptr;
    for (int i = 0; i < 3; ++i) {
        QQuickItem* tile = v.find(QStringLiteral("appTile%1").arg(i));
        if (tile && text(tile->findChild<QQuickItem*>(QStringLiteral("appName"))) == QStringLiteral("Slack"))
            slack = tile;
    }
    ASSERT_NE(slack, nullptr);
    QQuickItem* badge = slack->findChild<QQuickItem*>(QStringLiteral("unreadBadge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isVisible());
    // The visible badge on the tile has a height of 17.
    EXPECT_EQ(badge->height(), 17);
    EXPECT_EQ(text(v.find("appTile2")), QString()) << "Sketchbook: no live view, so it comes last";
    EXPECT_EQ(text(v.find("appTile2")->findChild<QQuickItem*>(QStringLiteral("appName"))),
              QStringLiteral("Sketchbook"));
    v.save("apps-page-badges");
}
