#pragma once

#include "Base/Delays.h"
#include "UI/Main/Window/AppMenuActions.h"
#include "UI/Main/Window/MainSection.h"
#include "UI/Main/Window/OnboardingModel.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AccountState;
class CorvelModel;
class Defaults;
class GardenState;
class LoginItem;
class MainContext;
class MainWindowController;
class PermissionProbe;
class PermissionCenter;
class HotKeyReport;
class QQmlEngine;
class UsageSync;
class UsageTracker;

// The one owner of the app's own windows: the main window (through its
// controller, made on first use and kept) and the first-run onboarding
// window (made on demand, forgotten when closed, its step kept). It also
// follows the account: onboarding opens when a sign-in is needed, and once
// the user is signed in the missing permissions are asked for once.
// Everything that opens one of these windows goes through here. GUI thread.
class WindowCenter : public QObject {
    Q_OBJECT
public:
    struct Setup {
        AccountState& account;
        UsageTracker& tracker;
        UsageSync& sync;
        LoginItem& loginItem;
        GardenState& garden;
        Defaults& defaults;
        QQmlEngine& engine;
        Delays& delays;
        // What the session allows; none: the permissions are never asked for.
        const PermissionProbe* permissions = nullptr;
        // The permissions list's requests and states; none: the lists say
        // that this run reads nothing.
        PermissionCenter* permissionCenter = nullptr;
        // The global keys whose registration failed, for the settings.
        HotKeyReport* hotKeys = nullptr;
        // The onboarding window's content: a QML document whose root takes
        // the properties "account", "loginItem", "permissions" (the
        // permission centre, may be null) and "model" (the onboarding
        // model) and whose signal finished() ends onboarding. Empty: the
        // one shipped with the main window's module, if there is one.
        QUrl onboardingView = {};
        // False: without an onboarding view of its own, there is none.
        bool shippedOnboarding = true;
        // Standard output, for the "WINDOW id=... title=..." lines.
        std::function<void(const QString&)> print = {};
        // Diagnostic lines; none unless diagnosing.
        std::function<void(const QString&)> debugLine = {};
    };

    static inline const QString permissionsAskedKey = QStringLiteral("permissions.asked.v1");
    // Seconds between a sign-in and the permissions prompt, the end of
    // onboarding and the main window.
    static constexpr double permissionsDelay = 4;
    static constexpr double afterOnboardingDelay = 0.25;

    explicit WindowCenter(Setup setup, QObject* parent = nullptr);
    ~WindowCenter() override;

    // Every window of the app is drawn on this, the main window's Ink.bg.
    static QColor ink();
    // Where the onboarding view ships, when it does.
    static QUrl shippedOnboardingView();

    // Set by the app before the first window: opening the panel, playing a
    // panel moment, the panel model (no main window without it), and whether
    // the main window keeps its section, task-bar choice, open flag and frame.
    std::function<void()> openCorvel;
    std::function<void(const QString&)> playMoment;
    CorvelModel* model = nullptr;
    bool remembersMainWindow = true;

    AppMenuActions& menuActions() { return m_actions; }
    OnboardingModel& onboarding() { return m_onboarding; }
    MainWindowController* mainController() const { return m_controller.get(); }
    MainContext* mainContext() const { return m_context.get(); }
    QQuickWindow* onboardingWindow() const { return m_onboardingWindow; }
    // Whether onboarding can be shown (its view exists).
    bool offersOnboarding() const { return !m_onboardingView.isEmpty(); }

    // Opens the main window, at `section` when given.
    void showMain(std::optional<MainSection::Value> section);
    // Opens or raises the onboarding window, at `step` (clamped to 0 ... 3)
    // when given; false when there is no onboarding view to show.
    bool showOnboarding(std::optional<int> step);
    // Starts following the account; `silentStart` (a launch at login) lets
    // the first settled sign-in state pass without opening anything.
    void watchAccount(bool silentStart);
    // Brings every open window of the app to the front.
    void raiseAll();

private Q_SLOTS:
    // The onboarding view's finished(): its window closes, then the main
    // window opens on Home.
    void finishOnboarding();

private:
    void askPermissionsOnce();
    void bringForward(QQuickWindow& window);
    void signInSettled();
    bool eventFilter(QObject* watched, QEvent* event) override;

    Setup m_setup;
    QUrl m_onboardingView;
    AppMenuActions m_actions;
    OnboardingModel m_onboarding;
    std::unique_ptr<MainContext> m_context;
    std::unique_ptr<MainWindowController> m_controller;
    QPointer<QQuickWindow> m_onboardingWindow;
    std::unique_ptr<Delays::Pending> m_permissionsPrompt;
    std::unique_ptr<Delays::Pending> m_afterOnboarding;
    bool m_watching = false;
    bool m_skipFirstSettled = false;
    std::optional<bool> m_lastNeedsSignIn;
    std::optional<bool> m_lastSignedIn;
};
