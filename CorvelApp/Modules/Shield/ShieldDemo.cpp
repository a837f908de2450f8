/*
 * Builds the blocking engine a run gets. forThisRun sends runs with a variant, or runs that keep
 * no files, to engine; otherwise it wires the real browser host, LinuxDndSwitch and a ShieldStore
 * on shield.json. engine wraps the real app control in a DemoAppControl whose name lookup answers
 * only for apps the real control reports installed, uses demo browser scripting and Do Not
 * Disturb, and seeds the engine with book(word). book starts from the first-run book and, for any
 * word but "fresh", adds the messages app, an overnight Evenings list, preset prefs and a block
 * count.
 */
#include "Modules/Shield/ShieldDemo.h"

#include "Modules/Garden/DayKey.h"
#include "Platform/LinuxBrowserScripting.h"
#include "Platform/LinuxDndSwitch.h"

#include <CorvelCore/BrowserHosts.h>
#include <CorvelCore/CorvelPaths.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

// By default this category logs only warnings and above.
Q_LOGGING_CATEGORY(lcShield, "corvel.shield", QtWarningMsg)

namespace ShieldDemo {

namespace {

// The installed-check passed to the first-run book and the messages lookup; with a null control it
// is false for every id.
std::function<bool(const QString&)> installedBy(const std::shared_ptr<AppControlling>& control)
{
    return [control](const QString& id) { return control && control->isInstalled(id); };
}

// The runtime file at `relative` beside the executable's folder ("../libexec/...").
QString runtimeFile(const QString& relative)
{
    // Without a QCoreApplication there is no executable folder to resolve against, so an empty
    // path comes back; callers treat an empty path as absent.
    if (!QCoreApplication::instance())
        return {};
    // The relative part is resolved against the executable's folder and tidied, e.g.
    // "/opt/app/bin" with "../libexec/x" gives "/opt/app/libexec/x".
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(relative));
}

// The browsers, reached through the extension and its host: the hosts'
// manifests are written for each browser that was run (the host must exist
// beside this app), and the socket the hosts connect to is opened, told which
// executable the host is so that others crowding it never close a host.
std::unique_ptr<BrowserScripting> browsers()
{
    const QString host = runtimeFile(QStringLiteral("../libexec/quelby/quelby-browser-host"));
    // Manifests are written only when the host file exists and is executable; a failure for one
    // browser is logged and does not stop the others or the rest of the setup.
    if (!host.isEmpty() && QFileInfo(host).isExecutable()) {
        const std::filesystem::path home = corvel::CorvelPaths::homeDirectory();
        for (const auto& outcome : corvel::BrowserHosts::install(home, corvel::BrowserHosts::configHome(home),
                                                                  host.toStdString()))
            if (outcome.error)
                qCWarning(lcShield) << "no host manifest for" << outcome.browser.c_str() << ":"
                                    << outcome.error.message().c_str();
    }
    LinuxBrowserScripting::Setup setup;
    // The host path is passed on even when it is not executable; only an empty path leaves
    // setup.host at its default.
    if (!host.isEmpty())
        setup.host = host.toStdString();
    const QString instructions = runtimeFile(QStringLiteral("../share/quelby/browser-extension/INSTALL.md"));
    // Opens the instructions in the desktop's default viewer and returns false when the path is
    // empty, the file is missing or the open fails; the browser argument is ignored.
    setup.showInstructions = [instructions](const QString&) {
        return !instructions.isEmpty() && QFileInfo::exists(instructions) &&
               QDesktopServices::openUrl(QUrl::fromLocalFile(instructions));
    };
    auto scripting = std::make_unique<LinuxBrowserScripting>(std::move(setup));
    // A start error is only logged, and the scripting object is returned either way, so the engine
    // always gets browser scripting.
    if (const std::optional<QString> error = scripting->start())
        qCWarning(lcShield) << *error;
    return scripting;
}

} // namespace

QString messagesID(const std::function<bool(const QString&)>& isInstalled)
{
    // The messages app is the last of the starting apps; when none of its ids is installed, its
    // first id is used, so the demonstration list still names it.
    const StartingApp& messages = startingApps().back();
    return installedID(messages, isInstalled).value_or(messages.ids.front());
}

ShieldBook book(const QString& word, const std::function<bool(const QString&)>& isInstalled, corvel::SysTime now,
                const corvel::Calendar& calendar)
{
    ShieldBook book = ShieldBook::starting(isInstalled);
    // "fresh" returns the first-run book untouched.
    if (word == QLatin1String("fresh"))
        return book;
    const QString messages = messagesID(isInstalled);
    // The check keeps the id from appearing twice when the first-run book already listed the
    // installed messages id on its first list.
    if (!book.rules.front().apps.contains(messages))
        book.rules.front().apps.push_back(messages);
    ShieldRule evenings;
    evenings.name = QStringLiteral("Evenings");
    // Indexes 2 and 3 of the starting sites, which by their stated order are YouTube and Reddit.
    evenings.sites = {startingSites().at(2), startingSites().at(3)};
    // Every weekday from minute 1320 to minute 420, that is 22:00 to 07:00; the end is before the
    // start, so the window runs over midnight.
    evenings.schedule = ShieldSchedule{{1, 2, 3, 4, 5, 6, 7}, 1320, 420};
    book.rules.push_back(std::move(evenings));
    book.prefs.reviewed = true;
    book.prefs.siteBlocking = true;
    book.prefs.silence = true;
    // Four blocks under today's day key, so blocksToday reads 4 at once.
    book.blocks[DayKey::of(now, calendar)] = 4;
    return book;
}

std::unique_ptr<ShieldEngine> engine(const std::optional<QString>& variant, Context context)
{
    // An unset or empty variant becomes "ready", which takes book's full demonstration branch.
    const QString word = variant && !variant->isEmpty() ? *variant : QStringLiteral("ready");
    const auto isInstalled = installedBy(context.control);
    const std::shared_ptr<WorkspaceAppControl> real = context.control;
    // Apps still come forward through the real control, which is passed as the drivers' center,
    // while the demo control gets only a name lookup that gives none for unknown or uninstalled
    // ids.
    auto control = std::make_shared<DemoAppControl>([real](const QString& id) -> std::optional<QString> {
        if (!real || !real->isInstalled(id))
            return std::nullopt;
        return real->displayName(id);
    });
    // Only the first browser of ShieldBrowser::all gets a state: denied for the word "denied",
    // allowed for every other word.
    QHash<QString, AutomationState> states{
        {ShieldBrowser::all().front().bundle,
         word == QLatin1String("denied") ? AutomationState::denied : AutomationState::allowed}};

    ShieldEngine::Drivers drivers;
    drivers.control = control;
    drivers.center = context.control.get();
    drivers.scripting = std::make_unique<DemoBrowserScripting>(states);
    // The demo switch is made with false for "setup" and with true for every other word.
    drivers.dnd = std::make_unique<DemoDndSwitch>(word != QLatin1String("setup"));
    ShieldEngine::Setup setup;
    // A demonstration always reads as awake, so its scheduled lists keep the minute tick.
    setup.awake = [] { return true; };
    setup.own = context.own;
    const corvel::Calendar calendar = corvel::Calendar::current();
    // No store is set, so nothing the demonstration edits is ever written.
    setup.initial = book(word, isInstalled, std::chrono::system_clock::now(), calendar);
    setup.calendar = calendar;
    setup.demoVariant = variant;
    return std::make_unique<ShieldEngine>(std::move(drivers), std::move(setup));
}

std::unique_ptr<ShieldEngine> forThisRun(const std::optional<QString>& variant, bool keepsFiles, Context context)
{
    // A variant wins even in a run that keeps files.
    if (variant || !keepsFiles)
        return engine(variant, std::move(context));
    ShieldEngine::Drivers drivers;
    drivers.control = context.control;
    drivers.center = context.control.get();
    drivers.scripting = browsers();
    // Without an id of its own, a fixed default id names this app to the switch.
    drivers.dnd = std::make_unique<LinuxDndSwitch>(context.own.value_or(QStringLiteral("com.ferrolin.quelby")));
    ShieldEngine::Setup setup;
    // Only this path gives the engine a store; the book is loaded from and saved to this file.
    setup.store = std::make_unique<ShieldStore>(context.supportDirectory / "shield.json");
    setup.awake = context.awake;
    setup.own = context.own;
    return std::make_unique<ShieldEngine>(std::move(drivers), std::move(setup));
}

} // namespace ShieldDemo
