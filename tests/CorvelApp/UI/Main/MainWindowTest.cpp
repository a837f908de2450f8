// The main context, the window's controller and the window centre over real
// states and a real window on the offscreen platform (one 1512 x 982 screen):
// sections chosen and stored, the window shown, closed, minimised and quit,
// its rectangle kept and restored, onboarding and the permissions prompt.
#include "MainFixture.h"

#include "Panel/CorvelConfig.h"
#include "Platform/PermissionProbe.h"
#include "UI/Main/Window/MainWindowController.h"
#include "UI/Main/Window/MainWindowRules.h"

#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <fstream>

// Registers each statically linked QML module, so that the pages the windows load can resolve
// their imports.
Q_IMPORT_QML_PLUGIN(Quelby_MainPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ShieldPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)

using corvel::test::MainFixture;

namespace {

// Converts to std::string so that gtest compares with plain string literals and prints readable
// failures.
std::string str(const QString& text)
{
    return text.toStdString();
}

// The members used below (defaults, model, states, center, lines, delays, dir, account) come from
// MainFixture.
class MainWindowTest : public ::testing::Test, public MainFixture {
protected:
    // Empty when the key is absent, which is how the tests tell "not written" from "written".
    std::optional<QString> stored(const QString& key) const { return defaults->string(key); }
    std::optional<bool> flag(const QString& key) const { return defaults->boolean(key); }
    QQuickWindow* window(WindowCenter& c) const
    {
        // Null until the centre has made a controller, so tests can call it before anything is
        // shown.
        return c.mainController() ? c.mainController()->window() : nullptr;
    }
    // Spins the event loop so that show, close, move and minimise events reach the window and its
    // listeners before the checks.
    void settle(int ms = 50) { QTest::qWait(ms); }
};

} // namespace

TEST_F(MainWindowTest, TheContextSelectsAndStoresSections)
{
    // The stored name is capitalised here, yet it is read as Focus, so reading the stored section
    // ignores letter case.
    defaults->setString(MainPrefs::sectionKey, QStringLiteral("Focus"));
    // The third argument turns persistence on; the next test passes false and checks that nothing
    // is written.
    MainContext context(states(), MainPrefs(*defaults), true);
    EXPECT_EQ(context.section(), MainSection::Focus) << "the stored section, in any case";

    // Records the section and the fade flag as they stand at each sectionChanged, so the order and
    // the animation can be checked together.
    std::vector<std::pair<MainSection::Value, bool>> seen;
    QObject::connect(&context, &MainContext::sectionChanged, &context,
                     [&] { seen.emplace_back(context.section(), context.animatingSection()); });

    // A user's choice is written to the store as the section's lowercase name, "plan" here.
    context.select(MainSection::Plan);
    EXPECT_EQ(stored(MainPrefs::sectionKey), QStringLiteral("plan"));
    // The key is removed first, so that a write by the repeated select would be visible.
    defaults->remove(MainPrefs::sectionKey);
    context.select(MainSection::Plan);
    EXPECT_FALSE(stored(MainPrefs::sectionKey)) << "selecting the shown section stores nothing";
    // setSection is the window's own change. It publishes without the fade, and it clears the flag
    // that the select above left set.
    context.setSection(MainSection::Settings);
    ASSERT_EQ(seen.size(), 2u) << "selecting the shown section publishes nothing";
    EXPECT_EQ(seen[0], std::make_pair(MainSection::Plan, true)) << "the user's choice fades in";
    EXPECT_EQ(seen[1], std::make_pair(MainSection::Settings, false)) << "the window's own change does not";
    EXPECT_FALSE(context.animatingSection());

    // The open-section request takes a section's name only.
    context.openSection(QStringLiteral("ACCOUNT"));
    EXPECT_EQ(context.section(), MainSection::Account);
    // An unknown name, an integer and a null QVariant are each ignored, so the section stays
    // Account.
    context.openSection(QStringLiteral("garden"));
    context.openSection(42);
    context.openSection(QVariant());
    EXPECT_EQ(context.section(), MainSection::Account);
}

TEST_F(MainWindowTest, AContextThatDoesNotPersistReadsButNeverWrites)
{
    // The stored values differ from the defaults, so the checks below can tell that they were
    // read.
    defaults->setString(MainPrefs::sectionKey, QStringLiteral("corvel"));
    defaults->setBool(MainPrefs::showInDockKey, false);
    defaults->setBool(MainPrefs::openAtQuitKey, true);
    MainContext context(states(), MainPrefs(*defaults), false);
    EXPECT_EQ(context.section(), MainSection::Corvel);
    EXPECT_FALSE(context.showInDock());

    std::vector<std::pair<bool, bool>> listings;
    // Collects each (listed, raise) pair the context asks the platform for, in place of any real
    // Dock change.
    context.applyListing = [&](bool listed, bool raise) { listings.emplace_back(listed, raise); };
    context.select(MainSection::Home);
    // Showing in the Dock is one request; the reset is the other. Neither touches the store in
    // this mode.
    context.setShowInDock(true);
    context.resetAllSettings();
    EXPECT_EQ(stored(MainPrefs::sectionKey), QStringLiteral("corvel"));
    EXPECT_EQ(flag(MainPrefs::showInDockKey), false);
    EXPECT_EQ(flag(MainPrefs::openAtQuitKey), true);
    // The window still follows the choice.
    ASSERT_EQ(listings.size(), 2u);
    EXPECT_EQ(listings[0], std::make_pair(true, true)) << "listed again, and brought forward";
    EXPECT_EQ(listings[1], std::make_pair(true, false)) << "the reset lists it without bringing it forward";
    EXPECT_EQ(context.section(), MainSection::Settings);
}

TEST_F(MainWindowTest, TheSettingsResetRestoresTheDefaults)
{
    // The config is changed in two ways, so that the reset has something to restore.
    CorvelConfig changed = model->config();
    changed.behavior.sounds = !changed.behavior.sounds;
    changed.tabs = {CorvelPage::notes};
    model->setConfig(changed);
    defaults->setBool(MainPrefs::openAtQuitKey, true);
    MainContext context(states(), MainPrefs(*defaults), true);
    context.setShowInDock(false);
    EXPECT_EQ(flag(MainPrefs::showInDockKey), false);
    QSignalSpy dock(&context, &MainContext::showInDockChanged);
    context.select(MainSection::Settings);
    // Removing the key shows that the reset writes the section again even though Settings is
    // already shown.
    defaults->remove(MainPrefs::sectionKey);

    context.resetAllSettings();
    EXPECT_TRUE(model->config() == CorvelConfig::defaultConfig());
    EXPECT_FALSE(defaults->contains(MainPrefs::openAtQuitKey));
    EXPECT_FALSE(defaults->contains(MainPrefs::showInDockKey));
    EXPECT_EQ(stored(MainPrefs::sectionKey), QStringLiteral("settings"))
        << "stored again though already shown";
    EXPECT_TRUE(context.showInDock());
    // The flag goes from false to true exactly once, so the spy counts a single signal.
    EXPECT_EQ(dock.count(), 1);
}

TEST_F(MainWindowTest, ShowingClosingAndQuitting)
{
    // Each call makes a fresh window centre; its main controller is made lazily.
    auto c = center();
    ASSERT_EQ(c->mainController(), nullptr) << "nothing is made before it is asked for";
    c->showMain(std::nullopt);
    // On failure this prints the controller's load error, or nothing if no controller exists.
    ASSERT_NE(window(*c), nullptr) << (c->mainController() ? str(c->mainController()->error()) : "");
    QQuickWindow* made = window(*c);
    settle();
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(str(made->title()), "Quelby");
    EXPECT_EQ(made->color(), QColor(7, 16, 10));
    EXPECT_EQ(c->mainContext()->section(), MainSection::Home);
    // lines holds one WINDOW entry for each time a window is brought forward.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(str(lines[0]), "WINDOW id=" + std::to_string(made->winId()) + " title=Quelby");
    EXPECT_EQ(flag(MainPrefs::openAtQuitKey), true);
    // Nothing saved: the first size on this screen, centred.
    EXPECT_EQ(made->geometry(), QRect(96, 81, 1320, 820));

    // Another request switches the page of the same window, in place.
    made->setPosition(40, 30);
    // The wait lets the move land, so the frame saved from it can be checked below.
    settle();
    std::vector<bool> animated;
    QObject::connect(c->mainContext(), &MainContext::sectionChanged, made,
                     [&] { animated.push_back(c->mainContext()->animatingSection()); });
    c->showMain(MainSection::Settings);
    EXPECT_EQ(window(*c), made);
    EXPECT_EQ(c->mainContext()->section(), MainSection::Settings);
    // A section requested through showMain arrives as the window's own change, so it does not fade
    // in.
    EXPECT_EQ(animated, std::vector<bool>{false});
    EXPECT_EQ(made->position(), QPoint(40, 30));
    EXPECT_EQ(MainPrefs(*defaults).frame(), QRect(40, 30, 1320, 820)) << "the rectangle follows the window";

    // Closing hides the window; showing brings the same one back on its section.
    made->close();
    settle();
    EXPECT_FALSE(made->isVisible());
    // A close clears the reopen flag, and showing the window again sets it.
    EXPECT_EQ(flag(MainPrefs::openAtQuitKey), false);
    c->showMain(std::nullopt);
    settle();
    EXPECT_EQ(window(*c), made);
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(c->mainContext()->section(), MainSection::Settings);
    EXPECT_EQ(flag(MainPrefs::openAtQuitKey), true);

    // Minimised at quit counts as closed.
    made->showMinimized();
    settle();
    // willQuit records a minimised window as not open, while its last frame is kept.
    c->mainController()->willQuit();
    EXPECT_EQ(flag(MainPrefs::openAtQuitKey), false);
    EXPECT_EQ(MainPrefs(*defaults).frame(), QRect(40, 30, 1320, 820));
}

TEST_F(MainWindowTest, QuittingWithTheWindowOpenReopensItWhereItWas)
{
    {
        auto c = center();
        c->showMain(MainSection::Plan);
        settle();
        window(*c)->setGeometry(200, 120, 1100, 700);
        settle();
        c->mainController()->willQuit();
        // The desktop closes the window as the app ends: quitting recorded it already.
        window(*c)->close();
    }
    EXPECT_EQ(flag(MainPrefs::openAtQuitKey), true);
    auto next = center();
    next->showMain(std::nullopt);
    settle();
    // The frame and the section saved at quit are both restored.
    EXPECT_EQ(window(*next)->geometry(), QRect(200, 120, 1100, 700));
    EXPECT_EQ(next->mainContext()->section(), MainSection::Plan);
}

TEST_F(MainWindowTest, SavedRectanglesThatCannotBeUsedAsTheyAre)
{
    struct Row {
        const char* why;
        QRect saved;
        QRect frame;
    } rows[] = {
        {"smaller than the minimum: widened from its corner", QRect(50, 60, 600, 400),
         QRect(50, 60, 980, 640)},
        {"on a screen that is gone: centred on this one", QRect(2000, 100, 1200, 800),
         QRect(96, 81, 1320, 820)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        MainPrefs(*defaults).setFrame(row.saved);
        auto c = center();
        c->showMain(std::nullopt);
        settle();
        EXPECT_EQ(window(*c)->geometry(), row.frame);
    }
}

TEST_F(MainWindowTest, AWindowThatIsNotRememberedOpensCentredAndWritesOnlyItsRectangleAtQuit)
{
    MainPrefs(*defaults).setFrame(QRect(50, 60, 1000, 700));
    defaults->setBool(MainPrefs::openAtQuitKey, false);
    defaults->setString(MainPrefs::sectionKey, QStringLiteral("focus"));
    auto c = center();
    // With remembering off, the saved frame, the section and the reopen flag are neither used nor
    // written.
    c->remembersMainWindow = false;
    c->showMain(MainSection::Account);
    settle();
    QQuickWindow* made = window(*c);
    // The saved frame (50, 60, 1000, 700) is ignored; the window gets the centred default.
    EXPECT_EQ(made->geometry(), QRect(96, 81, 1320, 820));
    EXPECT_EQ(flag(MainPrefs::openAtQuitKey), false);
    // Account is shown, yet the stored focus section is left as it was.
    EXPECT_EQ(stored(MainPrefs::sectionKey), QStringLiteral("focus"));
    made->setPosition(10, 20);
    settle();
    EXPECT_EQ(MainPrefs(*defaults).frame(), QRect(50, 60, 1000, 700)) << "moving it saves nothing";
    c->mainController()->willQuit();
    EXPECT_EQ(flag(MainPrefs::openAtQuitKey), false);
    // Regression: a demonstration run used to save its frame at quit over the user's own.
    EXPECT_EQ(MainPrefs(*defaults).frame(), QRect(50, 60, 1000, 700)) << "nor does quitting";
}

TEST_F(MainWindowTest, OneControllerAndNoWindowWithoutTheModel)
{
    auto c = center();
    // Without a model, showMain makes no controller at all.
    c->model = nullptr;
    c->showMain(MainSection::Plan);
    EXPECT_EQ(c->mainController(), nullptr);
    c->model = model.get();
    c->showMain(std::nullopt);
    // The second request reuses the controller and the window, but it still logs a bring-forward
    // line.
    MainWindowController* first = c->mainController();
    QQuickWindow* made = window(*c);
    c->showMain(std::nullopt);
    EXPECT_EQ(c->mainController(), first);
    EXPECT_EQ(window(*c), made);
    EXPECT_EQ(lines.size(), 2) << "each request brings the window forward";
}

TEST_F(MainWindowTest, TheContextsRequestsReachTheirOwners)
{
    auto c = center(nullptr, {}, false);
    int opened = 0;
    QStringList moments;
    // These hooks receive the context's requests, so the counts show that each request was
    // delivered once.
    c->openCorvel = [&] { ++opened; };
    c->playMoment = [&](const QString& name) { moments << name; };
    c->showMain(std::nullopt);
    settle();
    MainContext& context = *c->mainContext();
    context.openCorvel();
    context.playMoment(QStringLiteral("charging"));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(moments, QStringList{QStringLiteral("charging")});
    // The context reports the window's geometry as a QRectF.
    EXPECT_EQ(context.windowFrame(), QRectF(window(*c)->geometry()));
    // Without an onboarding view, asking to sign in opens nothing.
    context.signIn();
    // The empty URL means there is no onboarding view to load.
    EXPECT_EQ(c->onboardingWindow(), nullptr);
}

namespace {

// A stand-in for the onboarding view: a page with the properties and the
// signal the window centre gives and listens to.
QUrl onboardingView(const corvel::test::TempDir& dir)
{
    // The page is written into the fixture's temporary directory, so each test gets its own copy.
    const std::filesystem::path file = dir.path() / "OnboardingView.qml";
    std::ofstream(file) << "import QtQuick\n"
                           "Item {\n"
                           "    property var account\n"
                           "    property var loginItem\n"
                           "    property var model\n"
                           "    property var permissions\n"
                           "    signal finished()\n"
                           "}\n";
    // A local-file URL is what the window centre loads its onboarding page from.
    return QUrl::fromLocalFile(QString::fromStdString(file.string()));
}

} // namespace

TEST_F(MainWindowTest, OnboardingStepsAndItsWindow)
{
    auto without = center(nullptr, {}, false);
    // It returns false when no view is configured, but the step is still set.
    EXPECT_FALSE(without->showOnboarding(7)) << "no onboarding view yet";
    // Steps range from 0 to 3, so 7 becomes 3 and −2 becomes 0.
    EXPECT_EQ(without->onboarding().step(), 3) << "the step is clamped, not refused";
    without->showOnboarding(-2);
    EXPECT_EQ(without->onboarding().step(), 0);

    auto c = center(nullptr, onboardingView(dir));
    ASSERT_TRUE(c->showOnboarding(7));
    QQuickWindow* first = c->onboardingWindow();
    ASSERT_NE(first, nullptr);
    settle();
    EXPECT_EQ(c->onboarding().step(), 3);
    EXPECT_EQ(str(first->title()), "Welcome to Quelby");
    EXPECT_EQ(first->size(), QSize(540, 700));
    EXPECT_EQ(first->color(), WindowCenter::ink());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(str(lines[0]), "WINDOW id=" + std::to_string(first->winId()) + " title=Welcome to Quelby");

    // A request with no step raises the open window and keeps its step.
    ASSERT_TRUE(c->showOnboarding(std::nullopt));
    EXPECT_EQ(c->onboardingWindow(), first) << "raised, not made again";
    EXPECT_EQ(c->onboarding().step(), 3);
    EXPECT_EQ(lines.size(), 2);

    // Finishing closes it; the main window opens on Home a quarter second later.
    defaults->setString(MainPrefs::sectionKey, QStringLiteral("plan"));
    // The loaded page is the first child of the window's content item.
    QQuickItem* view = first->contentItem()->childItems().value(0);
    ASSERT_NE(view, nullptr);
    // Emits the page's finished signal through the meta-object, as QML would.
    QMetaObject::invokeMethod(view, "finished");
    settle();
    EXPECT_EQ(c->onboardingWindow(), nullptr);
    EXPECT_EQ(c->mainController(), nullptr);
    // 0.24 s is not yet enough; the further 0.01 s reaches the 0.25 s delay that makes the
    // controller.
    delays.advance(0.24);
    EXPECT_EQ(c->mainController(), nullptr);
    delays.advance(0.01);
    ASSERT_NE(c->mainController(), nullptr);
    EXPECT_EQ(c->mainContext()->section(), MainSection::Home);
    // Opening on Home after onboarding also stores "home".
    EXPECT_EQ(stored(MainPrefs::sectionKey), QStringLiteral("home"));

    // A later request makes a new window; the step was kept.
    c->onboarding().setStep(1);
    ASSERT_TRUE(c->showOnboarding(std::nullopt));
    EXPECT_NE(c->onboardingWindow(), nullptr);
    EXPECT_EQ(c->onboarding().step(), 1);
}

TEST_F(MainWindowTest, TheAccountOpensOnboardingWhenASignInIsNeeded)
{
    struct Row {
        const char* why;
        bool silentStart;
        std::vector<bool> needs; // needsSignIn as it settles, in turn
        std::vector<bool> opens; // whether onboarding is open after each
    } rows[] = {
        {"a normal launch that needs a sign-in", false, {true}, {true}},
        {"at login the first settled value opens nothing", true, {true, false, true}, {false, false, true}},
        {"no sign-in needed", false, {false}, {false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Cleared before the centre is made, so each row starts from the same account state.
        account.setNeedsSignIn(false);
        auto c = center(nullptr, onboardingView(dir));
        // A non-zero step shows when an opening resets it to 0.
        c->onboarding().setStep(2);
        // The first value is set before watching, so watchAccount sees it as the settled value.
        account.setNeedsSignIn(row.needs.front());
        // With silentStart the first settled value is skipped; later changes act as usual.
        c->watchAccount(row.silentStart);
        for (std::size_t i = 0; i < row.needs.size(); ++i) {
            SCOPED_TRACE(i);
            if (i > 0)
                account.setNeedsSignIn(row.needs[i]);
            EXPECT_EQ(c->onboardingWindow() != nullptr, row.opens[i]);
            if (row.opens[i]) {
                EXPECT_EQ(c->onboarding().step(), 0);
            }
            // Closed after each check, so the next value can open it again.
            if (c->onboardingWindow())
                c->onboardingWindow()->close();
            settle(10);
        }
    }
}

TEST_F(MainWindowTest, ThePermissionsAreAskedForOnceAfterSigningIn)
{
    DemoPermissionProbe probe;
    for (AppPermission permission : allPermissions)
        probe.setState(permission, PermissionState::granted);
    // Automation is left not asked, and the first block shows that this alone does not open the
    // prompt.
    probe.setState(AppPermission::automation, PermissionState::notAsked);
    const AccountUser user{QStringLiteral("1"), QStringLiteral("robin@example.com"), std::nullopt,
                           std::nullopt};

    {
        // Everything but automation granted: the key is stored, nothing opens.
        auto c = center(&probe, onboardingView(dir));
        c->watchAccount(false);
        // Adopting a user signs in; the permission check follows about 4 seconds later.
        account.adopt(QStringLiteral("refresh"), user);
        // At 3.9 s nothing is recorded; the key appears only at 4 s.
        delays.advance(3.9);
        EXPECT_FALSE(defaults->contains(WindowCenter::permissionsAskedKey));
        delays.advance(0.1);
        EXPECT_EQ(flag(WindowCenter::permissionsAskedKey), true);
        EXPECT_EQ(c->onboardingWindow(), nullptr);
        account.signOut();
    }
    {
        // Once asked, never again.
        probe.setState(AppPermission::microphone, PermissionState::denied);
        auto c = center(&probe, onboardingView(dir));
        c->watchAccount(false);
        account.adopt(QStringLiteral("refresh"), user);
        delays.advance(5);
        EXPECT_EQ(c->onboardingWindow(), nullptr);
        account.signOut();
    }
    defaults->remove(WindowCenter::permissionsAskedKey);
    {
        // A missing permission opens onboarding at its permissions step.
        auto c = center(&probe, onboardingView(dir));
        c->watchAccount(false);
        account.adopt(QStringLiteral("refresh"), user);
        // The missing microphone opens onboarding at step 2, its permissions step.
        delays.advance(4);
        ASSERT_NE(c->onboardingWindow(), nullptr);
        EXPECT_EQ(c->onboarding().step(), 2);
        c->onboardingWindow()->close();
        settle(10);
        account.signOut();
    }
    defaults->remove(WindowCenter::permissionsAskedKey);
    {
        // Signing in while onboarding is open schedules nothing: it has its own step.
        auto c = center(&probe, onboardingView(dir));
        c->watchAccount(false);
        // Onboarding is opened before the sign-in, so the sign-in schedules no check.
        c->showOnboarding(1);
        account.adopt(QStringLiteral("refresh"), user);
        delays.advance(5);
        EXPECT_FALSE(defaults->contains(WindowCenter::permissionsAskedKey));
        EXPECT_EQ(c->onboarding().step(), 1);
        account.signOut();
    }
    {
        // Regression: without an onboarding view to show the prompt, nothing
        // may be recorded as asked, or the prompt would never come.
        auto c = center(&probe, {}, false);
        c->watchAccount(false);
        account.adopt(QStringLiteral("refresh"), user);
        delays.advance(5);
        EXPECT_FALSE(defaults->contains(WindowCenter::permissionsAskedKey));
        account.signOut();
    }
}
