#include "App/AppDelegate.h"

#include "App/LaunchTrace.h"
#include "App/AppRoot.h"
#include "App/SingleInstance.h"
#include "Base/Logging.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <cstdio>

namespace {

// The status item's mark: a small black pill, as the panel looks when closed.
QIcon statusIcon()
{
    QPixmap pixmap(44, 44);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 200), 2));
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(3, 14, 38, 16), 8, 8);
    return QIcon(pixmap);
}

} // namespace

AppDelegate::AppDelegate(LaunchOptions options, QObject* parent) : QObject(parent), m_options(std::move(options)) {}

AppDelegate::~AppDelegate() = default;

CorvelControllerOptions AppDelegate::options(const std::vector<std::string>& arguments)
{
    return ControllerOptions::parse(arguments);
}

void AppDelegate::applicationDidFinishLaunching()
{
    LaunchTrace::mark("did finish launching");

    m_activation = new ActivationListener(this);
    connect(m_activation, &ActivationListener::activationRequested, this, &AppDelegate::activationRequested);
    // The running copy confirms an activation on standard output when diagnosing.
    if (qEnvironmentVariableIsSet("CORVEL_DEBUG")) {
        connect(this, &AppDelegate::activationRequested, this, [] {
            std::fputs("ACTIVATE\n", stdout);
            std::fflush(stdout);
        });
    }
    if (!m_activation->listen(QString::fromStdString(SingleInstance::activationPath())))
        qCDebug(lcApp, "activation socket unavailable; a second launch cannot raise this one");

    installStatusItem();
    LaunchTrace::mark("status item installed");

    m_root = std::make_unique<AppRoot>(m_options);
    connect(this, &AppDelegate::activationRequested, m_root.get(), &AppRoot::bringToFront);
    // "--render=" writes one picture of the panel and ends the run.
    connect(m_root.get(), &AppRoot::renderFinished, qApp,
            [](bool ok) { QCoreApplication::exit(ok ? 0 : 1); });
    LaunchTrace::mark("panel shown");
}

void AppDelegate::installStatusItem()
{
    // Without a system tray (no X server, or a desktop without one) the app runs on without it.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_menu = std::make_unique<QMenu>();
    QAction* quit = m_menu->addAction(tr("Quit Quelby"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    m_statusItem = new QSystemTrayIcon(statusIcon(), this);
    m_statusItem->setToolTip(QStringLiteral("Quelby"));
    m_statusItem->setContextMenu(m_menu.get());
    m_statusItem->show();
}
