// The desktop services of the system state against python3-dbusmock's
// upower, networkmanager, bluez5 and logind templates and a small settings
// portal, all on a private bus that serves as this process's system and
// session bus; and the same services when nothing answers.
#include "DBusMock.h"
#include "Patience.h"
#include "TempDir.h"

#include "Modules/System/BluetoothBattery.h"
#include "Modules/System/SystemState.h"
#include "Platform/SoundOutput.h"
#include "Platform/Backlight.h"
#include "Platform/BluetoothRadio.h"
#include "Platform/ColorScheme.h"
#include "Platform/DesktopActions.h"
#include "Platform/PowerSource.h"
#include "Platform/ScreenLock.h"
#include "Platform/SessionControl.h"
#include "Platform/WifiRadio.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>

namespace {

using corvel::test::MockBus;
using corvel::test::patienceMs;

// Runs the real platform services against D-Bus mocks and checks what each one reads and what its
// switches send back to the mock. A single MockBus is made for the whole suite; each test that
// needs a service starts its template through mock(), drives the mock with its Mock-interface
// methods or property sets, and then polls the service's reading with waitUntil(). Replies and
// change signals only arrive while the event loop runs, so every wait must go through waitUntil(),
// QTest::qWait() or a QSignalSpy. Tests that set XDG_SESSION_ID, GSETTINGS_BACKEND or
// XDG_CONFIG_HOME unset them at their end, because the environment is shared with the later tests.
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString bluezMock = QStringLiteral("org.bluez.Mock");

// Polls by running the event loop in slices of at most 20 ms until the condition holds or the
// deadline passes. The condition is checked once more on return, so one that turns true in the
// last slice still counts as met.
bool waitUntil(const std::function<bool()>& done, int ms = patienceMs)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The portal's settings interface, answering color-scheme.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // The color-scheme value that Read hands out. In these tests 1 reads as dark, and the 2 sent
    // later through SettingChanged reads as not dark.
    uint scheme = 1;
public Q_SLOTS:
    // Exported as a D-Bus method because ExportAllSlots is used at registration. Returning a
    // QDBusVariant gives the reply one variant layer, and the value inside it is a variant again.
    // The client therefore receives a variant holding a variant holding the uint. Any other group
    // or key answers with an empty string.
    QDBusVariant Read(const QString& group, const QString& key)
    {
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        return QDBusVariant(QString());
    }
};

class SystemServicesTest : public ::testing::Test {
protected:
    // One bus serves every test in the suite. It is allocated on the heap so that it lives until
    // TearDownTestSuite, after the last test has finished.
    static void SetUpTestSuite()
    {
        s_bus = new MockBus;
        s_bus->becomeTheBuses();
    }
    static void TearDownTestSuite()
    {
        delete s_bus;
        s_bus = nullptr;
    }
    // A bus that failed to start fails each test. A missing python3-dbusmock only skips the test,
    // because without it none of the mocks can run.
    void SetUp() override
    {
        ASSERT_FALSE(s_bus->address().isEmpty()) << "dbus-daemon could not start";
        if (MockBus::python().isEmpty())
            GTEST_SKIP() << "python3-dbusmock is not installed";
    }
    // Starts a dbusmock template on the system side of the shared bus, under the given well-known
    // name. It uses EXPECT rather than ASSERT because gtest's fatal assertions only work in
    // functions that return void. On failure the service is still returned, and the test's own
    // waits then fail, with the mock's log already printed.
    std::unique_ptr<MockBus::Service> mock(const QString& templateName, const QString& name)
    {
        auto service = std::make_unique<MockBus::Service>(
            *s_bus, QStringList{QStringLiteral("--system"), QStringLiteral("--template"), templateName}, name);
        EXPECT_TRUE(service->ready()) << templateName.toStdString() << ": " << service->log().toStdString();
        return service;
    }
    // Defined inline in the class (C++17), so no out-of-class definition is needed.
    static inline MockBus* s_bus = nullptr;
};

TEST_F(SystemServicesTest, UPowerGivesTheBatteryAndTheAdapter)
{
    auto upower = mock(QStringLiteral("upower"), QStringLiteral("org.freedesktop.UPower"));
    UPowerSource source;
    // The first reading is asynchronous, so the test waits for one before it inspects any field.
    ASSERT_TRUE(waitUntil([&] { return source.reading().has_value(); }));
    EXPECT_FALSE(source.reading()->hasBattery) << "the display device starts as no battery";
    EXPECT_TRUE(source.reading()->onAC) << "not on battery";

    // A charging battery at 57.5 %: rounds to 58.
    const QString upowerPath = QStringLiteral("/org/freedesktop/UPower");
    const QDBusMessage setup = s_bus->call(
        QStringLiteral("org.freedesktop.UPower"), upowerPath, mockInterface, QStringLiteral("SetupDisplayDevice"),
        {2u, 1u, 57.5, 40.0, 70.0, 10.0, qlonglong(0), qlonglong(600), true, QStringLiteral("battery"), 1u});
    ASSERT_EQ(setup.type(), QDBusMessage::ReplyMessage) << setup.errorMessage().toStdString();
    // The display device changes through the mock's call, so the test waits until the new values
    // have reached the reading.
    ASSERT_TRUE(waitUntil([&] { return source.reading()->hasBattery && source.reading()->percent == 58; }));
    EXPECT_TRUE(source.reading()->charging);

    s_bus->setProperty(QStringLiteral("org.freedesktop.UPower"), upowerPath, QStringLiteral("org.freedesktop.UPower"),
                       QStringLiteral("OnBattery"), true);
    // State 2 is UPower's discharging state. Together with OnBattery, this should clear both
    // charging and onAC, while the percentage stays at 58 because Percentage is not touched.
    s_bus->setProperty(QStringLiteral("org.freedesktop.UPower"),
                       QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice"),
                       QStringLiteral("org.freedesktop.UPower.Device"), QStringLiteral("State"), 2u);
    ASSERT_TRUE(waitUntil([&] { return !source.reading()->onAC && !source.reading()->charging; }));
    EXPECT_EQ(source.reading()->percent, 58);

    // The service going away reads as no battery.
    upower->stop();
    ASSERT_TRUE(waitUntil([&] { return !source.reading()->hasBattery; }));
}

TEST_F(SystemServicesTest, NetworkManagerGivesWifiPowerAndTheNetworkAndTakesTheSwitch)
{
    auto nm = mock(QStringLiteral("networkmanager"), QStringLiteral("org.freedesktop.NetworkManager"));
    NetworkManagerWifi wifi;
    ASSERT_TRUE(waitUntil([&] { return wifi.reading().has_value(); }));
    EXPECT_TRUE(wifi.reading()->on);
    EXPECT_FALSE(wifi.reading()->network);

    const QString service = QStringLiteral("org.freedesktop.NetworkManager");
    const QString nmPath = QStringLiteral("/org/freedesktop/NetworkManager");
    const QDBusMessage device =
        s_bus->call(service, nmPath, mockInterface, QStringLiteral("AddWiFiDevice"),
                    {QStringLiteral("wlan0"), QStringLiteral("wlan0"), 100});
    ASSERT_EQ(device.type(), QDBusMessage::ReplyMessage) << device.errorMessage().toStdString();
    const QString devicePath = device.arguments().constFirst().toString();
    const QDBusMessage ap = s_bus->call(
        service, nmPath, mockInterface, QStringLiteral("AddAccessPoint"),
        {devicePath, QStringLiteral("ap1"), QStringLiteral("Cafe Wi-Fi"), QStringLiteral("00:11:22:33:44:55"), 2u,
         2437u, 54000u, QVariant::fromValue(uchar(80)), 0u});
    ASSERT_EQ(ap.type(), QDBusMessage::ReplyMessage) << ap.errorMessage().toStdString();
    const QString apPath = ap.arguments().constFirst().toString();
    const QString wireless = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
    // The property is first created holding "/", the empty object path, and then set to the access
    // point. This way the network arrives as a property change on the device, which the radio has
    // to follow.
    s_bus->call(service, devicePath, mockInterface, QStringLiteral("AddProperty"),
                {wireless, QStringLiteral("ActiveAccessPoint"), QVariant::fromValue(QDBusVariant(
                                                                    QVariant::fromValue(QDBusObjectPath("/"))))});
    s_bus->setProperty(service, devicePath, wireless, QStringLiteral("ActiveAccessPoint"),
                       QVariant::fromValue(QDBusObjectPath(apPath)));
    ASSERT_TRUE(waitUntil([&] { return wifi.reading()->network == QStringLiteral("Cafe Wi-Fi"); }));

    // The reading must turn off only after NetworkManager reports the change. The Properties.Get
    // below then confirms that the switch reached the service itself, not just the local state.
    wifi.setEnabled(false);
    ASSERT_TRUE(waitUntil([&] { return !wifi.reading()->on; }));
    EXPECT_FALSE(wifi.reading()->network) << "no network while Wi-Fi is off";
    // The interface name passed to Get is the service name itself, because NetworkManager's
    // manager interface and its bus name are the same string. The reply's first argument is a
    // QDBusVariant that has to be unwrapped before toBool.
    EXPECT_FALSE(s_bus->call(service, nmPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                             QStringLiteral("Get"), {service, QStringLiteral("WirelessEnabled")})
                     .arguments()
                     .constFirst()
                     .value<QDBusVariant>()
                     .variant()
                     .toBool())
        << "the switch reached NetworkManager";
}

TEST_F(SystemServicesTest, BlueZGivesPowerAndDeviceBatteriesAndTakesTheSwitch)
{
    auto bluez = mock(QStringLiteral("bluez5"), QStringLiteral("org.bluez"));
    BlueZRadio radio;
    ASSERT_TRUE(waitUntil([&] { return radio.reading().has_value(); }));
    // With the bluez5 template running but no adapter added, the radio answers with a reading in
    // which available is false.
    EXPECT_FALSE(radio.reading()->available) << "no adapter yet";

    const QString service = QStringLiteral("org.bluez");
    const QDBusMessage adapter = s_bus->call(service, QStringLiteral("/"), bluezMock, QStringLiteral("AddAdapter"),
                                             {QStringLiteral("hci0"), QStringLiteral("studio")});
    ASSERT_EQ(adapter.type(), QDBusMessage::ReplyMessage) << adapter.errorMessage().toStdString();
    ASSERT_TRUE(waitUntil([&] { return radio.reading()->available; }));
    // A freshly added mock adapter reads as powered.
    EXPECT_TRUE(radio.reading()->powered);

    radio.setPowered(false);
    ASSERT_TRUE(waitUntil([&] { return !radio.reading()->powered; }));

    const QDBusMessage device =
        s_bus->call(service, QStringLiteral("/"), bluezMock, QStringLiteral("AddDevice"),
                    {QStringLiteral("hci0"), QStringLiteral("11:22:33:44:55:66"), QStringLiteral("AirPods Pro")});
    ASSERT_EQ(device.type(), QDBusMessage::ReplyMessage) << device.errorMessage().toStdString();
    const QString devicePath = device.arguments().constFirst().toString();
    // Percentage is sent as uchar so that it marshals as a D-Bus byte, which is 76 here.
    QVariantMap battery{{QStringLiteral("Percentage"), QVariant::fromValue(uchar(76))}};
    const QDBusMessage added = s_bus->call(service, devicePath, mockInterface, QStringLiteral("AddProperties"),
                                           {QStringLiteral("org.bluez.Battery1"), battery});
    ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();

    std::optional<QList<BluetoothRadio::Device>> devices;
    // The callback receives an optional list, and the wait ends on the first answer, whether it is
    // a list or nullopt.
    radio.devices(patienceMs, [&](std::optional<QList<BluetoothRadio::Device>> list) { devices = list; });
    ASSERT_TRUE(waitUntil([&] { return devices.has_value(); }));
    ASSERT_EQ(devices->size(), 1);
    EXPECT_EQ(devices->at(0).name, QStringLiteral("AirPods Pro"));
    EXPECT_EQ(devices->at(0).battery, 76);

    // Each question has its own call, and the answers may come in either order.
    BluetoothBattery reader(radio, patienceMs);
    std::map<QString, std::optional<int>> answers;
    for (const QString& name : {QStringLiteral("AirPods Pro"), QStringLiteral("Kitchen Speaker")})
        reader.level(name, [&answers, name](std::optional<int> level) { answers.emplace(name, level); });
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[QStringLiteral("AirPods Pro")], 76);
    EXPECT_EQ(answers[QStringLiteral("Kitchen Speaker")], std::nullopt);
}

TEST_F(SystemServicesTest, AHungBluetoothServiceDoesNotHoldTheBatteryReader)
{
    // A process that owns the name and never answers.
    QProcess hung;
    // The helper process gets the mock bus as its system bus, so dbus.SystemBus() there connects
    // to the same bus as this process.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), s_bus->address());
    hung.setProcessEnvironment(environment);
    // The script takes org.bluez, prints "ready" and then sleeps for 60 s without ever serving a
    // call. Any call made to it therefore stays unanswered until the bus times out.
    hung.start(MockBus::python(),
               {QStringLiteral("-c"), QStringLiteral("import dbus, time\nb = dbus.SystemBus()\n"
                                                     "b.request_name('org.bluez')\nprint('ready', flush=True)\n"
                                                     "time.sleep(60)\n")});
    // Seeing "ready" means request_name has returned in the script. The hasName check then makes
    // sure the bus also reports that the name has an owner before the reader asks it anything.
    ASSERT_TRUE(hung.waitForReadyRead(patienceMs));
    ASSERT_TRUE(waitUntil([&] { return s_bus->hasName(QStringLiteral("org.bluez")); }));

    BlueZRadio radio;
    // The reader is given an 800 ms limit for its own wait.
    BluetoothBattery reader(radio, 800);
    std::vector<std::optional<int>> answers;
    QElapsedTimer took;
    took.start();
    reader.level(QStringLiteral("AirPods Pro"), [&](std::optional<int> level) { answers.push_back(level); });
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
    // The reader's own wait ended it, long before the bus gives up on the call (25 s).
    EXPECT_LT(took.elapsed(), 10000);
    EXPECT_EQ(answers[0], std::nullopt);
    // Waiting a little longer shows that the callback runs only once. Neither a timeout nor a late
    // reply produces a second answer.
    QTest::qWait(300);
    EXPECT_EQ(answers.size(), 1u);
    // The helper is killed so that it does not outlive the test and keep holding the name.
    hung.kill();
    hung.waitForFinished(3000);
}

TEST_F(SystemServicesTest, LogindHoldsAndReleasesTheInhibitorLocksAndSetsTheBacklight)
{
    auto logind = mock(QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1"));
    const QString service = QStringLiteral("org.freedesktop.login1");
    const QString manager = QStringLiteral("/org/freedesktop/login1");
    // The session is created with id c7, seat0, uid 1000 and active set to true. Its object path
    // comes back as the first reply argument.
    const QDBusMessage session = s_bus->call(service, manager, mockInterface, QStringLiteral("AddSession"),
                                             {QStringLiteral("c7"), QStringLiteral("seat0"), 1000u,
                                              QStringLiteral("tester"), true});
    ASSERT_EQ(session.type(), QDBusMessage::ReplyMessage) << session.errorMessage().toStdString();
    const QString sessionPath = session.arguments().constFirst().toString();
    // dbusmock's AddMethod adds SetBrightness to the session with the in signature "ssu", no out
    // signature and an empty body. This lets the call succeed and be counted with callCount.
    s_bus->call(service, sessionPath, mockInterface, QStringLiteral("AddMethod"),
                {QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("SetBrightness"),
                 QStringLiteral("ssu"), QString(), QString()});
    // Setting the id makes the session controls below address session c7, whose path is the one
    // the Lock and SetBrightness counts are taken on.
    qputenv("XDG_SESSION_ID", "c7");

    // Reads logind's inhibitor list, whose entries have the D-Bus type a(ssssuu), and turns each
    // entry into a "what/who/mode" string. The why text, uid and pid are read only to move past
    // them.
    auto inhibitors = [&] {
        const QDBusMessage reply = s_bus->call(service, manager, QStringLiteral("org.freedesktop.login1.Manager"),
                                               QStringLiteral("ListInhibitors"));
        QStringList whats;
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString what, who, why, mode;
            uint uid = 0, pid = 0;
            list.beginStructure();
            list >> what >> who >> why >> mode >> uid >> pid;
            list.endStructure();
            whats << what + QLatin1Char('/') + who + QLatin1Char('/') + mode;
        }
        list.endArray();
        return whats;
    };

    {
        LogindSessionControl control;
        std::optional<bool> granted;
        // holdAwake answers through its callback. The grant is checked only after the callback has
        // run.
        control.holdAwake([&](bool ok) { granted = ok; });
        ASSERT_TRUE(waitUntil([&] { return granted.has_value(); }));
        EXPECT_TRUE(*granted);
        EXPECT_TRUE(control.holdsAwake());
        // Exactly one inhibitor is expected, blocking both idle and sleep.
        EXPECT_EQ(inhibitors(), QStringList{QStringLiteral("idle:sleep/Quelby/block")});
        control.releaseAwake();
        EXPECT_TRUE(waitUntil([&] { return inhibitors().isEmpty(); })) << "released on the second tap";

        control.lockScreen();
        EXPECT_TRUE(waitUntil([&] { return s_bus->callCount(service, sessionPath, QStringLiteral("Lock")) == 1; }));

        corvel::test::TempDir sys;
        std::filesystem::create_directories(sys.path() / "acpi_video0");
        std::filesystem::create_directories(sys.path() / "intel_backlight");
        std::ofstream(sys.path() / "acpi_video0/type") << "firmware\n";
        std::ofstream(sys.path() / "acpi_video0/brightness") << "5\n";
        std::ofstream(sys.path() / "acpi_video0/max_brightness") << "10\n";
        std::ofstream(sys.path() / "intel_backlight/type") << "raw\n";
        std::ofstream(sys.path() / "intel_backlight/brightness") << "100\n";
        std::ofstream(sys.path() / "intel_backlight/max_brightness") << "1000\n";
        // The firmware device reads 5/10 = 0.5 and the raw one 100/1000 = 0.1, so a reading of 0.5
        // shows that the firmware device was chosen. The write is checked through logind's
        // SetBrightness and not through the sysfs files.
        SysfsBacklight backlight(sys.path(), control);
        EXPECT_EQ(backlight.read(), 0.5) << "the firmware device is preferred";
        backlight.write(0.8);
        EXPECT_TRUE(waitUntil(
            [&] { return s_bus->callCount(service, sessionPath, QStringLiteral("SetBrightness")) == 1; }));

        // The hold is taken again and ends with the control (at quit).
        granted.reset();
        control.holdAwake([&](bool ok) { granted = ok; });
        ASSERT_TRUE(waitUntil([&] { return granted.has_value(); }));
        EXPECT_EQ(inhibitors().size(), 1);
    }
    EXPECT_TRUE(waitUntil([&] { return inhibitors().isEmpty(); })) << "released when the app ends";
    qunsetenv("XDG_SESSION_ID");
}

TEST_F(SystemServicesTest, ThePortalGivesTheDarkStyleAndGsettingsTakesTheSwitch)
{
    corvel::test::TempDir config;
    // The keyfile backend, with its config home in the temporary directory, makes gsettings write
    // to glib-2.0/settings/keyfile under it instead of to the user's settings.
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));

    FakePortal portal;
    // A separate, named connection owns the portal name and serves FakePortal, apart from the
    // connection the service under test uses.
    QDBusConnection portalBus = QDBusConnection::connectToBus(s_bus->address(), QStringLiteral("portal"));
    ASSERT_TRUE(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                         QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    PortalColorScheme scheme;
    ASSERT_TRUE(waitUntil([&] { return scheme.dark().has_value(); }));
    EXPECT_TRUE(*scheme.dark());

    // The desktop changes its style: followed through SettingChanged.
    QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                      QStringLiteral("org.freedesktop.portal.Settings"),
                                                      QStringLiteral("SettingChanged"));
    changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
            << QVariant::fromValue(QDBusVariant(2u));
    // The signal is sent again on every poll, because the first copy may go out before the color
    // scheme has subscribed to it. The wait ends once one copy has been applied.
    ASSERT_TRUE(waitUntil([&] {
        portalBus.send(changed);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return scheme.dark() == false;
    }));

    // canSwitch may be known only after an asynchronous check, so the test waits for it before
    // calling setDark.
    ASSERT_TRUE(waitUntil([&] { return scheme.canSwitch(); })) << "GNOME's setting exists here";
    scheme.setDark(true);
    const QString keyfile = QString::fromStdString((config.path() / "glib-2.0/settings/keyfile").string());
    ASSERT_TRUE(waitUntil([&] {
        QFile file(keyfile);
        // The file is reopened on every poll, because gsettings writes it from outside this code.
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("color-scheme='prefer-dark'");
    })) << "written with gsettings";

    // Giving up the name and closing the "portal" connection keeps later tests from finding a
    // portal that answers.
    portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    qunsetenv("GSETTINGS_BACKEND");
    qunsetenv("XDG_CONFIG_HOME");
}

TEST_F(SystemServicesTest, ReadAndSetThroughTheSystemState)
{
    auto upower = mock(QStringLiteral("upower"), QStringLiteral("org.freedesktop.UPower"));
    auto nm = mock(QStringLiteral("networkmanager"), QStringLiteral("org.freedesktop.NetworkManager"));
    auto bluez = mock(QStringLiteral("bluez5"), QStringLiteral("org.bluez"));
    auto logind = mock(QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1"));
    s_bus->call(QStringLiteral("org.bluez"), QStringLiteral("/"), bluezMock, QStringLiteral("AddAdapter"),
                {QStringLiteral("hci0"), QStringLiteral("studio")});
    // The display device is set up at 43 % and in state 2, which is UPower's discharging state.
    // This is why isCharging is expected to be false below.
    s_bus->call(QStringLiteral("org.freedesktop.UPower"), QStringLiteral("/org/freedesktop/UPower"), mockInterface,
                QStringLiteral("SetupDisplayDevice"),
                {2u, 2u, 43.0, 30.0, 70.0, 10.0, qlonglong(3600), qlonglong(0), true, QStringLiteral("battery"), 1u});

    UPowerSource power;
    NetworkManagerWifi wifi;
    BlueZRadio bluetooth;
    LogindSessionControl session;
    DemoSoundOutput audio;
    DemoBacklight backlight;
    DemoDesktopActions desktop;
    DemoColorScheme scheme;
    // Power, Wi-Fi, Bluetooth and the session are real services on the mocks. Audio, color scheme,
    // backlight and desktop actions are demo objects.
    SystemState::Services services{&audio, &power, &wifi, &bluetooth, &scheme, &session, &backlight, &desktop};
    SystemState state(services, {});
    state.start();
    ASSERT_TRUE(waitUntil([&] { return state.batteryPercent() == 43 && state.bluetoothKnown() && state.wifiOn(); }));
    EXPECT_TRUE(state.hasBattery());
    EXPECT_FALSE(state.isCharging());
    EXPECT_TRUE(state.bluetoothOn());

    // The toggles are published at once, before the services have answered. The wait below then
    // shows that the mocks really switched.
    state.toggleBluetooth();
    EXPECT_FALSE(state.bluetoothOn());
    state.toggleWifi();
    EXPECT_FALSE(state.wifiOn());
    // The services take the switches and report them back.
    EXPECT_TRUE(waitUntil([&] { return !bluetooth.reading()->powered && !wifi.reading()->on; }));
    // A refresh after the services have reported off keeps both switches off. The state follows
    // the system readings, not just its own earlier taps.
    state.refresh();
    EXPECT_FALSE(state.bluetoothOn()) << "the controller was switched off";
    EXPECT_FALSE(state.wifiOn()) << "Wi-Fi was switched off";
    EXPECT_FALSE(bluetooth.reading()->powered);
    EXPECT_FALSE(wifi.reading()->on);

    // The spy is created before the toggle so that a grant emitted during the call is not missed.
    QSignalSpy awake(&state, &SystemState::keepAwakeChanged);
    state.toggleKeepAwake();
    // The grant may come within the call: the bus can answer before it is awaited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !awake.isEmpty(); }, patienceMs));
    EXPECT_TRUE(state.keepAwake());
    // The second tap releases the hold, and keepAwake reads false at once, without waiting for a
    // signal.
    state.toggleKeepAwake();
    EXPECT_FALSE(state.keepAwake());
}

TEST_F(SystemServicesTest, WithoutServicesEverythingReadsAsAbsentAndStaysQuiet)
{
    // The mocks of the earlier tests no longer exist here, so every service asks a bus on which
    // nothing answers.
    UPowerSource power;
    NetworkManagerWifi wifi;
    BlueZRadio bluetooth;
    PortalColorScheme scheme;
    LogindSessionControl session;
    QSignalSpy powerChanges(&power, &PowerSource::readingChanged);
    QSignalSpy wifiChanges(&wifi, &WifiRadio::readingChanged);
    QSignalSpy bluetoothChanges(&bluetooth, &BluetoothRadio::readingChanged);
    ASSERT_TRUE(waitUntil([&] {
        return power.reading() && wifi.reading() && bluetooth.reading() && scheme.dark().has_value();
    }));
    EXPECT_FALSE(power.reading()->hasBattery);
    EXPECT_FALSE(wifi.reading()->on);
    EXPECT_FALSE(bluetooth.reading()->available);
    EXPECT_FALSE(*scheme.dark());
    std::optional<bool> granted;
    session.holdAwake([&](bool ok) { granted = ok; });
    ASSERT_TRUE(waitUntil([&] { return granted.has_value(); }));
    EXPECT_FALSE(*granted);
    // Both calls go to a logind that is not there. The test only requires that they return, and
    // checks nothing else about them.
    session.lockScreen();
    session.setBrightness(QStringLiteral("x"), 1);

    // The reader is built without a timeout argument, so it uses its default wait. Because BlueZ
    // is missing, the answer is nullopt.
    BluetoothBattery reader(bluetooth);
    std::optional<std::optional<int>> level;
    reader.level(QStringLiteral("AirPods"), [&](std::optional<int> l) { level = l; });
    ASSERT_TRUE(waitUntil([&] { return level.has_value(); }));
    EXPECT_EQ(*level, std::nullopt);

    // Nothing keeps asking: one answer each, then silence. (A failed call may
    // answer before the spies exist, so the answers so far are the baseline.)
    const qsizetype powerAnswers = powerChanges.count();
    const qsizetype wifiAnswers = wifiChanges.count();
    const qsizetype bluetoothAnswers = bluetoothChanges.count();
    EXPECT_LE(powerAnswers, 1);
    EXPECT_LE(wifiAnswers, 1);
    EXPECT_LE(bluetoothAnswers, 1);
    // After a second with no further emissions, the test concludes that none of the three services
    // is polling or retrying on its own.
    QTest::qWait(1000);
    EXPECT_EQ(powerChanges.count(), powerAnswers);
    EXPECT_EQ(wifiChanges.count(), wifiAnswers);
    EXPECT_EQ(bluetoothChanges.count(), bluetoothAnswers);
}

TEST_F(SystemServicesTest, LogindTellsWhetherTheScreenIsLocked)
{
    auto logind = mock(QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1"));
    const QString service = QStringLiteral("org.freedesktop.login1");
    const QDBusMessage session = s_bus->call(
        service, QStringLiteral("/org/freedesktop/login1"), mockInterface, QStringLiteral("AddSession"),
        {QStringLiteral("c9"), QStringLiteral("seat0"), 1000u, QStringLiteral("tester"), true});
    ASSERT_EQ(session.type(), QDBusMessage::ReplyMessage) << session.errorMessage().toStdString();
    const QString sessionPath = session.arguments().constFirst().toString();
    qputenv("XDG_SESSION_ID", "c9");

    // state() is read right after construction. Unknown shows that the constructor does not wait
    // for logind's answer.
    LogindScreenLock lock;
    EXPECT_EQ(lock.state(), ScreenLock::State::unknown) << "nothing is waited for";
    EXPECT_FALSE(lock.isLocked());
    ASSERT_TRUE(waitUntil([&] { return lock.state() == ScreenLock::State::unlocked; }));
    EXPECT_TRUE(lock.reason().isEmpty());

    // SetLockedHint on the session changes its LockedHint property in the mock. The lock has to
    // follow that change in both directions.
    const QDBusMessage locked =
        s_bus->call(service, sessionPath, QStringLiteral("org.freedesktop.login1.Session"),
                    QStringLiteral("SetLockedHint"), {true});
    ASSERT_EQ(locked.type(), QDBusMessage::ReplyMessage) << locked.errorMessage().toStdString();
    ASSERT_TRUE(waitUntil([&] { return lock.isLocked(); }));
    s_bus->call(service, sessionPath, QStringLiteral("org.freedesktop.login1.Session"),
                QStringLiteral("SetLockedHint"), {false});
    EXPECT_TRUE(waitUntil([&] { return lock.state() == ScreenLock::State::unlocked; }));

    // A lock probe made while locked reads it at once.
    s_bus->call(service, sessionPath, QStringLiteral("org.freedesktop.login1.Session"),
                QStringLiteral("SetLockedHint"), {true});
    LogindScreenLock later;
    EXPECT_TRUE(waitUntil([&] { return later.isLocked(); }));
    qunsetenv("XDG_SESSION_ID");
}

// Run alone with no system bus: the state stays unknown, reads as unlocked
// and says why.
TEST(ScreenLockWithoutBus, IsUnknownAndSaysWhy)
{
    // After the tests above, this process's system bus connection may not
    // have noticed yet that their bus is gone; app_screen_lock_without_bus
    // runs this test alone, with an address that leads nowhere.
    if (!qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS").startsWith(QStringLiteral("unix:path=/nonexistent/")))
        GTEST_SKIP() << "runs alone, with no system bus (app_screen_lock_without_bus)";
    // The reason is exact text and names the missing system bus as the cause.
    LogindScreenLock lock;
    EXPECT_EQ(lock.state(), ScreenLock::State::unknown);
    EXPECT_FALSE(lock.isLocked());
    EXPECT_EQ(lock.reason(), QStringLiteral("The screen lock cannot be read: there is no system bus."));
}

} // namespace

#include "SystemServicesTest.moc"
