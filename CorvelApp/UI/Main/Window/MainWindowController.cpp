/*
 * Creates the QML main window on the first show, places it from the saved rectangle or the screen,
 * and keeps it alive by turning a close into a hide. Installs the frame source and the task-bar
 * listing function in the MainContext; both check a QPointer, so they do nothing once the
 * controller is gone. While the app runs, it follows the window's geometry and state signals to
 * keep the last normal-state rectangle, and saves it when the frame is remembered. willQuit
 * records the open-at-quit flag and the rectangle once. After that, closes go through and frame
 * saving stops.
 */
#include "UI/Main/Window/MainWindowController.h"

#include "Base/Logging.h"
#include "UI/Main/Window/AppMenuActions.h"
#include "UI/Main/Window/MainContext.h"
#include "UI/Main/Window/MainWindowRules.h"
#include "UI/Main/Window/TaskbarListing.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>

namespace {

// One rectangle per connected screen, each without the desktop's panels.
std::vector<QRect> usableAreas()
{
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.push_back(screen->availableGeometry());
    return areas;
}

// Gives nothing when Qt reports no primary screen.
std::optional<QRect> primaryArea()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return std::nullopt;
}

} // namespace

MainWindowController::MainWindowController(Setup setup, QObject* parent)
    : QObject(parent), m_context(setup.context), m_engine(setup.engine), m_actions(setup.actions),
      m_remembersFrame(setup.remembersFrame), m_print(std::move(setup.print)),
      m_debugLine(std::move(setup.debugLine))
{
    // The context may outlive the controller, so the lambdas stored in it reach the controller
    // only through this guard.
    const QPointer<MainWindowController> self(this);
    m_context.windowFrameSource = [self]() -> QRectF {
        return self && self->m_window ? QRectF(self->m_window->geometry()) : QRectF();
    };
    m_context.applyListing = [self](bool listed, bool raise) {
        if (!self)
            return;
        // Before the first show there is no listing yet; makeWindow later reads the context's
        // showInDock when it creates one.
        if (self->m_listing)
            self->m_listing->setListed(listed);
        // Only a visible window is raised and activated; a hidden one stays hidden.
        if (raise && self->m_window && self->m_window->isVisible()) {
            self->m_window->raise();
            self->m_window->requestActivate();
        }
    };
    if (m_debugLine) {
        connect(&m_context, &MainContext::sectionChanged, this, [this] {
            m_debugLine(QLatin1String("MAIN section=") + MainSection::raw(m_context.section()));
        });
    }
}

MainWindowController::~MainWindowController()
{
    delete m_window;
}

void MainWindowController::show(std::optional<MainSection::Value> section)
{
    // The section is set before the window is made, so a new window starts on it without
    // animation.
    if (section)
        m_context.setSection(*section);
    QQuickWindow* window = m_window ? m_window.data() : makeWindow();
    // On failure, makeWindow has set m_error, and nothing is shown or printed.
    if (!window)
        return;
    // The minimised state is cleared first, so that show() brings the window back instead of
    // leaving it iconified.
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
    // A remembered window records open-at-quit as true on every show.
    if (const std::optional<bool> open = MainWindowRules::openAfterShow(m_remembersFrame))
        m_context.prefs().setOpenAtQuit(*open);
    if (m_print)
        m_print(QLatin1String("WINDOW id=") + QString::number(window->winId()) + QLatin1String(" title=") +
                window->title());
    if (m_debugLine)
        m_debugLine(QLatin1String("MAIN section=") + MainSection::raw(m_context.section()));
}

void MainWindowController::willQuit()
{
    // Once: by then the quit may have closed the window.
    if (m_terminating)
        return;
    m_terminating = true;
    // QPointer converts to false once the window object is gone. A window saved while maximised
    // stores m_normalFrame, its last normal rectangle, and falls back to the current geometry only
    // when none was kept.
    const bool exists = m_window;
    const bool visible = exists && m_window->isVisible();
    const bool minimised = exists && (m_window->windowStates() & Qt::WindowMinimized);
    const MainPrefs& prefs = m_context.prefs();
    if (const std::optional<bool> open =
            MainWindowRules::openAtQuit(m_remembersFrame, exists, visible, minimised))
        prefs.setOpenAtQuit(*open);
    // A demonstration's window never replaces the user's own frame.
    if (exists && m_remembersFrame)
        prefs.setFrame(m_normalFrame.value_or(m_window->geometry()));
}

QQuickWindow* MainWindowController::makeWindow()
{
    QQmlComponent component(&m_engine);
    // The inline source imports the Quelby.Main module; the URL only names the component for error
    // messages and relative lookups.
    component.setData("import Quelby.Main\nMainWindow {}\n",
                      QUrl(QStringLiteral("qrc:/quelby/MainWindow.qml")));
    // A component in error must not be given initial properties (this Qt crashes).
    QObject* object = component.isReady()
                          ? component.createWithInitialProperties(
                                {{QStringLiteral("context"), QVariant::fromValue(&m_context)},
                                 {QStringLiteral("actions"), QVariant::fromValue(&m_actions)}})
                          : nullptr;
    // An object that is made but is not a QQuickWindow is deleted and reported as "not a window".
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        delete object;
        m_error = component.isError() ? component.errorString() : QStringLiteral("not a window");
        qCWarning(lcViews, "the main window could not be made: %s", qPrintable(m_error));
        return nullptr;
    }
    // A successful make clears an error left by an earlier failed attempt.
    m_error.clear();
    m_window = window;

    const std::vector<QRect> areas = usableAreas();
    const std::optional<QRect> primary = primaryArea();
    const QSizeF size =
        MainWindowRules::firstContentSize(primary ? std::optional<QRectF>(*primary) : std::nullopt);
    const MainPrefs& prefs = m_context.prefs();
    // Example: a primary usable area of 1920 x 1080 asks for 1728 x 972, which is capped to 1320 x
    // 820 and centred at (300, 130), unless a saved frame still lies on a screen.
    const QRect frame = MainWindowRules::placement(prefs.frame(), m_remembersFrame, size, areas, primary);
    window->setGeometry(frame);
    // Seeding the normal frame means a quit before any move or resize still saves the placement.
    m_normalFrame = frame;

    m_listing = new TaskbarListing(*window, m_context.showInDock());
    // The filter catches the window's Close events, so eventFilter can turn them into hides.
    window->installEventFilter(this);
    // Moves, resizes and state changes all lead to frameMoved, which ignores any state other than
    // normal.
    connect(window, &QWindow::xChanged, this, &MainWindowController::frameMoved);
    connect(window, &QWindow::yChanged, this, &MainWindowController::frameMoved);
    connect(window, &QWindow::widthChanged, this, &MainWindowController::frameMoved);
    connect(window, &QWindow::heightChanged, this, &MainWindowController::frameMoved);
    connect(window, &QWindow::windowStateChanged, this, &MainWindowController::frameMoved);
    return window;
}

void MainWindowController::frameMoved()
{
    // Only a window in its normal state gives the rectangle to come back to.
    if (!m_window || m_window->windowStates() != Qt::WindowNoState || !m_window->isVisible())
        return;
    m_normalFrame = m_window->geometry();
    // After willQuit, geometry changes during shutdown still update m_normalFrame but no longer
    // overwrite the stored frame.
    if (m_remembersFrame && !m_terminating)
        m_context.prefs().setFrame(*m_normalFrame);
}

bool MainWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // Other objects and other events pass through untouched.
    if (watched != m_window || event->type() != QEvent::Close)
        return false;
    // While the app quits, the window closes for good; before that, closing
    // only hides it, so the next show brings back the same window.
    if (m_terminating)
        return false;
    // m_terminating is false here, so a remembered window stores false.
    if (const std::optional<bool> open = MainWindowRules::openAfterClose(m_remembersFrame, m_terminating))
        m_context.prefs().setOpenAtQuit(*open);
    // Ignoring the close and hiding the window keeps the QQuickWindow and its QML objects for the
    // next show.
    event->ignore();
    m_window->hide();
    return true;
}
