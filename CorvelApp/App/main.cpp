// Process entry: the optional start-up trace, the single-instance guard, then
// the application object, its delegate and the event loop.
#include "App/AppDelegate.h"
#include "Base/DevArgs.h"
#include "App/LaunchTrace.h"
#include "App/SingleInstance.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    if (LaunchTrace::enabled())
        LaunchTrace::mark("process start (main entered)");
    SingleInstance::enforce(DevArgs::raw());

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelby"));
    QApplication::setOrganizationName(QStringLiteral("Quelby"));
    QApplication::setDesktopFileName(QStringLiteral("com.ferrolin.quelby"));
    // A panel app: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    if (LaunchTrace::enabled())
        LaunchTrace::watchMainThread();

    AppDelegate delegate;
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return QApplication::exec();
}
