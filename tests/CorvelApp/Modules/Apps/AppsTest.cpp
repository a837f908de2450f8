// Running applications from windows, the installed-application catalog, the
// apps page's order and what opening a tile does.
#include "Modules/Apps/AppIcons.h"
#include "Modules/Apps/AppsState.h"
#include "Modules/AppsHub/AppsHub.h"
#include "Modules/Command/CommandState.h"
#include "Platform/AppLauncher.h"
#include "Platform/Workspace.h"

#include "HeldPool.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>

using namespace corvel::test;

// Declared in Qt's namespace so that GoogleTest finds it by argument lookup and prints QString
// values readably when a check fails.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// The fourth text field is left empty; `regular` false marks a window such as a dock or panel.
Workspace::Window window(quint32 id, qint32 pid, const char* instance, const char* className,
                         bool regular = true)
{
    return {id, pid, QString::fromUtf8(instance), QString::fromUtf8(className), QString(), regular};
}

// Records the arguments and folder of each start and each opened URL instead of acting on them,
// and reports success every time.
class RecordingLauncher : public AppLauncher {
public:
    bool start(const QStringList& arguments, const QString& workingDirectory) override
    {
        started.push_back(arguments);
        directories.push_back(workingDirectory);
        return true;
    }
    bool openUrl(const QUrl& url) override
    {
        opened.push_back(url);
        return true;
    }
    QList<QStringList> started;
    QStringList directories;
    QList<QUrl> opened;
};

// Installed applications with an icon file each, in a data folder of their own.
struct Installed {
    TempDir dir;
    DesktopApps::Environment environment;

    Installed()
    {
        const auto apps = dir / "applications";
        // A real 16×16 PNG, so the Browser entry's Icon line points to a file that loads.
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(Qt::red);
        icon.save(QString::fromStdString((dir / "red.png").string()));
        const std::string iconLine = "Icon=" + (dir / "red.png").string() + "\n";
        // Six entries: Browser with a StartupWMClass and an icon file, XTerm without an icon, zed
        // naming an icon no theme has, Top as a terminal entry with a quoted argument and a Path,
        // and two named "Alpha" and "alpha", the second in a subfolder.
        writeFile(
            apps / "org.example.Browser.desktop",
            "[Desktop Entry]\nType=Application\nName=Browser\nStartupWMClass=BrowserMain\nExec=browser %u\n" +
                iconLine);
        writeFile(apps / "xterm.desktop",
                  "[Desktop Entry]\nType=Application\nName=XTerm\nExec=xterm\nTerminal=false\n");
        writeFile(apps / "zed.desktop",
                  "[Desktop Entry]\nType=Application\nName=zed\nExec=zed\nIcon=no-such-icon-anywhere\n");
        writeFile(
            apps / "top.desktop",
            "[Desktop Entry]\nType=Application\nName=Top\nExec=top -d \"1 5\"\nTerminal=true\nPath=/tmp\n");
        writeFile(apps / "alpha.desktop", "[Desktop Entry]\nType=Application\nName=Alpha\nExec=alpha\n");
        writeFile(apps / "sub/alpha2.desktop",
                  "[Desktop Entry]\nType=Application\nName=alpha\nExec=alpha2\n");
        // Only this folder is read, so the system's installed applications never reach the tests.
        environment.folders = {apps.string()};
    }
};

QStringList names(const QList<CatalogApp>& apps)
{
    QStringList result;
    for (const CatalogApp& app : apps)
        result << app.name;
    return result;
}

} // namespace

TEST(RunningApps, WindowsBecomeApplications)
{
    const RunningApps::Matcher matcher(
        {{QStringLiteral("org.example.Browser"), QStringLiteral("Browser"), QStringLiteral("BrowserMain")},
         {QStringLiteral("xterm"), QStringLiteral("XTerm"), QString()},
         {QStringLiteral("com.ferrolin.quelby"), QStringLiteral("Quelby"), QString()}});
    const QList<Workspace::Window> windows{
        window(10, 100, "xterm", "XTerm"),
        window(11, 200, "browser", "BrowserMain"),
        window(12, 101, "xterm", "XTerm"),                // a second terminal: the same application
        window(13, 300, "panel", "Panel", false),         // a dock or panel: not an application window
        window(14, 400, "quelby", "com.ferrolin.quelby"), // this app, by its id
        window(15, 55, "self", "Self"),                   // this process
        window(16, 500, "unknown", "Mystery"),
        window(17, 600, "", ""),
    };
    int iconCalls = 0;
    // Arguments: the windows, the active window id (12), the matcher, this process's pid (55) and
    // this app's id. Of the eight windows, 13 is not regular, 14 carries this app's id and 15
    // belongs to this pid. 10 and 12 merge into one XTerm, leaving four apps; the unnamed window
    // 17 is called "App".
    const QList<RunningApp> apps = RunningApps::build(
        windows, 12, matcher, 55, QStringLiteral("com.ferrolin.quelby"), [&](const QString&) {
            ++iconCalls;
            return QImage(4, 4, QImage::Format_ARGB32);
        });
    ASSERT_EQ(apps.size(), 4);
    EXPECT_EQ(apps[0].name, QStringLiteral("XTerm"));
    EXPECT_EQ(apps[0].id, 100) << "the first window's process";
    EXPECT_EQ(apps[0].window, 10u);
    EXPECT_TRUE(apps[0].isActive) << "its second window is active";
    EXPECT_EQ(apps[1].bundleID, QStringLiteral("org.example.Browser")) << "matched by StartupWMClass";
    EXPECT_FALSE(apps[1].isActive);
    EXPECT_FALSE(apps[1].icon.isNull());
    EXPECT_EQ(apps[2].name, QStringLiteral("Mystery")) << "no entry: the class name";
    EXPECT_EQ(apps[2].bundleID, std::nullopt);
    EXPECT_EQ(apps[3].name, QStringLiteral("App"));
    EXPECT_EQ(iconCalls, 2);

    // With this app's own window (14) active, the same four apps result and none is marked active.
    EXPECT_TRUE(RunningApps::build(windows, 14, matcher, 55, QStringLiteral("com.ferrolin.quelby")).size() ==
                4);
    for (const RunningApp& app :
         RunningApps::build(windows, 14, matcher, 55, QStringLiteral("com.ferrolin.quelby")))
        EXPECT_FALSE(app.isActive) << "this app in front: no application is active";
}

TEST(AppsState, FollowsTheWorkspace)
{
    ManualWorkspace workspace;
    AppsState state;
    QSignalSpy ticks(&state, &AppsState::switchTickChanged);
    QSignalSpy fronts(&state, &AppsState::frontmostChanged);
    workspace.setWindows({window(1, 10, "xterm", "XTerm"), window(2, 20, "other", "Other")});
    state.start(workspace);
    EXPECT_EQ(state.apps().size(), 2);
    EXPECT_EQ(state.frontmost(), std::nullopt);

    // switchTick counts every activation, including a repeated one, while frontmostChanged fires
    // only when the front application changes: two ticks, one signal.
    workspace.setActive(2);
    ASSERT_TRUE(state.frontmost());
    EXPECT_EQ(state.frontmost()->name, QStringLiteral("Other"));
    EXPECT_EQ(state.switchTick(), 1);
    workspace.setActive(2);
    EXPECT_EQ(state.switchTick(), 2) << "every activation steps, also of the app in front";
    EXPECT_EQ(fronts.count(), 1);

    workspace.setWindows({window(1, 10, "xterm", "XTerm")});
    EXPECT_EQ(state.apps().size(), 1);
    EXPECT_EQ(state.frontmost(), std::nullopt);
    EXPECT_EQ(state.switchTick(), 2) << "a window going is no activation";

    // Known applications rename matching windows; "xterm" now appears as "Terminal", and its id is
    // listed as running.
    state.setKnownApps({{QStringLiteral("xterm"), QStringLiteral("Terminal"), QString()}});
    EXPECT_EQ(state.apps().front().name, QStringLiteral("Terminal"));
    EXPECT_EQ(state.runningIDs(), QStringList{QStringLiteral("xterm")});
    state.activate(state.apps().front());
    EXPECT_EQ(workspace.activeWindow(), 1u);
}

TEST(AppCatalog, InstalledApplicationsSortedByName)
{
    Installed installed;
    AppCatalog catalog;
    QSignalSpy loaded(&catalog, &AppCatalog::appsChanged);
    // Loading runs in the background: the count is 0 until appsChanged arrives.
    EXPECT_EQ(catalog.count(), 0) << "nothing before the first load";
    catalog.load(installed.environment);
    ASSERT_TRUE(loaded.wait(5000));
    // The subfolder's "alpha" is read after "Alpha", and a case-insensitive stable sort keeps that
    // order.
    EXPECT_EQ(names(catalog.apps()),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("Browser"),
                           QStringLiteral("Top"), QStringLiteral("XTerm"), QStringLiteral("zed")}))
        << "letter case ignored; equal names keep the reading order";
    const CatalogApp browser = *catalog.app(
        QString::fromStdString((installed.dir / "applications/org.example.Browser.desktop").string()));
    EXPECT_EQ(browser.bundleID, QStringLiteral("org.example.Browser"));
    EXPECT_EQ(browser.version, std::nullopt);
    EXPECT_EQ(catalog.icon(browser), QString::fromStdString((installed.dir / "red.png").string()));
    EXPECT_EQ(catalog.icon(*catalog.app(
                  QString::fromStdString((installed.dir / "applications/zed.desktop").string()))),
              QString())
        << "an icon no theme has";
    // An entry in a subfolder gets its path below the applications folder as id, with '/' turned
    // into '-' and ".desktop" dropped: sub/alpha2.desktop gives "sub-alpha2".
    EXPECT_EQ(
        catalog.app(QString::fromStdString((installed.dir / "applications/sub/alpha2.desktop").string()))
            ->bundleID,
        QStringLiteral("sub-alpha2"));
}

// The readers of the installed applications' entries. Loads asked for while
// one reads make one more read after it, of the last folders asked for, so a
// flood of them queues one piece of work; and a load the app's full workers
// refuse waits for room instead of leaving the list as it was.
TEST(InstalledAppReaders, LoadsMeanwhileMakeOneMoreReadAndARefusedOneWaitsForRoom)
{
    TempDir dir;
    writeFile(dir / "applications/editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\nActions=new;\n\n"
              "[Desktop Action new]\nName=New Window\nExec=editor --new\n");
    DesktopApps::Environment one;
    one.folders = {(dir / "applications").string()};
    DesktopApps::Environment none;
    none.folders = {(dir / "nothing").string()};

    using Load = std::function<void(QObject&, const DesktopApps::Environment&)>;
    const struct Reader {
        const char* name;
        std::function<std::unique_ptr<QObject>()> make;
        Load load;
        // Each reader's count is widened to qsizetype, so all three types can be compared with the
        // same expectations.
        std::function<qsizetype(QObject&)> count;
    } readers[] = {
        {"the apps page's catalog", [] { return std::make_unique<AppCatalog>(); },
         [](QObject& o, const auto& e) { static_cast<AppCatalog&>(o).load(e); },
         [](QObject& o) { return qsizetype(static_cast<AppCatalog&>(o).count()); }},
        {"the palette's applications", [] { return std::make_unique<AppIndex>(); },
         [](QObject& o, const auto& e) { static_cast<AppIndex&>(o).load(e); },
         [](QObject& o) { return static_cast<AppIndex&>(o).entries().size(); }},
        {"the palette's shortcuts", [] { return std::make_unique<CommandState>(); },
         [](QObject& o, const auto& e) { static_cast<CommandState&>(o).loadShortcuts(e); },
         [](QObject& o) { return static_cast<CommandState&>(o).shortcuts().size(); }},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        const std::unique_ptr<QObject> owner = reader.make();
        {
            // While the held pool blocks the shared workers, 51 loads queue as one waiting piece
            // of work; that read uses the last folders asked for, which hold one entry.
            HeldPool held;
            for (int i = 0; i < 50; ++i)
                reader.load(*owner, none);
            reader.load(*owner, one);
            EXPECT_EQ(BackgroundWork::shared().waiting(), 1) << "the first read; the others wait as one";
            held.release();
        }
        // Checked after the block closes, once the held pool has been released and left scope.
        EXPECT_EQ(reader.count(*owner), 1) << "the last folders asked for";
        {
            HeldPool held;
            // With every worker slot taken, the load is refused and waits for room instead of
            // being dropped.
            held.fill();
            reader.load(*owner, none);
            EXPECT_EQ(BackgroundWork::shared().waitingForRoom(), 1);
            held.release();
        }
        EXPECT_EQ(reader.count(*owner), 0) << "the refused load, once there was room";
    }
}

TEST(AppsLibrary, RunningFirstThenLiveViewsThenTheRest)
{
    const auto app = [](const char* name, const char* id) {
        return CatalogApp{
            QString::fromUtf8(name), QString::fromUtf8(name), QString::fromUtf8(id), std::nullopt, {}};
    };
    const QList<CatalogApp> catalog{
        app("Alpha", "a"), app("Browser", "b"), app("Calendar", "c"), app("Dino", "d"),
        CatalogApp{QStringLiteral("Echo"), QStringLiteral("Echo"), std::nullopt, std::nullopt, {}}};
    const auto live = [](const CatalogApp& a) {
        return a.bundleID == QStringLiteral("c") || a.bundleID == QStringLiteral("d");
    };
    // Running ids come first in the order given ("d", then "b"), with the empty id ignored. Then
    // come live views not already placed ("c"), and then the rest in catalog order: Dino, Browser,
    // Calendar, Alpha, Echo.
    EXPECT_EQ(
        names(AppsLibrary::ordered(catalog, {QStringLiteral("d"), QStringLiteral("b"), QString()}, live)),
        (QStringList{QStringLiteral("Dino"), QStringLiteral("Browser"), QStringLiteral("Calendar"),
                     QStringLiteral("Alpha"), QStringLiteral("Echo")}));
    EXPECT_EQ(names(AppsLibrary::ordered(catalog, {})), names(catalog))
        << "nothing runs: the catalog's order";
}

TEST(AppsHub, OpeningATileShowsItsMiniViewAndOpenStartsOrRaisesIt)
{
    Installed installed;
    ManualWorkspace workspace;
    AppsState apps;
    apps.start(workspace);
    AppsHub hub(apps);
    RecordingLauncher launcher;
    hub.setLauncher(&launcher);
    QSignalSpy loaded(&hub.catalog(), &AppCatalog::appsChanged);
    hub.catalog().load(installed.environment);
    ASSERT_TRUE(loaded.wait(5000));
    // All six installed entries appear in the library.
    EXPECT_EQ(hub.library().count(), 6);

    const QString top = QString::fromStdString((installed.dir / "applications/top.desktop").string());
    hub.open(top);
    EXPECT_EQ(hub.selectedPath(), top) << "a tile opens the mini view";
    EXPECT_TRUE(launcher.started.isEmpty()) << "and starts nothing by itself";
    hub.launch();
    ASSERT_EQ(launcher.started.size(), 1);
    // The Exec line's words become separate arguments, so the quoted "1 5" stays one argument;
    // Path becomes the working folder.
    EXPECT_EQ(launcher.started[0],
              (QStringList{DesktopApps::currentTerminal(), QStringLiteral("-e"), QStringLiteral("top"),
                           QStringLiteral("-d"), QStringLiteral("1 5")}))
        << "a terminal entry runs in the user's terminal, its words as arguments";
    EXPECT_EQ(launcher.directories[0], QStringLiteral("/tmp"));

    // A running application is raised, not started again.
    apps.setKnownApps({{QStringLiteral("xterm"), QStringLiteral("XTerm"), QString()}});
    // With xterm known and one of its windows open, launching the XTerm tile activates window 7
    // and starts nothing.
    workspace.setWindows({window(7, 70, "xterm", "XTerm")});
    const QString xterm = QString::fromStdString((installed.dir / "applications/xterm.desktop").string());
    EXPECT_TRUE(hub.runningApp(*hub.catalog().app(xterm)));
    hub.open(xterm);
    hub.launch();
    EXPECT_EQ(launcher.started.size(), 1);
    EXPECT_EQ(workspace.activeWindow(), 7u);
    EXPECT_EQ(hub.library().data(hub.library().index(0), AppsLibraryModel::NameRole).toString(),
              QStringLiteral("XTerm"))
        << "running applications lead the grid";
    EXPECT_TRUE(hub.library().data(hub.library().index(0), AppsLibraryModel::RunningRole).toBool());
    // Going back clears the selected path and closes the mini view.
    hub.back();
    EXPECT_EQ(hub.selectedPath(), QString());
}

TEST(AppIcons, ByApplicationIDOnceFound)
{
    Installed installed;
    AppIcons icons(installed.environment);
    // Icons are looked up by application id; an empty, missing or unknown id gives an empty
    // string.
    EXPECT_EQ(icons.icon(QStringLiteral("org.example.Browser")),
              QString::fromStdString((installed.dir / "red.png").string()));
    EXPECT_EQ(icons.icon(QStringLiteral("sub-alpha2")), QString())
        << "found through its subfolder, without an icon";
    EXPECT_EQ(icons.icon(QString()), QString());
    EXPECT_EQ(icons.icon(std::nullopt), QString());
    EXPECT_EQ(icons.icon(QStringLiteral("no.such.app")), QString());
    EXPECT_FALSE(icons.image(QStringLiteral("org.example.Browser")).isNull());
    // Found icons are kept: the entry going away does not lose it.
    std::filesystem::remove(installed.dir / "applications/org.example.Browser.desktop");
    // The icon found before the entry file was removed is still returned.
    EXPECT_FALSE(icons.icon(QStringLiteral("org.example.Browser")).isEmpty());
}
