// The main window on a private X server with a window manager (openbox):
// whether it is listed in the task bar follows the user's choice, before it
// is mapped, while it is mapped and after its native window is made again;
// Home's swaying tree stops while nobody can see the window.
#include "MainFixture.h"
#include "XvfbSession.h"

#include "UI/Main/Window/MainWindowController.h"
#include "UI/Main/Window/TaskbarListing.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

Q_IMPORT_QML_PLUGIN(Quelby_MainPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ShieldPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)

namespace {

XvfbSession* server = nullptr;

bool eventually(const std::function<bool()>& condition, int ms = 5000)
{
    return QTest::qWaitFor(condition, ms);
}

class MainWindowX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server || !server->serverRunning() || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no X server: " << (server ? server->problem() : "not started");
        if (!server->windowManagerRunning())
            GTEST_SKIP() << "no window manager: " << server->problem();
    }
};

class MainWindowX11States : public MainWindowX11, public corvel::test::MainFixture {};

QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (!item || item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

} // namespace

TEST_F(MainWindowX11, TheTaskbarListingFollowsTheChoice)
{
    QWindow window;
    window.resize(300, 200);
    TaskbarListing listing(window, false);
    window.create();
    EXPECT_EQ(TaskbarListing::skipsTaskbar(window), true) << "set before the window manager sees it";
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(eventually([&] { return TaskbarListing::skipsTaskbar(window) == true; }))
        << "kept when the window is mapped";

    listing.setListed(true);
    EXPECT_TRUE(eventually([&] { return TaskbarListing::skipsTaskbar(window) == false; }))
        << "the window manager lists it again";
    listing.setListed(false);
    EXPECT_TRUE(eventually([&] { return TaskbarListing::skipsTaskbar(window) == true; }));

    // A native window made again starts with the hint.
    window.destroy();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(eventually([&] { return TaskbarListing::skipsTaskbar(window) == true; }));
}

TEST_F(MainWindowX11States, TheMainWindowOffTheTaskbarAndBack)
{
    defaults->setBool(MainPrefs::showInDockKey, false);
    auto center = this->center();
    center->showMain(std::nullopt);
    ASSERT_NE(center->mainController(), nullptr);
    QQuickWindow* window = center->mainController()->window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(eventually([&] { return TaskbarListing::skipsTaskbar(*window) == true; }));
    center->mainContext()->setShowInDock(true);
    EXPECT_TRUE(eventually([&] { return TaskbarListing::skipsTaskbar(*window) == false; }));
    EXPECT_EQ(defaults->boolean(MainPrefs::showInDockKey), true);

    // Closing only hides it: the same native window comes back.
    const WId id = window->winId();
    window->close();
    EXPECT_TRUE(eventually([&] { return !window->isVisible(); }));
    center->showMain(std::nullopt);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->winId(), id);
}

TEST_F(MainWindowX11States, TodaysTreeSwaysOnlyWhileTheWindowIsSeen)
{
    auto center = this->center();
    center->showMain(MainSection::Home);
    ASSERT_NE(center->mainController(), nullptr);
    QQuickWindow* window = center->mainController()->window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QPointer<QQuickItem> plant;
    ASSERT_TRUE(eventually([&] {
        plant = findItem(window->contentItem(), QStringLiteral("scenePlant"));
        return !plant.isNull();
    }));
    const auto swaying = [&] { return plant && plant->property("swaying").toBool(); };
    EXPECT_TRUE(eventually(swaying));
    int frames = 0;
    QObject::connect(window, &QQuickWindow::afterRendering, window, [&frames] { ++frames; });
    // Losing the focus to the cover or to the window manager redraws the
    // window once or twice; after that it should hold still.
    const auto stillFor = [&](int ms) {
        QTest::qWait(200);
        frames = 0;
        QTest::qWait(ms);
        return frames;
    };

    // Fully covered by another window: the server says so, Qt does not.
    QWindow cover;
    cover.setFlags(Qt::BypassWindowManagerHint | Qt::FramelessWindowHint);
    cover.setGeometry(window->screen()->geometry());
    cover.show();
    EXPECT_TRUE(eventually([&] { return !swaying(); })) << "covered";
    EXPECT_EQ(stillFor(400), 0) << "no frame while covered";
    cover.hide();
    EXPECT_TRUE(eventually(swaying)) << "uncovered";

    // Minimised: the window manager unmaps it.
    window->showMinimized();
    EXPECT_TRUE(eventually([&] { return !swaying(); })) << "minimised";
    EXPECT_EQ(stillFor(400), 0) << "no frame while minimised";
    window->showNormal();
    window->requestActivate();
    EXPECT_TRUE(eventually(swaying)) << "shown again";

    // Another section: Home's page, and its tree, are gone.
    center->showMain(MainSection::Plan);
    EXPECT_TRUE(eventually([&] { return plant.isNull(); })) << "another section";
}

int main(int argc, char** argv)
{
    XvfbSession xvfb(1512, 982, true);
    server = &xvfb;
    if (xvfb.serverRunning()) {
        ::setenv("DISPLAY", xvfb.display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // No session bus of the user's.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
