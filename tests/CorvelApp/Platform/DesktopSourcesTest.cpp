// The Linux sources against a private bus that plays logind, the screensaver,
// timedate1 and power-profiles-daemon.
#include "Platform/ClockEvents.h"
#include "Platform/PowerProfile.h"
#include "Platform/SessionEvents.h"
#include "PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The session object path that the fake login manager returns for every lookup. The tests send the
// session's Lock, Unlock and property signals on this same path, so they only reach the source
// after it has asked GetSession and followed the path it got back.
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

// Exports one slot under the login manager's interface. Whatever session name it is asked for, it
// answers with sessionPath.
class FakeLoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public Q_SLOTS:
    QDBusObjectPath GetSession(const QString&) { return QDBusObjectPath(sessionPath); }
};

// A power profile service whose ActiveProfile property is read-only and always "power-saver". The
// first read therefore finds low power. Later changes reach the source only through the
// PropertiesChanged signals the test sends, while the property itself keeps its value.
class FakePowerProfiles : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.hadess.PowerProfiles")
    Q_PROPERTY(QString ActiveProfile READ activeProfile)
public:
    QString activeProfile() const { return QStringLiteral("power-saver"); }
};

// Runs done, then processes events in slices of up to 50 ms, until done is true or 5 s have
// passed. It calls done once more at the end, so a condition that became true just at the deadline
// still counts. Callers may pass a done that sends messages, in which case those are sent again on
// every round.
bool waitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

class DesktopSourcesTest : public ::testing::Test {
protected:
    // Starts one private bus for the whole suite, before any test. If the address is empty the
    // daemon did not start; the ASSERT then returns from this setup before becomeTheBuses runs.
    static void SetUpTestSuite()
    {
        s_bus = new corvel::test::PrivateBus;
        ASSERT_FALSE(s_bus->address().isEmpty()) << "dbus-daemon could not start";
        s_bus->becomeTheBuses();
    }
    // Stops the bus after the last test and clears the pointer, so nothing can reach a deleted
    // bus.
    static void TearDownTestSuite()
    {
        delete s_bus;
        s_bus = nullptr;
    }

    // A second connection that owns a service name and speaks for it.
    QDBusConnection service(const QString& name)
    {
        // Using the service name as the connection name gives each service its own connection,
        // separate from the one the sources use. registerService claims the well-known name, so
        // calls to that name are answered by this connection.
        QDBusConnection bus = QDBusConnection::connectToBus(s_bus->address(), name);
        EXPECT_TRUE(bus.registerService(name)) << name.toStdString();
        return bus;
    }

    // Sends a signal from the given connection. The ASSERT only checks that it was queued, not
    // that anyone has subscribed to it yet.
    static void emitSignal(QDBusConnection& bus, const QString& path, const QString& interface,
                           const QString& name, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
        message.setArguments(arguments);
        ASSERT_TRUE(bus.send(message));
    }

    // Builds the standard PropertiesChanged signal: the interface name, the map of changed values,
    // and an empty list of invalidated properties.
    static void emitProperties(QDBusConnection& bus, const QString& path, const QString& interface,
                               const QVariantMap& changed)
    {
        emitSignal(bus, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                   QStringLiteral("PropertiesChanged"), {interface, changed, QStringList()});
    }

    // Declared inline static so the class needs no separate definition. It stays null outside the
    // suite's setup and teardown.
    static inline corvel::test::PrivateBus* s_bus = nullptr;
};

TEST_F(DesktopSourcesTest, SessionEventsFollowLogindAndTheScreensaver)
{
    FakeLoginManager manager;
    // The login service must own its name and export the manager before the source is built, so
    // the source's session lookup has something to answer it.
    QDBusConnection login = service(QStringLiteral("org.freedesktop.login1"));
    ASSERT_TRUE(login.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager,
                                     QDBusConnection::ExportAllSlots));

    // Built after the login service is on the bus, which is why the source is expected to report
    // itself available.
    LinuxSessionEvents events;
    EXPECT_TRUE(events.isAvailable());
    QSignalSpy sleep(&events, &SessionEvents::sleepChanged);
    QSignalSpy locked(&events, &SessionEvents::lockedChanged);
    QSignalSpy active(&events, &SessionEvents::activeChanged);

    const QString manager1 = QStringLiteral("org.freedesktop.login1.Manager");
    const QString session1 = QStringLiteral("org.freedesktop.login1.Session");
    // The match rules reach the bus asynchronously: sleep and wake again until
    // a pair gets through, then check the first one seen.
    ASSERT_TRUE(waitUntil([&] {
        // Each round sends a sleep and then a wake. The check accepts two or more signals because
        // rounds sent before the match rules took effect may be lost in part.
        emitSignal(login, QStringLiteral("/org/freedesktop/login1"), manager1,
                   QStringLiteral("PrepareForSleep"), {true});
        emitSignal(login, QStringLiteral("/org/freedesktop/login1"), manager1,
                   QStringLiteral("PrepareForSleep"), {false});
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return sleep.count() >= 2;
    }));
    // Now that the signals arrive, one more pair arrives whole and in order.
    QTest::qWait(100);
    // Clearing the spy drops everything from the retries, so the two checks below see only the
    // pair that follows.
    sleep.clear();
    emitSignal(login, QStringLiteral("/org/freedesktop/login1"), manager1, QStringLiteral("PrepareForSleep"),
               {true});
    emitSignal(login, QStringLiteral("/org/freedesktop/login1"), manager1, QStringLiteral("PrepareForSleep"),
               {false});
    // Exactly two signals, true and then false, shows that one connection's signals arrive whole
    // and in the order they were sent.
    ASSERT_TRUE(waitUntil([&] { return sleep.count() == 2; }));
    EXPECT_TRUE(sleep.at(0).at(0).toBool());
    EXPECT_FALSE(sleep.at(1).at(0).toBool());

    // The session's signals are followed once its path has been looked up.
    auto setActive = [&](bool value) {
        // Announces the session's Active property through PropertiesChanged on the session path.
        emitProperties(login, sessionPath, session1, {{QStringLiteral("Active"), value}});
    };
    // This is retried too, because following the session waits on the asynchronous path lookup.
    // Expecting exactly one signal while false is announced on every round means that repeating
    // the same value must not signal again.
    ASSERT_TRUE(waitUntil([&] {
        setActive(false);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return active.count() == 1;
    }));
    EXPECT_FALSE(active.at(0).at(0).toBool());

    // Locked while either logind or the screensaver says so. The two buses do not
    // keep order between them, so each step waits for a change it can see.
    const QString saverInterface = QStringLiteral("org.freedesktop.ScreenSaver");
    // The screensaver's signal goes out on the login connection. The check relies only on its
    // path, interface and member name.
    emitSignal(login, QStringLiteral("/org/freedesktop/ScreenSaver"), saverInterface,
               QStringLiteral("ActiveChanged"), {true});
    ASSERT_TRUE(waitUntil([&] { return locked.count() == 1; }));
    EXPECT_TRUE(locked.at(0).at(0).toBool());

    // Lock and the Active change go out on one connection, so by the time the second active signal
    // is seen, the Lock has been handled too.
    emitSignal(login, sessionPath, session1, QStringLiteral("Lock"));
    setActive(true);
    ASSERT_TRUE(waitUntil([&] { return active.count() == 2; }));
    // After Unlock, logind no longer says locked, but the screensaver still does. So the wait on
    // the third active signal must find locked unchanged.
    emitSignal(login, sessionPath, session1, QStringLiteral("Unlock"));
    setActive(false);
    ASSERT_TRUE(waitUntil([&] { return active.count() == 3; }));
    EXPECT_EQ(locked.count(), 1) << "the screensaver still holds the lock";

    // The screensaver turns off. With neither source saying locked, the source reports unlocked.
    emitSignal(login, QStringLiteral("/ScreenSaver"), saverInterface, QStringLiteral("ActiveChanged"),
               {false});
    ASSERT_TRUE(waitUntil([&] { return locked.count() == 2; }));
    EXPECT_FALSE(locked.at(1).at(0).toBool());

    // The session's LockedHint property alone is enough to report locked.
    emitProperties(login, sessionPath, session1, {{QStringLiteral("LockedHint"), true}});
    ASSERT_TRUE(waitUntil([&] { return locked.count() == 3; }));
    EXPECT_TRUE(locked.at(2).at(0).toBool());
}

TEST_F(DesktopSourcesTest, PowerProfileReadsAndFollowsTheActiveProfile)
{
    FakePowerProfiles profiles;
    // Owns the power profile name and exports the fake's property under its object path, before
    // the source is built.
    QDBusConnection bus = service(QStringLiteral("net.hadess.PowerProfiles"));
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/net/hadess/PowerProfiles"), &profiles,
                                   QDBusConnection::ExportAllProperties));

    // Built after the service is registered, so its first read of ActiveProfile finds the fake.
    LinuxPowerProfile profile;
    QSignalSpy spy(&profile, &PowerProfile::lowPowerChanged);
    // The first signal comes from the initial read alone; the test has sent nothing yet.
    ASSERT_TRUE(waitUntil([&] { return spy.count() == 1; })) << "the first read finds power-saver";
    EXPECT_TRUE(profile.lowPower());

    const QString iface = QStringLiteral("net.hadess.PowerProfiles");
    // A change to "balanced" is a change out of power-saver, so lowPower becomes false.
    emitProperties(bus, QStringLiteral("/net/hadess/PowerProfiles"), iface,
                   {{QStringLiteral("ActiveProfile"), QStringLiteral("balanced")}});
    ASSERT_TRUE(waitUntil([&] { return spy.count() == 2; }));
    EXPECT_FALSE(profile.lowPower());
}

TEST_F(DesktopSourcesTest, ClockEventsReportTimeZoneChangesFromTimedate)
{
    // Only the name is owned and no object is exported. The source sees the zone only through the
    // signals sent here.
    QDBusConnection bus = service(QStringLiteral("org.freedesktop.timedate1"));
    LinuxClockEvents events;
    QSignalSpy spy(&events, &ClockEvents::timeZoneChanged);
    const QString iface = QStringLiteral("org.freedesktop.timedate1");
    // The match rule reaches the bus asynchronously: announce the zone until it is heard.
    ASSERT_TRUE(waitUntil([&] {
        // The same zone is announced on every round until the first signal arrives, so more than
        // one may be counted.
        emitProperties(bus, QStringLiteral("/org/freedesktop/timedate1"), iface,
                       {{QStringLiteral("Timezone"), QStringLiteral("Asia/Tokyo")}});
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return spy.count() >= 1;
    }));
    // Messages arrive in order: a change of another property followed by a zone
    // change must give exactly one zone change.
    QTest::qWait(100);
    // Settles for 100 ms and then clears, so that late copies from the retries are not counted
    // below.
    spy.clear();
    // A PropertiesChanged for NTP alone, which must not be reported as a zone change.
    emitProperties(bus, QStringLiteral("/org/freedesktop/timedate1"), iface, {{QStringLiteral("NTP"), true}});
    emitProperties(bus, QStringLiteral("/org/freedesktop/timedate1"), iface,
                   {{QStringLiteral("Timezone"), QStringLiteral("Europe/Berlin")}});
    ASSERT_TRUE(waitUntil([&] { return spy.count() >= 1; }));
    // The extra 100 ms gives a wrong second signal time to arrive before the count is checked.
    QTest::qWait(100);
    EXPECT_EQ(spy.count(), 1) << "other properties are not zone changes";
}

} // namespace

#include "DesktopSourcesTest.moc"
