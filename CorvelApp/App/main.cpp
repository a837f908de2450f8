// Process entry: --help, --version and a missing display, the launch
// options, the optional start-up trace, the single-instance guard, then the
// application object, the scene-graph backend, the delegate and the event loop.
#include "App/AppDelegate.h"
#include "App/AppOptions.h"
#include "App/LaunchTrace.h"
#include "App/SceneBackend.h"
#include "App/SingleInstance.h"
#include "Base/DevArgs.h"
#include "Base/LaunchOptions.h"
#include "Base/Logging.h"
#include "Platform/QuitSignals.h"
#include "UI/Main/Window/LaunchPolicy.h"

#include <CorvelCore/PrivateFiles.h>

#include <QApplication>
#include <QTimer>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Before Qt takes its own options out of argv, and before anything reads them.
    DevArgs::init(argc, argv);

    // Answered before any file is read or written, and without a display.
    if (const std::optional<int> status =
            StartupGate::check(argc, argv, AppOptions::program(QStringLiteral(QUELBY_VERSION))))
        return *status;

    // What stood in a private folder's place and was moved aside, and a link to a data folder that is
    // not followed, are told with the rest of the storage log.
    corvel::PrivateFiles::setReport([](const corvel::PrivateFiles::FolderNote& note) {
        qCWarning(lcStorage, "%s", corvel::PrivateFiles::describe(note).c_str());
    });

    // The one reading of the command line; everything else gets these values.
    const char* slowMotion = std::getenv("CORVEL_SLOWMO");
    LaunchOptions options = LaunchOptions::parse(
        DevArgs::list(), slowMotion ? std::optional<std::string>(slowMotion) : std::nullopt);
    if (options.launchTrace) {
        LaunchTrace::enable();
        LaunchTrace::mark("process start (main entered)");
    }
    // The skip flags count in an installed copy too, so they come from the raw arguments.
    SingleInstance::enforce(DevArgs::raw());
    // So does the autostart entry's mark of a start at login.
    options.loginLaunch = options.loginLaunch || LaunchPolicy::startedAtLogin(DevArgs::raw());

    // Qt reads its X11 settings as the application object connects.
    const std::vector<std::string> tuning = SceneBackend::prepare();
    QApplication app(argc, argv);
    SceneBackend::forget(tuning);
    QApplication::setApplicationName(QStringLiteral("Quelby"));
    QApplication::setApplicationVersion(QStringLiteral(QUELBY_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Quelby"));
    QApplication::setDesktopFileName(QStringLiteral("com.ferrolin.quelby"));
    // A panel app: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    if (LaunchTrace::enabled())
        LaunchTrace::watchMainThread();
    // Before the first window, which keeps the backend it was made with.
    SceneBackend::apply();

    // The end of the session (or Ctrl+C) quits in order, so the quit sequence runs.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, &app, &QCoreApplication::quit);
    // First at quit: from then on, nobody is sent this copy's way through the data folder.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, &SingleInstance::withdraw);

    AppDelegate delegate(std::move(options));
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return QApplication::exec();
}
