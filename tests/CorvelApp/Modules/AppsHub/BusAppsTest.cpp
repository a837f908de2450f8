/*
 * Runs the app's D-Bus pieces against a private session bus: the pure rules that turn
 * launcher-entry addresses and property maps into dock badges, script calls that must answer in
 * order without activating a service nobody owns, the notes handoff that reports a missing notes
 * app, and badge tracking from Update signals sent by hand or by a real libunity child process.
 * The suite fixture writes an activatable service file whose Exec would touch a marker file,
 * points XDG_DATA_DIRS at it, and makes the private bus the process's buses once for all tests.
 * The call tests check that the marker never appears. Because the tests share one bus, the first
 * badge test releases the dock's name on its way out.
 */
#include "Modules/AppsHub/DockBadges.h"
#include "Modules/AppsHub/LiveData.h"
#include "Modules/Features.h"
#include "Platform/AppScript.h"
#include "Platform/DemoCaptureDevices.h"
#include "Platform/KeyChords.h"
#include "Platform/Workspace.h"

#include "PrivateBus.h"
#include "TempDir.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

using corvel::test::PrivateBus;
using corvel::test::TempDir;

namespace {

// A service of the test's own on the bus: answers Echo(s) with the text.
class Echo : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.example.Echo")
public:
    using QObject::QObject;
public Q_SLOTS:
    // Exported with ExportScriptableSlots, so the method on the bus is called Echo_, the name the
    // script's calls use.
    Q_SCRIPTABLE QString Echo_(const QString& text) { return text; }
};

// Builds a launcher-entry Update signal carrying the application URI and only the properties that
// changed, which is what DockBadges listens for.
QDBusMessage update(const QString& uri, const QVariantMap& properties)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/example/launcher"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    // The URI is marshalled as a string and the QVariantMap as a{sv}.
    signal << uri << properties;
    return signal;
}

// A libunity client in a child: sets a count on a launcher entry and keeps
// announcing it until stopped; prints "ready" once set.
const char* unityClient = R"(
import sys, gi
gi.require_version('Unity', '7.0')
from gi.repository import Unity, GLib
entry = Unity.LauncherEntry.get_for_desktop_id(sys.argv[1])
entry.set_property('count', int(sys.argv[2]))
entry.set_property('count_visible', True)
def ready():
    print('ready', flush=True)
    return False
GLib.idle_add(ready)
GLib.MainLoop().run()
)";

} // namespace

TEST(DockBadgeRules, AddressesAndProperties)
{
    EXPECT_EQ(DockBadgeRules::appID(QStringLiteral("application://org.gnome.Geary.desktop")),
              QStringLiteral("org.gnome.Geary"));
    EXPECT_EQ(DockBadgeRules::appID(QStringLiteral("application://.desktop")), std::nullopt);
    EXPECT_EQ(DockBadgeRules::appID(QStringLiteral("file:///x.desktop")), std::nullopt);
    EXPECT_EQ(DockBadgeRules::appID(QStringLiteral("application://a/b.desktop")), std::nullopt);

    // merge keeps earlier properties, so count and count-visible may arrive in separate
    // announcements; a badge needs both a nonzero count and visibility.
    DockBadgeRules::Entry entry;
    DockBadgeRules::merge(entry, {{QStringLiteral("count"), qint64(4)}});
    EXPECT_EQ(DockBadgeRules::badge(entry), std::nullopt) << "a count not shown is no badge";
    DockBadgeRules::merge(entry, {{QStringLiteral("count-visible"), true}});
    EXPECT_EQ(DockBadgeRules::badge(entry), QStringLiteral("4")) << "announcements name only what changed";
    // A count sent as a string is ignored and the earlier integer 4 stays.
    DockBadgeRules::merge(entry, {{QStringLiteral("count"), QStringLiteral("9")}});
    EXPECT_EQ(DockBadgeRules::badge(entry), QStringLiteral("4")) << "a value of the wrong type is ignored";
    // A count of zero clears the badge even though it is still visible.
    DockBadgeRules::merge(entry, {{QStringLiteral("count"), qint64(0)}});
    EXPECT_EQ(DockBadgeRules::badge(entry), std::nullopt);
}

class BusApps : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A service file that would start a program if a call asked for it.
        s_services = new TempDir();
        // Written under XDG_DATA_DIRS/dbus-1/services, where a session bus looks for activatable
        // names; if anything activated this name, Exec would create the started marker.
        std::filesystem::create_directories(s_services->path() / "dbus-1/services");
        std::ofstream(s_services->path() / "dbus-1/services/org.gnome.Gnote.service")
            << "[D-BUS Service]\nName=org.gnome.Gnote\nExec=/usr/bin/touch "
            << (s_services->path() / "started").string() << "\n";
        // Set before PrivateBus is created, and it replaces any inherited value, so only this
        // directory is offered.
        qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(s_services->path().string()));
        s_bus = new PrivateBus();
        // The app's own session bus is this one too (nothing here touched it before).
        s_bus->becomeTheBuses();
    }
    // The bus goes first, then the directory that holds its service file.
    static void TearDownTestSuite()
    {
        delete s_bus;
        delete s_services;
    }
    static TempDir* s_services;
    static PrivateBus* s_bus;
};

TempDir* BusApps::s_services = nullptr;
PrivateBus* BusApps::s_bus = nullptr;

TEST_F(BusApps, CallsRunInOrderAndNeverStartAService)
{
    ASSERT_FALSE(s_bus->address().isEmpty());
    // Two connections: the script calls from app, while Echo is exported on other and owns the
    // name there, so every call really crosses the bus.
    QDBusConnection app = s_bus->connect();
    QDBusConnection other = s_bus->connect();
    Echo echo;
    ASSERT_TRUE(other.registerObject(QStringLiteral("/echo"), &echo, QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(other.registerService(QStringLiteral("org.example.Echo")));

    ManualWorkspace workspace;
    ManualKeyChords keys;
    AppScript script(app, &workspace, &keys);
    QStringList answers;
    // Each call queues an Echo_ to the given service; the callback records the echoed text, or
    // none:<text> when no reply came.
    const auto call = [&](const QString& service, const QString& text) {
        script.run(AppScriptAction::dbus({service,
                                          QStringLiteral("/echo"),
                                          QStringLiteral("org.example.Echo"),
                                          QStringLiteral("Echo_"),
                                          {text}}),
                   &echo, [&answers, text](std::optional<QVariantList> reply) {
                       answers << (reply ? reply->value(0).toString() : QStringLiteral("none:") + text);
                   });
    };
    call(QStringLiteral("org.example.Echo"), QStringLiteral("one"));
    // Addressed to a name nobody owns: it must fail without activation and without holding back
    // the third call.
    call(QStringLiteral("org.gnome.Gnote"), QStringLiteral("gnote"));
    call(QStringLiteral("org.example.Echo"), QStringLiteral("three"));
    // Three answers in exactly this order show that calls run one after another, the failed one
    // included.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 3; }, 10000));
    EXPECT_EQ(answers,
              (QStringList{QStringLiteral("one"), QStringLiteral("none:gnote"), QStringLiteral("three")}));
    // The marker would exist only if the bus had activated the service file's Exec line.
    EXPECT_FALSE(std::filesystem::exists(s_services->path() / "started"))
        << "the absent service was not started";

    // Gnote's notes: a name nobody owns is the not-running state, not an error.
    LiveData live;
    // Only the script service is provided for this load.
    LiveData::Services services;
    services.script = &script;
    live.setServices(services);
    auto entry = std::make_shared<corvel::DesktopEntry>();
    // A catalog app with the notes app's desktop path and id; MiniKinds::of picks the view kind
    // from that id.
    live.load(CatalogApp{QStringLiteral("Gnote"), QStringLiteral("/a/org.gnome.Gnote.desktop"),
                         QStringLiteral("org.gnome.Gnote"), std::nullopt, entry},
              MiniKinds::of(QStringLiteral("org.gnome.Gnote")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.state() != LiveData::State::Loading; }, 10000));
    // A name nobody owns reads as NotRunning, not as an error state.
    EXPECT_EQ(live.state(), LiveData::State::NotRunning);
    // took starts true, so only a false passed to the callback can satisfy the check below.
    bool took = true;
    bool answered = false;
    LiveData::sendToGnote(script, QStringLiteral("Title\nBody"), &echo, [&](bool ok) {
        took = ok;
        answered = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000));
    EXPECT_FALSE(took);
    EXPECT_FALSE(std::filesystem::exists(s_services->path() / "started"));

    // A chord needs a window of the application's class.
    bool chordDone = false;
    // Starts as an engaged empty list, so a nullopt afterwards can only come from the callback.
    std::optional<QVariantList> chordResult = QVariantList{};
    // The workspace has no window of that class, so the chord finds no target: the result is
    // nullopt and no keys are sent.
    script.run(AppScriptAction::keys({QStringLiteral("Chromium"), std::nullopt, {0xffe3, 0x74}}), &echo,
               [&](std::optional<QVariantList> r) {
                   chordResult = r;
                   chordDone = true;
               });
    ASSERT_TRUE(QTest::qWaitFor([&] { return chordDone; }, 5000));
    EXPECT_FALSE(chordResult.has_value());
    EXPECT_TRUE(keys.sent().isEmpty());
}

TEST_F(BusApps, SendToNotesReportsAGnoteThatIsNotThere)
{
    TempDir support;
    DemoCaptureDevices devices;
    Features features{Features::Environment{devices, support.path()}};
    NotesState& notes = features.notes();
    const std::optional<NotesState::Note> note = notes.add(QStringLiteral("Groceries\nmilk"));
    ASSERT_TRUE(note);
    notes.sendToNotesApp(note->id);
    EXPECT_EQ(notes.error(), QString()) << "handed over; the answer comes later";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notes.error().isEmpty(); }, 10000));
    EXPECT_EQ(notes.error(), QStringLiteral("Gnote did not take the note; is it running?"));
    EXPECT_FALSE(std::filesystem::exists(s_services->path() / "started")) << "Gnote was not started for it";
    EXPECT_EQ(notes.count(), 1) << "the note stays here";
}

TEST_F(BusApps, BadgesFromLauncherAnnouncements)
{
    QDBusConnection app = s_bus->connect();
    DockBadges badges;
    // start takes the dock's well-known name on app when it is free and listens for Update
    // signals.
    badges.start(app);
    EXPECT_TRUE(badges.listening());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return app.interface()->isServiceRegistered(QStringLiteral("com.canonical.Unity")).value(); },
        5000))
        << "nobody had the dock's name, so the app holds it";

    {
        // A separately named connection, so disconnecting it by name makes its sender leave the
        // bus.
        QDBusConnection client =
            QDBusConnection::connectToBus(s_bus->address(), QStringLiteral("badge-client"));
        ASSERT_TRUE(client.isConnected());
        client.send(update(QStringLiteral("application://org.gnome.Geary.desktop"),
                           {{QStringLiteral("count"), qint64(5)}, {QStringLiteral("count-visible"), true}}));
        // Only count, never count-visible, so this entry gets no badge.
        client.send(
            update(QStringLiteral("application://slack.desktop"), {{QStringLiteral("count"), qint64(2)}}));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return badges.badge(QStringLiteral("org.gnome.Geary")).has_value(); }, 5000));
        EXPECT_EQ(badges.badge(QStringLiteral("org.gnome.Geary")), QStringLiteral("5"));
        EXPECT_EQ(badges.badge(QStringLiteral("slack")), std::nullopt) << "its count is not shown";
        EXPECT_EQ(badges.badgeText(QStringLiteral("org.gnome.Geary")), QStringLiteral("5"));
    }
    // Once the client's connection is gone, DockBadges drops the badges that sender announced.
    QDBusConnection::disconnectFromBus(QStringLiteral("badge-client"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return badges.badges().isEmpty(); }, 5000))
        << "an application that leaves the bus loses its badge";
    // The dock's name is free again for the next test.
    QDBusConnection::disconnectFromBus(app.name());
}

TEST_F(BusApps, BadgesOfARealLibunityClientAlsoOneStartedFirst)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "no python3";
    // The child gets the private bus address and the usual system data directories instead of the
    // test's service-only directory.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), s_bus->address());
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));

    // Started before the app listens.
    QProcess early;
    early.setProcessEnvironment(environment);
    early.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QString::fromUtf8(unityClient),
                 QStringLiteral("org.gnome.Geary.desktop"), QStringLiteral("7")});
    // Waits for ready or for the child to exit, so a client that cannot start fails fast with its
    // stderr printed below.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return early.readAllStandardOutput().contains("ready") || early.state() == QProcess::NotRunning;
        },
        10000));
    ASSERT_EQ(early.state(), QProcess::Running) << early.readAllStandardError().toStdString();

    QDBusConnection app = s_bus->connect();
    DockBadges badges;
    badges.start(app);
    // This client announced before anyone held the dock's name, so the badge can only come from it
    // announcing again once start takes the name.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return badges.badge(QStringLiteral("org.gnome.Geary")).has_value(); }, 15000))
        << "the client announces again when the dock's name appears";
    EXPECT_EQ(badges.badge(QStringLiteral("org.gnome.Geary")), QStringLiteral("7"));

    // Started after DockBadges is listening, so its first announcement is received directly.
    QProcess late;
    late.setProcessEnvironment(environment);
    late.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(unityClient),
                                                    QStringLiteral("slack.desktop"), QStringLiteral("12")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return badges.badge(QStringLiteral("slack")).has_value(); }, 15000));
    EXPECT_EQ(badges.badge(QStringLiteral("slack")), QStringLiteral("12"));

    // Both children run a main loop with no end, so they are terminated and reaped.
    for (QProcess* p : {&early, &late}) {
        p->terminate();
        p->waitForFinished(3000);
    }
}

#include "BusAppsTest.moc"
