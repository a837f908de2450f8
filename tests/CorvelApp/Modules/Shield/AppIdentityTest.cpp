// Which desktop entry a window belongs to: the hint it names itself by, the
// sandbox its process runs in, its WM_CLASS, its executable; as tables.
#include "Modules/Apps/AppIdentity.h"
#include "Modules/Shield/ShieldDemo.h"
#include "Modules/Shield/WorkspaceAppControl.h"

#include "Base/LaunchOptions.h"

#include <gtest/gtest.h>

namespace {

Workspace::Window window(const char* instance, const char* className, qint32 pid = 0, const char* hint = "")
{
    // The id is fixed at 7. A pid of 0 and an empty hint leave no process and no hint to go by.
    Workspace::Window w;
    w.id = 7;
    w.pid = pid;
    w.instance = QString::fromUtf8(instance);
    w.className = QString::fromUtf8(className);
    w.appHint = QString::fromUtf8(hint);
    return w;
}

} // namespace

TEST(AppIdentity, SandboxIdsFromCgroups)
{
    // A flatpak app scope gives its app id. A snap scope gives its two dotted parts joined by an
    // underscore, with the trailing unique suffix dropped. A plain session scope, any other kind
    // of app scope and empty text give nullopt.
    struct Row {
        const char* cgroup;
        std::optional<QString> id;
    } rows[] = {
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-org.gnome.Calculator-2874.scope\n",
         QStringLiteral("org.gnome.Calculator")},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "snap.firefox.firefox-9c1a04ab-2d52-4b25-9f3c-51b5b6d1b8e0.scope\n",
         QStringLiteral("firefox_firefox")},
        {"12:pids:/user.slice\n0::/user.slice/user-1000.slice/session-2.scope\n", std::nullopt},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.Terminal-3120.scope\n",
         std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cgroup);
        EXPECT_EQ(AppIdentity::fromCgroup(QString::fromUtf8(row.cgroup)), row.id);
    }
}

TEST(AppIdentity, TriesHintSandboxClassThenExecutable)
{
    // Each known app lists its id, its name, its StartupWMClass and its executable; an empty
    // string means that field gives no match.
    const AppIdentity::Resolver resolver({
        {QStringLiteral("org.example.Notes"), QStringLiteral("Notes"), QStringLiteral("NotesMain"), QString()},
        {QStringLiteral("xterm"), QStringLiteral("XTerm"), QString(), QStringLiteral("xterm")},
        {QStringLiteral("org.example.Player"), QStringLiteral("Player"), QString(), QStringLiteral("player-bin")},
    });
    AppIdentity::ProcessInfo process;
    // Only pid 100 runs in a sandbox. Pids 300 and 400 have executables, and any other pid gives
    // empty text for both.
    process.cgroup = [](qint32 pid) {
        return pid == 100 ? QStringLiteral("0::/app.slice/app-flatpak-com.example.Chat-5.scope") : QString();
    };
    process.executable = [](qint32 pid) {
        return pid == 300 ? QStringLiteral("/usr/lib/player/player-bin")
               : pid == 400 ? QStringLiteral("/usr/bin/mystery")
                            : QString();
    };
    // Read top to bottom, the rows fix the order of precedence. The hint wins even over pid 100's
    // sandbox, and a ".desktop" suffix is stripped. The sandbox id beats a matching class, and the
    // class is matched to StartupWMClass before the instance. The executable's base name is
    // matched to an entry's executable, or it becomes the id when no entry starts it. With none of
    // these, the result is nullopt.
    struct Row {
        const char* why;
        Workspace::Window window;
        std::optional<QString> id;
    } rows[] = {
        {"the GTK id decides first", window("notesmain", "NotesMain", 100, "org.gnome.Builder"),
         QStringLiteral("org.gnome.Builder")},
        {"a desktop file name loses its suffix", window("x", "X", 0, "org.kde.dolphin.desktop"),
         QStringLiteral("org.kde.dolphin")},
        {"the Flatpak id of the process before the class", window("notesmain", "NotesMain", 100),
         QStringLiteral("com.example.Chat")},
        {"the class against StartupWMClass", window("whatever", "NotesMain", 200),
         QStringLiteral("org.example.Notes")},
        {"the instance when the class says nothing", window("xterm", "Unknown", 200), QStringLiteral("xterm")},
        {"the executable of an entry's Exec line", window("p", "P", 300), QStringLiteral("org.example.Player")},
        {"an executable no entry starts names itself", window("m", "M", 400), QStringLiteral("mystery")},
        {"nothing to go by", window("m", "M", 0), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(resolver.identify(row.window, process), row.id);
    }
}

TEST(ShieldDemo, VariantWords)
{
    // Without the flag, the result is nullopt. The bare flag means "ready", and "=word" gives the
    // word, even when it is empty. When the flag is given twice, the first one decides.
    struct Row {
        std::vector<std::string> args;
        std::optional<std::string> word;
    } rows[] = {
        {{"quelby"}, std::nullopt},
        {{"quelby", "--shield-demo"}, "ready"},
        {{"quelby", "--shield-demo=setup"}, "setup"},
        {{"quelby", "--shield-demo="}, ""},
        {{"quelby", "--shield-demo=edit", "--shield-demo"}, "edit"},
        {{"quelby", "--shield-demo", "--shield-demo=denied"}, "ready"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LaunchOptions::shieldDemoFor(row.args), row.word);
}

TEST(ShieldDemo, Books)
{
    // A fixed zone and locale keep the demo's day key stable; the ready book counts 4 blocks under
    // the local day of `now`.
    const corvel::Calendar calendar = *corvel::Calendar::make("Europe/Berlin", "en_US");
    const corvel::SysTime now = *calendar.date({2024, 4, 1, 12, 0, 0});
    // Only one id counts as installed. The ready book still lists a second, uninstalled app, while
    // the fresh book keeps only the installed one.
    const auto installed = [](const QString& id) { return id == QLatin1String("slack"); };

    const ShieldBook ready = ShieldDemo::book(QStringLiteral("ready"), installed, now, calendar);
    ASSERT_EQ(ready.rules.size(), 2u);
    EXPECT_EQ(ready.rules[0].apps, (QStringList{QStringLiteral("slack"), QStringLiteral("signal-desktop")}));
    EXPECT_EQ(ready.deepRule(), &ready.rules[0]);
    const ShieldRule& evenings = ready.rules[1];
    EXPECT_EQ(evenings.name, QStringLiteral("Evenings"));
    EXPECT_EQ(evenings.sites, (QStringList{QStringLiteral("youtube.com"), QStringLiteral("reddit.com")}));
    EXPECT_EQ(evenings.schedule, (ShieldSchedule{{1, 2, 3, 4, 5, 6, 7}, 1320, 420}));
    EXPECT_TRUE(ready.prefs.reviewed && ready.prefs.siteBlocking && ready.prefs.silence);
    EXPECT_EQ(ready.blocks, (std::map<std::string, std::int64_t>{{"2024-04-01", 4}}));

    const ShieldBook fresh = ShieldDemo::book(QStringLiteral("fresh"), installed, now, calendar);
    ASSERT_EQ(fresh.rules.size(), 1u);
    EXPECT_EQ(fresh.rules[0].apps, QStringList{QStringLiteral("slack")});
    EXPECT_FALSE(fresh.prefs.reviewed);
}

TEST(WorkspaceAppControl, ActivationsLaunchesAndLateInstalledApps)
{
    // A ManualWorkspace has setWindows and setActive, which the control answers at once, so every
    // count can be checked right after each call.
    ManualWorkspace workspace;
    Workspace::Window editor = window("editor", "Editor", 11);
    editor.id = 1;
    Workspace::Window chat = window("chat", "ChatApp", 12);
    chat.id = 2;
    workspace.setWindows({editor});
    // With an empty ProcessInfo, identification falls back to WM_CLASS and the known apps.
    AppIdentity::ProcessInfo process; // tells nothing
    WorkspaceAppControl control(workspace, nullptr, {99, QStringLiteral("com.ferrolin.quelby")}, process, {});
    std::vector<QString> activated, launched;
    QObject::connect(&control, &AppActivations::activated, &control,
                     [&](const ShieldApp& app) { activated.push_back(app.bundle + QLatin1Char('@') + QString::number(app.window)); });
    QObject::connect(&control, &AppActivations::launched, &control,
                     [&](const ShieldApp& app) { launched.push_back(app.bundle); });

    workspace.setWindows({editor, chat});
    // No known apps exist yet, so the new window is reported as a launch with an empty bundle.
    EXPECT_EQ(launched, std::vector<QString>{QString()}) << "a new window, not known yet";
    // The sequence 2, 2, none, 2 yields two activations, because the repeat only counts again
    // after no window has been active.
    workspace.setActive(2);
    workspace.setActive(2);
    workspace.setActive(std::nullopt);
    workspace.setActive(2);
    EXPECT_EQ(activated.size(), 2u) << "the same window again counts only after none";

    // The installed apps arrive: the window in front is known now, and counts as coming forward.
    control.setKnownApps({{QStringLiteral("org.example.Chat"), QStringLiteral("Chat"), QStringLiteral("ChatApp"),
                           QString()}});
    ASSERT_EQ(activated.size(), 3u);
    EXPECT_EQ(activated.back(), QStringLiteral("org.example.Chat@2"));
    EXPECT_EQ(control.frontmost()->name, QStringLiteral("Chat"));
    control.setKnownApps({{QStringLiteral("org.example.Chat"), QStringLiteral("Chat"), QStringLiteral("ChatApp"),
                           QString()}});
    EXPECT_EQ(activated.size(), 3u) << "known as before: nothing new";

    // Hiding iconifies the app's windows, the active one last; quitting asks each to close.
    Workspace::Window second = chat;
    second.id = 3;
    workspace.setWindows({editor, chat, second});
    control.hide(*control.frontmost());
    // Hiding iconifies window 3 before window 2, because window 2 is active and goes last.
    // Terminating then asks windows 2 and 3 to close, in list order.
    EXPECT_EQ(workspace.iconic(), (QList<quint32>{3, 2}));
    EXPECT_TRUE(control.terminate(*control.frontmost()));
    EXPECT_EQ(workspace.closed(), (QList<quint32>{2, 3}));

    // Bringing an app forward activates its topmost window.
    workspace.setStacking({3, 1, 2});
    control.activate(QStringLiteral("org.example.Chat"));
    EXPECT_EQ(workspace.activeWindow(), 2u);
}
