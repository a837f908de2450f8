/*
 * Owns the app's main and onboarding windows and opens them in answer to calls and to the
 * account's state. showMain builds the MainContext and MainWindowController on first use and only
 * shows the controller afterwards. showOnboarding builds a new QQuickWindow from the QML view
 * whenever none is open, and the event filter drops it on close while m_onboarding keeps the step.
 * watchAccount ties account signals to signInSettled, which opens onboarding at step 0 when a
 * sign-in becomes needed, and to a signed-in handler that applies the login-item default and
 * schedules the one-time permissions prompt. Delayed work captures a QPointer, so it does nothing
 * once the centre is gone.
 */
#include "UI/Main/Window/WindowCenter.h"

#include "Base/Defaults.h"
#include "Base/Logging.h"
#include "Modules/Account/AccountState.h"
#include "Modules/Account/LoginItem.h"
#include "Modules/Permissions/PermissionCenter.h"
#include "Platform/PermissionProbe.h"
#include "UI/Main/Kit/Ink.h"
#include "UI/Main/Window/MainContext.h"
#include "UI/Main/Window/MainWindowController.h"
#include "UI/Main/Window/MainWindowRules.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>

#include <algorithm>

// An explicit view wins; else the shipped one when allowed and present; else an empty URL, which
// makes offersOnboarding false and showOnboarding return false.
WindowCenter::WindowCenter(Setup setup, QObject* parent)
    : QObject(parent), m_setup(std::move(setup)),
      m_onboardingView(!m_setup.onboardingView.isEmpty() ? m_setup.onboardingView
                       : m_setup.shippedOnboarding   ? shippedOnboardingView()
                                                     : QUrl())
{}

WindowCenter::~WindowCenter()
{
    // The onboarding window has no QObject parent, so it is deleted here; the QPointer is already
    // null when a close deleted it.
    delete m_onboardingWindow;
}

QColor WindowCenter::ink()
{
    return Ink::bg();
}

QUrl WindowCenter::shippedOnboardingView()
{
    const QString path = QStringLiteral(":/qt/qml/Quelby/Main/Onboarding/OnboardingView.qml");
    // ":/qt/..." becomes "qrc:/qt/..."; an absent resource gives an empty URL.
    return QFile::exists(path) ? QUrl(QStringLiteral("qrc") + path) : QUrl();
}

void WindowCenter::showMain(std::optional<MainSection::Value> section)
{
    // Without the panel model nothing is built or shown.
    if (!model)
        return;
    // After the first call only the kept controller is shown again.
    if (m_controller) {
        m_controller->show(section);
        return;
    }
    MainContext::States states{*model,       m_setup.account,   m_setup.tracker,
                               m_setup.sync, m_setup.loginItem, m_setup.garden};
    // The controller holds a reference to this context; m_controller is declared after m_context,
    // so it is destroyed first.
    m_context = std::make_unique<MainContext>(states, MainPrefs(m_setup.defaults), remembersMainWindow);
    m_context->delays = &m_setup.delays;
    m_context->permissionCenter = m_setup.permissionCenter;
    m_context->hotKeyReport = m_setup.hotKeys;
    // Every callback captures a QPointer, so a call after the centre is destroyed does nothing.
    const QPointer<WindowCenter> self(this);
    m_context->signInAction = [self] {
        if (self)
            self->showOnboarding(0);
    };
    m_context->openCorvelAction = [self] {
        if (self && self->openCorvel)
            self->openCorvel();
    };
    m_context->playMomentAction = [self](const QString& name) {
        if (self && self->playMoment)
            self->playMoment(name);
    };
    m_controller = std::make_unique<MainWindowController>(MainWindowController::Setup{
        *m_context, m_setup.engine, m_actions, remembersMainWindow, m_setup.print, m_setup.debugLine});
    m_controller->show(section);
}

bool WindowCenter::showOnboarding(std::optional<int> step)
{
    // 7 becomes 3 and -1 becomes 0; the step is set even when the window is already open, so an
    // open view follows it.
    if (step)
        m_onboarding.setStep(std::clamp(*step, 0, 3));
    // An open window is only raised, never rebuilt.
    if (m_onboardingWindow) {
        bringForward(*m_onboardingWindow);
        return true;
    }
    if (m_onboardingView.isEmpty()) {
        qCDebug(lcViews, "onboarding has no view yet: nothing opens");
        return false;
    }
    QQmlComponent component(&m_setup.engine, m_onboardingView);
    // A component that is not ready, by an error or still loading, makes no object.
    QObject* object = component.isReady()
                          ? component.createWithInitialProperties(
                                {{QStringLiteral("account"), QVariant::fromValue(&m_setup.account)},
                                 {QStringLiteral("loginItem"), QVariant::fromValue(&m_setup.loginItem)},
                                 {QStringLiteral("permissions"), QVariant::fromValue(m_setup.permissionCenter)},
                                 {QStringLiteral("model"), QVariant::fromValue(&m_onboarding)}})
                          : nullptr;
    // Any root that is not a QQuickItem is deleted and reported.
    auto* root = qobject_cast<QQuickItem*>(object);
    if (!root) {
        delete object;
        qCWarning(
            lcViews, "the onboarding view could not be made: %s",
            qPrintable(component.isError() ? component.errorString() : QStringLiteral("not a visual item")));
        return false;
    }
    // A fixed-size window with the desktop's title bar, on the window colour.
    auto* window = new QQuickWindow;
    window->setFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                     Qt::WindowMinimizeButtonHint);
    window->setTitle(QStringLiteral("Welcome to Quelby"));
    window->setColor(ink());
    const QSize size(540, 700);
    window->setMinimumSize(size);
    window->setMaximumSize(size);
    // Without a primary screen the area is just the window's own size at the origin.
    const QRect area = QGuiApplication::primaryScreen()
                           ? QGuiApplication::primaryScreen()->availableGeometry()
                           : QRect(QPoint(0, 0), size);
    window->setGeometry(MainWindowRules::centred(size, area));
    // The window owns the root, so it dies with the window; the parent item puts it in the scene.
    root->setParent(window);
    root->setParentItem(window->contentItem());
    root->setSize(size);
    // Connected by name only when the root declares finished(); without it onboarding ends only by
    // closing the window.
    if (root->metaObject()->indexOfSignal("finished()") >= 0)
        connect(root, SIGNAL(finished()), this, SLOT(finishOnboarding()));
    window->installEventFilter(this);
    m_onboardingWindow = window;
    bringForward(*window);
    return true;
}

void WindowCenter::bringForward(QQuickWindow& window)
{
    // The minimized flag is cleared first so show and raise act on a restored window.
    if (window.windowStates() & Qt::WindowMinimized)
        window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.requestActivate();
    // For example "WINDOW id=1234 title=Welcome to Quelby".
    if (m_setup.print)
        m_setup.print(QLatin1String("WINDOW id=") + QString::number(window.winId()) +
                      QLatin1String(" title=") + window.title());
}

void WindowCenter::raiseAll()
{
    // A hidden main window is not reopened.
    if (m_controller && m_controller->window() && m_controller->window()->isVisible())
        bringForward(*m_controller->window());
    if (m_onboardingWindow)
        bringForward(*m_onboardingWindow);
}

bool WindowCenter::eventFilter(QObject* watched, QEvent* event)
{
    // A closed onboarding window is forgotten; the next one is made anew.
    if (event->type() == QEvent::Close && watched == m_onboardingWindow) {
        // deleteLater because the window is still handling this event; clearing the pointer at
        // once makes the next showOnboarding build a new window.
        m_onboardingWindow->deleteLater();
        m_onboardingWindow = nullptr;
    }
    return false;
}

void WindowCenter::finishOnboarding()
{
    // Closing runs the event filter, which forgets the window.
    if (m_onboardingWindow)
        m_onboardingWindow->close();
    const QPointer<WindowCenter> self(this);
    // The main window opens on Home afterOnboardingDelay (0.25 s) later, through the kept pending
    // handle.
    m_afterOnboarding = m_setup.delays.after(afterOnboardingDelay, [self] {
        if (self)
            self->showMain(MainSection::Home);
    });
}

void WindowCenter::watchAccount(bool silentStart)
{
    AccountState& account = m_setup.account;
    // Follows the account at most once, and never in a fake mode.
    if (m_watching || account.mode().isFake())
        return;
    m_watching = true;
    m_skipFirstSettled = silentStart;
    connect(&account, &AccountState::needsSignInChanged, this, &WindowCenter::signInSettled);
    connect(&account, &AccountState::restoringChanged, this, &WindowCenter::signInSettled);
    // Acts only on a change of value, and only on a change to signed in; the first call records
    // the value, so an account already signed in at start is handled too.
    const auto signedInChanged = [this] {
        const bool signedIn = m_setup.account.signedIn();
        if (m_lastSignedIn == signedIn)
            return;
        m_lastSignedIn = signedIn;
        if (!signedIn)
            return;
        m_setup.loginItem.applyDefaultAfterFirstSignIn();
        askPermissionsOnce();
    };
    connect(&account, &AccountState::signedInChanged, this, signedInChanged);
    // Both start from the values of now.
    signInSettled();
    signedInChanged();
}

void WindowCenter::signInSettled()
{
    const AccountState& account = m_setup.account;
    // While restoring nothing is decided; restoringChanged calls again when it ends.
    if (account.restoring())
        return;
    const bool needs = account.needsSignIn();
    // A repeated value does nothing.
    if (m_lastNeedsSignIn == needs)
        return;
    m_lastNeedsSignIn = needs;
    // After a launch at login the first settled value opens nothing, whatever it is.
    if (m_skipFirstSettled) {
        m_skipFirstSettled = false;
        return;
    }
    // A false value opens nothing and closes nothing.
    if (needs) {
        m_onboarding.setStep(0);
        showOnboarding(std::nullopt);
    }
}

void WindowCenter::askPermissionsOnce()
{
    Defaults& defaults = m_setup.defaults;
    const auto settled = [this, &defaults] {
        // An open onboarding window counts as settled, so no prompt comes while it is shown and
        // nothing is recorded.
        return defaults.boolean(permissionsAskedKey).value_or(false) || m_onboardingWindow;
    };
    // Without a way to show the permissions step (or to read them) nothing is
    // asked, and nothing is recorded as asked: the prompt waits for a version
    // that can show it.
    if (settled() || !offersOnboarding() || !m_setup.permissions)
        return;
    const QPointer<WindowCenter> self(this);
    // Checked again when it fires, permissionsDelay (4 s) later: a flag set or a window opened
    // meanwhile stops it.
    m_permissionsPrompt = m_setup.delays.after(permissionsDelay, [self, settled] {
        if (!self || settled())
            return;
        // Recorded before the check, so the prompt comes at most once even when every permission
        // is granted.
        self->m_setup.defaults.setBool(permissionsAskedKey, true);
        for (AppPermission permission : allPermissions) {
            // Automation is never checked; the first other permission not granted opens onboarding
            // at step 2.
            if (permission == AppPermission::automation)
                continue;
            if (self->m_setup.permissions->state(permission) != PermissionState::granted) {
                self->showOnboarding(2);
                return;
            }
        }
    });
}
