// The Settings section and the onboarding window's content drawn offscreen
// over the app's real states, with a permission centre over a demonstration
// session: every card, the switches writing through their owners, the reset's
// two presses, the hot keys' failures, the export's outcome on screen, the
// Google alerts card over a centre of the test's own, and each onboarding
// step. CORVEL_RENDER_DIR=<folder> writes each state as a PNG.
#include "MainFixture.h"
#include "Patience.h"

#include "Modules/Account/AccountState.h"
#include "Modules/Account/LoginItem.h"
#include "Modules/Permissions/PermissionCenter.h"
#include "Platform/HotKeys.h"
#include "UI/Main/Permissions/PermissionsModel.h"
#include "UI/Main/Settings/SettingsModel.h"
#include "UI/Main/Window/OnboardingModel.h"

#include <QCoroTimer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <functional>

#include <fstream>

// Statically linked QML modules must be imported this way so that the views' import of the main
// module resolves.
Q_IMPORT_QML_PLUGIN(Quelby_MainPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)

using corvel::test::QuickView;

// The live-alert centre as the card sees it: its preferences and setters.
class FakeLiveCenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool on READ isOn WRITE setMaster NOTIFY changed)
    Q_PROPERTY(QVariantList types READ typeList NOTIFY changed)
    Q_PROPERTY(int quietStart MEMBER quietStart NOTIFY changed)
    Q_PROPERTY(bool holdDuringFocus READ hold WRITE setHold NOTIFY changed)
    Q_PROPERTY(bool sound READ isSound WRITE setSound NOTIFY changed)
public:
    // The master switch's value; setMaster logs the call and changes it.
    bool on = false;
    // Per-row values set through setType. While a key is missing, typeOn gives that row's default
    // instead.
    QVariantMap types;
    // Written only through setQuietMinutes. Switching quiet hours off shows up in the calls as
    // start and end both -1.
    int quietStart = -1;
    // setHold only logs, so this stays true and the property never reports a change.
    bool holdDuringFocus = true;
    bool sound = false;
    // Each setter appends one line; a bool prints as 1 or 0, which is the form the expected call
    // string uses.
    QStringList calls;

    bool isOn() const { return on; }
    bool hold() const { return holdDuringFocus; }
    bool isSound() const { return sound; }
    // The braces make a list with one element, the whole map, not a list of its values.
    QVariantList typeList() const { return {types}; }
    void setMaster(bool value)
    {
        calls << QStringLiteral("master %1").arg(value);
        on = value;
        Q_EMIT changed();
    }
    Q_INVOKABLE bool typeOn(const QString& key) const
    {
        // A stored value wins; otherwise every row defaults on except the important-only one,
        // which matches the card's first checked states.
        return types.contains(key) ? types.value(key).toBool() : key != QLatin1String("gmail.importantOnly");
    }
    Q_INVOKABLE void setType(const QString& key, bool value)
    {
        calls << QStringLiteral("type %1 %2").arg(key).arg(value);
        types.insert(key, value);
        Q_EMIT changed();
    }
    // Takes start and end in minutes of the day: 1320 and 420 are 22:00 and 07:00. Only the start
    // is stored.
    Q_INVOKABLE void setQuietMinutes(int start, int end)
    {
        calls << QStringLiteral("quiet %1 %2").arg(start).arg(end);
        quietStart = start;
        Q_EMIT changed();
    }
    // Logs only: the hold value and the sound value never change.
    void setHold(bool value) { calls << QStringLiteral("hold %1").arg(value); }
    void setSound(bool value) { calls << QStringLiteral("sound %1").arg(value); }

Q_SIGNALS:
    void changed();
};

namespace {

// Converts to std::string so that gtest prints readable values when a comparison fails.
std::string str(const QString& text)
{
    return text.toStdString();
}

QString text(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

// A missing item counts as not shown.
bool shown(QQuickItem* item)
{
    return item && item->isVisible();
}

// The first item below `item` with this name, through drawn items as well.
QQuickItem* inside(QQuickItem* item, const QString& wanted)
{
    // Depth-first and pre-order over visual children (childItems), returning the first match in
    // child order; QObject-only children are never searched.
    if (!item)
        return nullptr;
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == wanted)
            return child;
        if (QQuickItem* deeper = inside(child, wanted))
            return deeper;
    }
    return nullptr;
}

void click(QuickView& view, QQuickItem* item)
{
    // A fatal failure here returns only from this helper, and the test goes on to its next step.
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible());
    // The item's centre in scene coordinates, which is what the window's mouse event needs.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, centre.toPoint());
    // Gives bindings, animations and queued handlers time to run before the caller checks results.
    view.settle(40);
}

class SettingsViews : public ::testing::Test, public corvel::test::MainFixture {
protected:
    SettingsViews()
    {
        // Same start as the rules tests, except that location stays askable and screen recording
        // is denied, so the list has one row with an Allow button and one that needs the settings
        // page.
        for (AppPermission permission : allPermissions)
            if (permission != AppPermission::automation)
                probe.setState(permission, PermissionState::granted);
        probe.setState(AppPermission::location, PermissionState::notAsked);
        probe.setState(AppPermission::screenRecording, PermissionState::denied);
        probe.setRunning(QStringLiteral("org.x.Xorg"), true);
        // The fixture's base classes are built before these members, so defaults and the states
        // already exist when the context is made.
        context = std::make_unique<MainContext>(states(), MainPrefs(*defaults), false);
        // The context uses this fixture's centre and hot key report instead of real ones.
        context->permissionCenter = &center;
        context->hotKeyReport = &report;
        // Reveal and open requests are recorded instead of handed to the desktop.
        context->revealAction = [this](const QUrl& url) { revealed << url; };
        context->openUrlAction = [this](const QUrl& url) { opened << url; };
    }

    std::unique_ptr<QuickView> settingsPage(const QVariantMap& more = {})
    {
        // The context is always passed; a test's extra properties are added on top, for example an
        // alerts centre.
        QVariantMap properties{{QStringLiteral("context"), QVariant::fromValue(context.get())}};
        properties.insert(more);
        auto view = std::make_unique<QuickView>(
            *kit.services, QStringLiteral("import Quelby.Main\nSettingsSection { width: 820; height: 3600 }"),
            properties, QSize(820, 3600));
        EXPECT_EQ(str(view->error()), "");
        // Any QML error shows in the failure message; settling lets the cards load and lay out.
        view->settle(80);
        return view;
    }

    DemoPermissionProbe probe;
    // The permissions' pauses take no time unless a test gives them some.
    std::chrono::milliseconds pauses{0};
    // Pauses finish at once unless a test sets a length, in which case a real QCoro timer waits.
    // The member order puts probe before center.
    PermissionCenter center{probe, *defaults, [this](std::chrono::milliseconds) -> QCoro::Task<> {
                                if (pauses.count() > 0)
                                    co_await QCoro::sleepFor(pauses);
                            }};
    // Hot key registration outcomes that the shortcut rows read; tests write into it directly.
    HotKeyReport report;
    std::unique_ptr<MainContext> context;
    // URLs the page asked to reveal or to open, in order.
    QList<QUrl> revealed;
    QList<QUrl> opened;
};

TEST_F(SettingsViews, EveryCardInItsOrderWithoutAnAlertsCentre)
{
    auto view = settingsPage();
    QQuickItem* cards = view->find(QStringLiteral("settingsCards"));
    ASSERT_NE(cards, nullptr);
    QStringList order;
    // Only visible cards with height count, so a card hidden for lack of an alerts centre is left
    // out of the order.
    for (QQuickItem* child : cards->childItems())
        if (child->isVisible() && child->height() > 0)
            order << child->objectName();
    const QStringList expected =
        QString::fromLatin1("generalCard permissionsCard trayCard aiCard yourDataCard "
                            "hotkeysCard appearanceCard privacyCard aboutCard resetCard")
            .split(QLatin1Char(' '));
    EXPECT_EQ(order, expected);
    // The permissions list shows this session: location can be asked, screen
    // recording is missing, and the X server is a target.
    EXPECT_TRUE(shown(
        inside(view->find(QStringLiteral("permissionRow_location")), QStringLiteral("permissionAllow"))));
    // Screen recording's button reads as a settings trip rather than an Allow, because the session
    // reports it denied.
    EXPECT_EQ(text(inside(inside(view->find(QStringLiteral("permissionRow_screenRecording")),
                                 QStringLiteral("permissionAllow")),
                          QStringLiteral("pillTitle"))),
              QStringLiteral("Allow in Settings"));
    EXPECT_TRUE(shown(view->find(QStringLiteral("target_org.x.Xorg"))));
    EXPECT_EQ(text(inside(view->find(QStringLiteral("allowEverything")), QStringLiteral("primaryTitle"))),
              QStringLiteral("Allow everything"));
    // The version line and model line show the values of the test build.
    EXPECT_EQ(text(view->find(QStringLiteral("versionLine"))), QStringLiteral("Version dev, build 0"));
    EXPECT_EQ(text(view->find(QStringLiteral("aiModel"))), QStringLiteral("Model: zai.glm-5"));
    view->save(QStringLiteral("settings-section"));
}

TEST_F(SettingsViews, SwitchesWriteThroughTheirOwners)
{
    auto view = settingsPage();
    // The click mode choice writes openOnHover false into the model's config, and the chooser
    // shows as selected.
    click(*view, view->find(QStringLiteral("onClick")));
    EXPECT_FALSE(model->config().behavior.openOnHover);
    EXPECT_TRUE(view->find(QStringLiteral("onClick"))->property("selected").toBool());
    click(*view, inside(view->find(QStringLiteral("sounds")), QStringLiteral("rowSwitch")));
    EXPECT_FALSE(model->config().behavior.sounds);

    // The clipboard switch writes false under the AI feature's defaults key.
    click(*view, inside(view->find(QStringLiteral("clipboardOffer")), QStringLiteral("rowSwitch")));
    EXPECT_EQ(features.ai().defaults().boolean(QStringLiteral("clipboard.offer")), false);

    // With no key anywhere the helper is off either way; switched off it says so at once.
    QQuickItem* ai = view->find(QStringLiteral("planWithAI"));
    // With no key available the helper is off either way; the switch writes the preference, and
    // the row and status change to the off wording.
    click(*view, inside(ai, QStringLiteral("rowSwitch")));
    EXPECT_EQ(features.ai().defaults().boolean(QStringLiteral("ai.enabled")), false);
    EXPECT_EQ(text(inside(ai, QStringLiteral("rowDetail"))),
              QStringLiteral("Switched off. Nothing is sent anywhere."));
    EXPECT_EQ(text(view->find(QStringLiteral("aiStatus"))), QStringLiteral("Off"));

    // Open at login is the user's decision from then on.
    click(*view, inside(view->find(QStringLiteral("openAtLogin")), QStringLiteral("rowSwitch")));
    // Any toggle of this switch records that the user has decided, whichever way it went.
    EXPECT_EQ(features.ai().defaults().boolean(LoginItem::decidedKey), true);
}

TEST_F(SettingsViews, ResetNeedsASecondPressWithinItsWindow)
{
    auto view = settingsPage();
    // The section starts somewhere else, so the reset's return to Settings can be seen.
    context->setSection(MainSection::Plan);
    QQuickItem* reset = view->find(QStringLiteral("resetButton"));
    // The first press only arms the button: its title asks for a second press and nothing is reset
    // yet.
    click(*view, reset);
    EXPECT_EQ(reset->property("title").toString(), QStringLiteral("Click again to reset"));
    EXPECT_EQ(context->section(), MainSection::Plan);
    // The window passes: the button disarms.
    QObject* disarm = view->root()->findChild<QObject*>(QStringLiteral("resetDisarm"));
    ASSERT_NE(disarm, nullptr);
    // Emitting the timer's triggered signal directly stands for the window running out, without
    // waiting for it.
    QMetaObject::invokeMethod(disarm, "triggered");
    view->settle(20);
    EXPECT_EQ(reset->property("title").toString(), QStringLiteral("Reset all settings"));
    // Two presses inside the window: the first arms, the second resets and moves the context to
    // the Settings section, and the button disarms again.
    click(*view, reset);
    click(*view, reset);
    EXPECT_EQ(context->section(), MainSection::Settings);
    EXPECT_EQ(reset->property("title").toString(), QStringLiteral("Reset all settings"));
}

TEST_F(SettingsViews, AHotKeyTheDesktopRefusedSaysSoUntilItWorksAgain)
{
    auto view = settingsPage();
    // The detail lines of the first two shortcut rows, which hold the failure text.
    QQuickItem* search = inside(view->find(QStringLiteral("hotkey_0")), QStringLiteral("rowDetail"));
    QQuickItem* talk = inside(view->find(QStringLiteral("hotkey_1")), QStringLiteral("rowDetail"));
    EXPECT_EQ(text(search), QStringLiteral("Open the command bar from anywhere."));
    // After these records, row 0 reports another app holding the shortcut, and row 1 reports that
    // the desktop refused it.
    report.record(1, 10);
    report.record(2, 3);
    report.record(9, 10);
    view->settle(20);
    EXPECT_EQ(text(search),
              QStringLiteral("Open the command bar from anywhere. Another app already uses this "
                             "shortcut. Open the corvel from the tray icon instead."));
    EXPECT_EQ(text(talk),
              QStringLiteral("Starts a voice request. The desktop did not accept this shortcut. Open "
                             "the corvel from the tray icon instead."));
    view->save(QStringLiteral("settings-hotkeys-failed"));
    // This record for the first shortcut puts row 0 back to its plain detail.
    report.record(1, 0);
    view->settle(20);
    EXPECT_EQ(text(search), QStringLiteral("Open the command bar from anywhere."));
}

// Each shortcut shows the key the app registers, in this desktop's key names.
TEST_F(SettingsViews, TheShortcutsShowTheKeysTheAppRegisters)
{
    auto view = settingsPage();
    // Collects the key cap texts of one row depth-first in child order, joined with spaces; a
    // missing row gives an empty string.
    const auto caps = [&](int row) {
        QStringList out;
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (item->objectName() == QLatin1String("keyCapText"))
                out << text(item);
            for (QQuickItem* child : item->childItems())
                collect(child);
        };
        if (QQuickItem* found = view->find(QStringLiteral("hotkey_%1").arg(row)))
            collect(found);
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(str(caps(0)), "Super Space");
    EXPECT_EQ(str(caps(1)), "Super Shift Space");
    EXPECT_EQ(str(caps(2)), "Ctrl ,");
    EXPECT_EQ(str(caps(3)), "Ctrl 0");
    EXPECT_EQ(str(caps(4)), "Esc");
    view->save(QStringLiteral("settings-shortcuts"));
}

TEST_F(SettingsViews, TheExportSaysWhatHappenedAndShowsTheNewFolder)
{
    corvel::test::TempDir support;
    corvel::test::TempDir chosen;
    std::ofstream(support / "notes.json") << "{}";
    auto view = settingsPage();
    // The model belongs to the view, so it is found among the root's children, and it is pointed
    // at the temporary support folder.
    SettingsModel* settings = view->root()->findChild<SettingsModel*>();
    ASSERT_NE(settings, nullptr);
    settings->supportOverride = support.path();
    // Cancelled: nothing happens.
    context->chooseFolderAction = [](const QString&, const QString&) { return std::optional<QUrl>(); };
    click(*view, view->find(QStringLiteral("exportData")));
    // A cancelled chooser leaves no message and reveals nothing.
    EXPECT_FALSE(shown(view->find(QStringLiteral("exportMessage"))));
    EXPECT_TRUE(revealed.isEmpty());

    QString title;
    // This chooser records the title it was asked with and answers with the temporary folder.
    context->chooseFolderAction = [&](const QString& asked, const QString&) {
        title = asked;
        return std::optional<QUrl>(QUrl::fromLocalFile(QString::fromStdString(chosen.path().string())));
    };
    QSignalSpy exported(settings, &SettingsModel::exportChanged);
    click(*view, view->find(QStringLiteral("exportData")));
    EXPECT_EQ(title, QStringLiteral("Choose where to put your Quelby export."));
    // exportChanged fires once the copy finishes; the copy runs off the GUI thread, so the test
    // waits with the shared patience.
    ASSERT_TRUE(QTest::qWaitFor([&] { return exported.count() == 1; }, corvel::test::patienceMs))
        << "the copies are made off the GUI thread";
    // The view's export uses today's date, unlike the rules test's fixed day, so the expected name
    // is built the same way.
    const QString folder = QStringLiteral("Quelby export ") + QDate::currentDate().toString(Qt::ISODate);
    EXPECT_EQ(text(view->find(QStringLiteral("exportMessage"))),
              QStringLiteral("Exported 1 document into \u201c%1\u201d.").arg(folder));
    // A successful export reveals the new folder once.
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_TRUE(revealed.front().toLocalFile().endsWith(folder));

    // A folder that went away fails in a sentence, in coral.
    context->chooseFolderAction = [](const QString&, const QString&) {
        // A path that does not exist produces the missing-folder sentence instead of an export.
        return std::optional<QUrl>(QUrl::fromLocalFile(QStringLiteral("/nonexistent/place")));
    };
    click(*view, view->find(QStringLiteral("exportData")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return exported.count() == 2; }, corvel::test::patienceMs));
    EXPECT_EQ(text(view->find(QStringLiteral("exportMessage"))),
              QStringLiteral("That folder is not there any more. Choose another one."));
    // A failure reveals nothing, so the count stays at the one from the success.
    EXPECT_EQ(revealed.size(), 1);
    view->save(QStringLiteral("settings-export-failed"));
}

TEST_F(SettingsViews, TheGoogleAlertsCardFollowsItsCentre)
{
    FakeLiveCenter live;
    // Passing a centre as liveCenter is what shows the alerts card.
    auto view = settingsPage({{QStringLiteral("liveCenter"), QVariant::fromValue<QObject*>(&live)}});
    QQuickItem* master = view->find(QStringLiteral("alertsMaster"));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(text(inside(master, QStringLiteral("rowDetail"))),
              QStringLiteral(
                  "Connect Gmail or Google Calendar in Account first. Read only: nothing is ever sent or "
                  "changed."));
    // The options stay hidden until the master switch is on.
    EXPECT_FALSE(shown(view->find(QStringLiteral("alertsOptions"))));
    // setMaster turns on true and emits changed, which shows the options.
    click(*view, inside(master, QStringLiteral("rowSwitch")));
    ASSERT_TRUE(shown(view->find(QStringLiteral("alertsOptions"))));
    // Empty types: the rows' own defaults; no code-hosting row.
    EXPECT_TRUE(view->find(QStringLiteral("alertKind_gmail.mail"))->property("checked").toBool());
    // With no stored types, rows take typeOn's defaults: the mail row is on and the important-only
    // row is off.
    EXPECT_FALSE(view->find(QStringLiteral("alertKind_gmail.importantOnly"))->property("checked").toBool());
    // No row exists for this kind, so the lookup returns null.
    EXPECT_EQ(view->find(QStringLiteral("alertKind_github.review")), nullptr);
    click(*view, inside(view->find(QStringLiteral("alertKind_gmail.mail")), QStringLiteral("rowSwitch")));
    // Turning quiet hours on sends 1320 and 420, and the row reads as checked; turning them off
    // again sends -1 and -1.
    click(*view, inside(view->find(QStringLiteral("alertsQuiet")), QStringLiteral("rowSwitch")));
    EXPECT_TRUE(view->find(QStringLiteral("alertsQuiet"))->property("checked").toBool());
    click(*view, inside(view->find(QStringLiteral("alertsQuiet")), QStringLiteral("rowSwitch")));
    click(*view, inside(view->find(QStringLiteral("alertsHold")), QStringLiteral("rowSwitch")));
    // The calls come in click order; sound was never touched, so it does not appear.
    EXPECT_EQ(live.calls.join(QLatin1Char('|')),
              QStringLiteral("master 1|type gmail.mail 0|quiet 1320 420|quiet -1 -1|hold 0"));
    // setType stored false and emitted changed, so the mail row's switch follows.
    EXPECT_FALSE(view->find(QStringLiteral("alertKind_gmail.mail"))->property("checked").toBool());
    view->save(QStringLiteral("settings-google-alerts"));
}

// ---------------------------------------------------------------------------

class OnboardingViews : public SettingsViews {
protected:
    // `who`: the account shown; none: the fixture's, in a build without a sign-in client.
    std::unique_ptr<QuickView> onboarding(int step, AccountState* who = nullptr)
    {
        // The step is set before the view is made, so the view opens directly on it.
        steps.setStep(step);
        // A null `who` means the fixture's own account; the permissions step uses this fixture's
        // centre.
        auto view = std::make_unique<QuickView>(
            *kit.services, QStringLiteral("import Quelby.Main\nOnboardingView {}"),
            QVariantMap{{QStringLiteral("account"), QVariant::fromValue(who ? who : &account)},
                        {QStringLiteral("loginItem"), QVariant::fromValue(&features.loginItem())},
                        {QStringLiteral("model"), QVariant::fromValue(&steps)},
                        {QStringLiteral("permissions"), QVariant::fromValue(&center)}},
            QSize(540, 700));
        EXPECT_EQ(str(view->error()), "");
        // A longer settle covers the step's entrance transition.
        view->settle(400);
        return view;
    }
    OnboardingModel steps;
    // An account of a build with a sign-in client, signed out.
    AccountState withClient{[this] {
        // Built by a lambda called at once, because AccountState is made from a Setup; dir comes
        // from the base fixture, which exists before this member.
        AccountState::Setup setup;
        // A demonstration account in its signed-out state.
        setup.mode = AccountState::Mode::demo(QStringLiteral("signedout"));
        setup.supportDirectory = dir.path();
        setup.keepsFiles = false;
        return setup;
    }()};
};

TEST_F(OnboardingViews, EachStepAndItsWayOn)
{
    ASSERT_TRUE(withClient.signInAvailable());
    auto view = onboarding(0, &withClient);
    EXPECT_TRUE(shown(view->find(QStringLiteral("welcomeStep"))));
    // The current step's dot is 22 wide and every other dot is 7.
    EXPECT_EQ(view->find(QStringLiteral("stepDot_0"))->width(), 22);
    EXPECT_EQ(view->find(QStringLiteral("stepDot_1"))->width(), 7);
    view->save(QStringLiteral("onboarding-0-welcome"));
    // Get started moves to step 1, where a build with a sign-in client offers sign-in.
    click(*view, view->find(QStringLiteral("getStarted")));
    EXPECT_EQ(steps.step(), 1);
    view->settle(400);
    EXPECT_TRUE(shown(view->find(QStringLiteral("signInIdle"))));
    EXPECT_TRUE(shown(view->find(QStringLiteral("googleSignIn"))));
    EXPECT_FALSE(shown(view->find(QStringLiteral("signInUnavailable"))));
    EXPECT_EQ(str(text(view->find(QStringLiteral("signInTitle")))), "Sign in to continue");
    view->save(QStringLiteral("onboarding-1-sign-in"));
    // Back returns to the welcome step.
    click(*view, view->find(QStringLiteral("signInBack")));
    EXPECT_EQ(steps.step(), 0);

    // Setting the step directly reaches the permissions step without signing in.
    steps.setStep(2);
    view->settle(400);
    // Location can still be asked, so the whole pass is offered, and skipping it goes on.
    EXPECT_TRUE(shown(view->find(QStringLiteral("permissionsAllowAll"))));
    // Continue is hidden while the whole pass is still offered.
    EXPECT_FALSE(shown(view->find(QStringLiteral("permissionsContinue"))));
    view->save(QStringLiteral("onboarding-2-permissions"));
    QQuickItem* allowAll = view->find(QStringLiteral("permissionsAllowAll"));
    // Real 100 ms pauses leave gaps in the pass long enough to catch from the event loop.
    pauses = std::chrono::milliseconds(100);
    auto* perms = view->root()->findChild<PermissionsModel*>();
    ASSERT_NE(perms, nullptr);
    click(*view, allowAll);
    // Between two requests nothing is being asked, yet the pass goes on: the
    // button waits all through it.
    bool sawPause = false;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Polled by qWaitFor: finished ends the wait. The first poll that sees no request in
            // progress checks that the button is still waiting and disabled.
            if (perms->finished())
                return true;
            if (!sawPause && !perms->working()) {
                sawPause = true;
                EXPECT_EQ(str(text(inside(allowAll, QStringLiteral("primaryTitle")))), "Waiting for the desktop…");
                EXPECT_FALSE(allowAll->isEnabled());
                view->save(QStringLiteral("onboarding-2-permissions-waiting"));
            }
            return false;
        },
        5000));
    EXPECT_TRUE(sawPause);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return shown(view->find(QStringLiteral("permissionsContinue"))); }, 5000));
    // Continue appears once the pass is done, and the pass has been recorded in defaults.
    EXPECT_EQ(defaults->boolean(WindowCenter::permissionsAskedKey), true);
    view->save(QStringLiteral("onboarding-2-permissions-done"));
    // Continue moves to the final step.
    click(*view, view->find(QStringLiteral("permissionsContinue")));
    EXPECT_EQ(steps.step(), 3);
    view->settle(400);
    EXPECT_TRUE(shown(view->find(QStringLiteral("doneStep"))));
    view->save(QStringLiteral("onboarding-3-done"));
    // No step marker is lit past the last step.
    steps.setStep(7);
    // Step 7 is past the last step: the done step still shows, and every dot is the narrow width.
    view->settle(400);
    EXPECT_TRUE(shown(view->find(QStringLiteral("doneStep"))));
    // Four dots, one for each step from 0 to 3.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view->find(QStringLiteral("stepDot_%1").arg(i))->width(), 7);
}

// A build without a sign-in client: the sign-in step says so and goes on to
// the permissions; nothing offers a sign-in that cannot work.
TEST_F(OnboardingViews, WithoutASignInClientTheSignInStepSaysSoAndGoesOn)
{
    // The fixture's account comes from a build without a sign-in client.
    ASSERT_FALSE(account.signInAvailable()) << "the test build has no sign-in client";
    auto view = onboarding(1);
    EXPECT_EQ(str(text(view->find(QStringLiteral("signInTitle")))), "Sign-in is not set up");
    EXPECT_EQ(str(text(view->find(QStringLiteral("signInText")))),
              "Sign-in is not set up in this build of Quelby, so there is no account to sign in to. Everything "
              "works without one and stays on this computer.");
    EXPECT_TRUE(shown(view->find(QStringLiteral("signInUnavailable"))));
    // None of the sign-in states shows, not even idle or error.
    for (const char* name : {"signInIdle", "googleSignIn", "signInWaiting", "signInError"})
        EXPECT_FALSE(shown(view->find(QString::fromLatin1(name)))) << name;
    view->save(QStringLiteral("onboarding-1-sign-in-not-set-up"));
    // This step's own back button returns to the welcome step.
    click(*view, view->find(QStringLiteral("signInUnavailableBack")));
    EXPECT_EQ(steps.step(), 0);
    steps.setStep(1);
    view->settle(400);
    // Continue skips sign-in and goes on to the permissions step.
    click(*view, view->find(QStringLiteral("signInContinue")));
    EXPECT_EQ(steps.step(), 2);
    view->settle(400);
    EXPECT_TRUE(shown(view->find(QStringLiteral("permissionsStep"))));
}

TEST_F(OnboardingViews, TheLastStepsSwitchDecidesOpenAtLoginAndOpenQuelbyFinishes)
{
    auto view = onboarding(3);
    // The root is a QML type, so its signal is named with the string-based SIGNAL form.
    QSignalSpy finished(view->root(), SIGNAL(finished()));
    // The switch on the last step records the open-at-login decision in the same key the Settings
    // switch uses.
    click(*view, inside(view->find(QStringLiteral("openAtLoginSwitch")), QStringLiteral("rowSwitch")));
    EXPECT_EQ(features.ai().defaults().boolean(LoginItem::decidedKey), true);
    click(*view, view->find(QStringLiteral("openQuelby")));
    view->settle(20);
    // Opening the app emits the root's finished signal exactly once.
    EXPECT_EQ(finished.count(), 1);
}

} // namespace

#include "SettingsViewsTest.moc"
