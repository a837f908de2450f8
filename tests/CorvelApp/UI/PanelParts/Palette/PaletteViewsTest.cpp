// The command palette and the apps page offscreen over fixture desktop
// entries: typing into the field drives the rows, taps run rows and open
// applications. CORVEL_RENDER_DIR=<folder> writes their PNGs.
#include "QuickRender.h"

#include "FeatureFixture.h"

#include "Modules/Apps/AppsState.h"
#include "Modules/AppsHub/AppsHub.h"
#include "Modules/Command/CommandState.h"
#include "Platform/AppLauncher.h"
#include "Platform/Workspace.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <fstream>

// Q_IMPORT_QML_PLUGIN links in the statically built QML plugins, so the inline documents below can
// import Quelby.PanelParts and the modules these parts use.
Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using corvel::test::QuickView;

// Reads the item's "text" property. A null item gives "<missing>", so a lookup that failed shows
// up in the assertion message instead of dereferencing null.
QString text(const QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Creates the parent folders first, because std::ofstream does not create directories and would
// leave the entry unwritten.
void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // anyone reads it.
    std::ofstream(path) << text;
}

// Stands in for the hub's launcher. Each start and openUrl call is recorded and reported as a
// success, so a test can compare the argument lists that would have run.
class RecordingLauncher : public AppLauncher {
public:
    // The second argument is ignored; only the argument list is kept in started.
    bool start(const QStringList& arguments, const QString&) override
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

// Installed applications, each with a drawn icon of its own colour.
struct FixtureApps {
    corvel::test::TempDir dir;
    DesktopApps::Environment environment;

    // Writes one 64 x 64 PNG icon and one .desktop entry per array element into dir, with ids app0
    // to app13 in array order. The tests rely on that order: app0 has the private-window action,
    // app2 is Calculator, app4 is Terminal and app7 is Music.
    FixtureApps()
    {
        const std::pair<const char*, Qt::GlobalColor> apps[] = {
            {"Firefox", Qt::darkRed},
            {"Files", Qt::darkBlue},
            {"Calculator", Qt::darkGray},
            {"Calendar", Qt::darkGreen},
            {"Terminal", Qt::black},
            {"Text Editor", Qt::darkCyan},
            {"Image Viewer", Qt::darkMagenta},
            {"Music", Qt::red},
            {"Videos", Qt::darkYellow},
            {"Settings", Qt::gray},
            {"System Monitor A Long Name", Qt::blue},
            {"Weather", Qt::cyan},
            {"Maps", Qt::green},
            {"Clocks", Qt::magenta},
        };
        int n = 0;
        for (const auto& [name, color] : apps) {
            // n is bumped here, so inside the loop body n is one more than the id's number. For
            // app0, n is 1.
            const std::string id = "app" + std::to_string(n++);
            QImage icon(64, 64, QImage::Format_ARGB32);
            icon.fill(Qt::transparent);
            {
                // The painter lives in its own scope, so painting has ended before icon.save reads
                // the image.
                QPainter p(&icon);
                p.setRenderHint(QPainter::Antialiasing);
                p.setBrush(QColor(color));
                p.setPen(Qt::NoPen);
                // A 56-point rounded square inset 4 points on each side leaves a transparent
                // margin round the colour.
                p.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
            }
            const std::string iconPath = (dir / (id + ".png")).string();
            icon.save(QString::fromStdString(iconPath));
            // Exec and StartupWMClass are both the id. Starting an entry therefore yields the
            // argument list {id}, and a window whose class is the id marks that entry as running.
            // Only the first entry (n == 1, i.e. app0) gets a "New Private Window" desktop action,
            // which the palette lists as a second row.
            writeFile(
                dir / "applications" / (id + ".desktop"),
                std::string("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" + id +
                    "\nIcon=" + iconPath + "\nStartupWMClass=" + id + "\n" +
                    (n == 1 ? "Actions=private;\n[Desktop Action private]\nName=New Private Window\nExec=x\n"
                            : ""));
        }
        // Only this fixture folder is searched, so the catalog and the palette see exactly these
        // 14 entries.
        environment.folders = {(dir / "applications").string()};
    }
};

// cls fills both string fields of the window and id fills both numeric ones. This is enough for
// the apps page to match the class against an entry's StartupWMClass.
Workspace::Window window(quint32 id, const char* cls)
{
    return {id, qint32(id), QString::fromUtf8(cls), QString::fromUtf8(cls), QString(), true};
}

class PaletteViews : public ::testing::Test, protected corvel::test::FeatureFixture {
protected:
    // The palette's index and its shortcut list are both built from the same fixture entries.
    // openApp and close are replaced with recorders. reset() then starts from an empty query,
    // which shows the four suggestion rows.
    void SetUp() override
    {
        command.index().setEntries(AppIndex::index(DesktopApps::listed(apps.environment)));
        command.setShortcuts(CommandState::shortcutsOf(DesktopApps::listed(apps.environment)));
        // The tests compare these ids with "app0" and "app2", i.e. the desktop file's base name.
        command.actions.openApp = [this](const corvel::DesktopEntry& e) { opened.push_back(e.appID()); };
        // Only the number of closes is checked; the bool argument is dropped.
        command.close = [this](bool) { ++closes; };
        command.reset();
    }

    // Rows are found by the object name "commandRow<n>". A missing row or child yields "<missing>"
    // through text().
    QString rowTitle(QuickView& view, int row)
    {
        return text(findIn(view.find("commandRow" + QString::number(row)), "rowTitle"));
    }
    QString rowHint(QuickView& view, int row)
    {
        return text(findIn(view.find("commandRow" + QString::number(row)), "rowHint"));
    }
    // findChild searches all descendants by default, so the child may sit at any depth under the
    // row.
    static QQuickItem* findIn(QQuickItem* item, const QString& name)
    {
        return item ? item->findChild<QQuickItem*>(name) : nullptr;
    }
    // Counts rows from 0 up to the first missing name. A gap in the numbering would stop the count
    // early.
    int rowCount(QuickView& view)
    {
        int n = 0;
        while (view.find("commandRow" + QString::number(n)))
            ++n;
        return n;
    }
    // Types into the window with the keyboard focus, a key at a time.
    static void type(QuickView& view, const char* keys)
    {
        // Each key goes to the item with active focus, so the field must already hold the focus
        // (checked before the first call).
        for (const char* c = keys; *c; ++c)
            QTest::keyClick(&view.window(), *c);
    }
    void clickAt(QuickView& view, QQuickItem* item)
    {
        // The centre is mapped to scene coordinates, which are the window coordinates QTest
        // expects for a click.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view.window(), Qt::LeftButton, {}, centre.toPoint());
    }

    // Members are built in declaration order, so the kit exists before the fixture apps write
    // their files.
    corvel::test::TestKit kit;
    FixtureApps apps;
    std::vector<std::string> opened;
    int closes = 0;
};

} // namespace

TEST_F(PaletteViews, TypingDrivesTheRows)
{
    // The window is 408 wide, the width the 200-point notch gives the palette.
    // WiderNotchWiderPalette shows 250 points giving 442.
    QuickView view(*kit.services,
                   "import Quelby.PanelParts\nCommandView { width: implicitWidth; height: 330 }",
                   {{"command", QVariant::fromValue(&command)}, {"notch", QSizeF(200, 32)}}, QSize(408, 330));
    ASSERT_EQ(view.error(), "");
    view.window().requestActivate();
    view.settle(150);
    EXPECT_EQ(view.root()->width(), 408) << "a 200-point notch gives the least width";
    // With an empty query the palette shows its four suggestions.
    EXPECT_EQ(rowCount(view), 4) << "the suggestions";
    EXPECT_EQ(rowTitle(view, 0), QStringLiteral("Start a Focus Session"));
    // The selected row shows "↩" in place of its own hint, which row 1 keeps ("Talk").
    EXPECT_EQ(rowHint(view, 0), QStringLiteral("↩")) << "the selected row";
    EXPECT_EQ(rowHint(view, 1), QStringLiteral("Talk"));
    EXPECT_EQ(view.find("commandKey")->property("text").toString(), QStringLiteral("Super+Space"))
        << "the palette key as registered";
    EXPECT_FALSE(view.find("commandClear")->isVisible());
    EXPECT_TRUE(view.find("commandPlaceholder")->isVisible());
    view.save("command-palette-suggestions");

    QQuickItem* input = view.find("commandInput");
    // The focus is asserted before typing, because keyClick delivers to the focused item. Without
    // focus the query would stay empty.
    ASSERT_TRUE(input->hasActiveFocus()) << "the caret is in the field once the palette shows";
    type(view, "fi");
    view.settle(100);
    EXPECT_EQ(command.query(), QStringLiteral("fi"));
    EXPECT_TRUE(view.find("commandClear")->isVisible());
    // "fi" matches the Tray page's keyword "files" and the names of app1 and app0, in that order.
    // The web search row always comes last.
    EXPECT_EQ(rowTitle(view, 0), QStringLiteral("Tray")) << "the Tray page's keyword \"files\"";
    EXPECT_EQ(rowTitle(view, 1), QStringLiteral("Files"));
    EXPECT_EQ(rowTitle(view, 2), QStringLiteral("Firefox"));
    EXPECT_EQ(rowTitle(view, rowCount(view) - 1), QStringLiteral("Search the web for “fi”"))
        << "the web row last";
    // Application rows draw the entry's own icon and hide the tile. The web row draws a glyph on a
    // tile instead.
    EXPECT_TRUE(findIn(view.find("commandRow1"), "rowAppIcon")->isVisible()) << "an application's own icon";
    EXPECT_FALSE(findIn(view.find("commandRow1"), "rowTile")->isVisible());
    EXPECT_TRUE(findIn(view.find("commandRow" + QString::number(rowCount(view) - 1)), "rowTile")->isVisible())
        << "a glyph on its tile";
    view.save("command-palette-typed");

    // Keys append to the query, so it becomes "firef". Only app0 and its private-window action
    // still match.
    type(view, "ref");
    view.settle(100);
    EXPECT_EQ(rowTitle(view, 0), QStringLiteral("Firefox"));
    EXPECT_EQ(rowTitle(view, 1), QStringLiteral("Firefox: New Private Window"));
    // Moving the selection down one puts "↩" on row 1. Row 0 falls back to its "Open" hint.
    command.move(1);
    view.settle(60);
    EXPECT_EQ(rowHint(view, 0), QStringLiteral("Open"));
    EXPECT_EQ(rowHint(view, 1), QStringLiteral("↩"));
    view.save("command-palette-selected");

    // A tap runs the row tapped, not the selected one.
    clickAt(view, view.find("commandRow0"));
    // Row 0 (app0) ran although row 1 was selected, and running it closed the palette once.
    EXPECT_EQ(opened, std::vector<std::string>{"app0"});
    EXPECT_EQ(closes, 1);

    // Return in the field runs the selected row.
    command.reset(QStringLiteral("calc"));
    view.settle(60);
    // Return runs the selected row of the "calc" results, which is app2's entry.
    QTest::keyClick(&view.window(), Qt::Key_Return);
    EXPECT_EQ(opened.back(), "app2");

    // The clear button empties the query and puts the selection back on row 0, which brings the
    // suggestions back.
    clickAt(view, view.find("commandClear"));
    view.settle(60);
    EXPECT_EQ(command.query(), QString());
    EXPECT_EQ(command.selection(), 0);
    EXPECT_EQ(rowCount(view), 4) << "the clear button brings back the suggestions";
}

TEST_F(PaletteViews, WiderNotchWiderPalette)
{
    // Only the width is bound to implicitWidth; the 442-point window matches the width expected
    // for a 250-point notch.
    QuickView view(*kit.services, "import Quelby.PanelParts\nCommandView { width: implicitWidth }",
                   {{"command", QVariant::fromValue(&command)}, {"notch", QSizeF(250, 32)}}, QSize(442, 330));
    ASSERT_EQ(view.error(), "");
    EXPECT_EQ(view.root()->width(), 442);
}

TEST_F(PaletteViews, AppsPageListsRunningAppsFirst)
{
    // A workspace whose windows the test sets by hand through setWindows.
    ManualWorkspace workspace;
    AppsState& running = features.apps();
    // start connects the apps state to this workspace, so the later setWindows call changes which
    // entries count as open.
    running.start(workspace);
    RecordingLauncher launcher;
    AppsHub& hub = features.hub();
    // The hub's Open buttons now reach the recorder instead of starting processes.
    hub.setLauncher(&launcher);

    QuickView view(*kit.services, "import Quelby.PanelParts\nAppsLibraryPage { width: 376; height: 204 }",
                   {{"hub", QVariant::fromValue(&hub)}, {"apps", QVariant::fromValue(&running)}},
                   QSize(376, 204));
    ASSERT_EQ(view.error(), "");
    view.settle(60);
    EXPECT_EQ(text(view.find("appsCount")), QStringLiteral("0 apps · 0 open"))
        << "before the catalog has loaded";

    // The spy is made before load, so the signal is caught even if load emits it at once. wait
    // allows up to five seconds if the load finishes later.
    QSignalSpy loaded(&hub.catalog(), &AppCatalog::appsChanged);
    hub.catalog().load(apps.environment);
    ASSERT_TRUE(loaded.wait(5000));
    // Windows for app7 (Music), app4 (Terminal) and a class with no entry: three open windows in
    // all.
    workspace.setWindows({window(3, "app7"), window(4, "app4"), window(5, "not-installed")});
    view.settle(200);
    EXPECT_EQ(text(view.find("appsCount")), QStringLiteral("14 apps · 3 open"))
        << "a running application without an entry counts as open";
    // The running entries come first in the order of their windows, then app2 (Calculator) as the
    // first entry that is not running.
    EXPECT_EQ(text(findIn(view.find("appTile0"), "appName")), QStringLiteral("Music"));
    EXPECT_EQ(text(findIn(view.find("appTile1"), "appName")), QStringLiteral("Terminal"));
    EXPECT_EQ(text(findIn(view.find("appTile2"), "appName")), QStringLiteral("Calculator"));
    // The running marker is fully opaque on a running tile and fully transparent on the others.
    EXPECT_EQ(findIn(view.find("appTile0"), "appRunning")->property("color").value<QColor>().alpha(), 255);
    EXPECT_EQ(findIn(view.find("appTile2"), "appRunning")->property("color").value<QColor>().alpha(), 0);
    QQuickItem* longName = findIn(view.find("appTile12"), "appName");
    ASSERT_NE(longName, nullptr);
    EXPECT_EQ(longName->property("lineCount").toInt(), 1) << "a long name stays on one line";
    view.save("apps-page");

    // Tapping a tile that is not running only opens the mini view; nothing is started yet.
    clickAt(view, view.find("appTile2"));
    view.settle(60);
    EXPECT_TRUE(launcher.started.isEmpty()) << "a tile opens the mini view, not the application";
    ASSERT_TRUE(view.find("miniView")->isVisible());
    EXPECT_FALSE(view.find("appsGrid")->isVisible());
    EXPECT_EQ(text(view.find("miniName")), QStringLiteral("Calculator"));
    // The mini view's Open starts the entry's Exec line, here {"app2"}.
    clickAt(view, view.find("miniOpen"));
    ASSERT_EQ(launcher.started.size(), 1);
    EXPECT_EQ(launcher.started.front(), QStringList{QStringLiteral("app2")})
        << "its Open button starts the application";
    clickAt(view, view.find("miniBack"));
    view.settle(60);
    EXPECT_TRUE(view.find("appsGrid")->isVisible());
    // Tile 0 is Music, which has window 3. Open raises that window instead of starting the entry
    // again, so started stays at one.
    clickAt(view, view.find("appTile0"));
    view.settle(60);
    clickAt(view, view.find("miniOpen"));
    EXPECT_EQ(launcher.started.size(), 1) << "a running one is raised instead";
    EXPECT_EQ(workspace.activeWindow(), 3u);
}
