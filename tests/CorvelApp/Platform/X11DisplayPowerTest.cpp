// Display sleep read through DPMS, and LinuxDisplayPower's choice between the
// compositor's power-save mode and DPMS. Debian's Xvfb has no DPMS: the
// reading is checked against a stand-in server that answers DPMSInfo.
#include "FakeDpmsServer.h"
#include "Patience.h"
#include "Platform/DisplayPower.h"
#include "X11TestServer.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using State = DisplayPower::State;

template <typename Condition> bool eventuallyTrue(Condition condition)
{
    return QTest::qWaitFor(condition, corvel::test::patienceMs);
}

// The compositor's display configuration, with only its power-save mode.
class FakeMutter : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.DisplayConfig")
    Q_PROPERTY(int PowerSaveMode READ powerSaveMode)
public:
    int powerSaveMode() const { return mode; }
    int mode = 0;
};

class DpmsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listening()); }
    QByteArray display() const { return QByteArray::fromStdString(server.display()); }

    FakeDpmsServer server;
};

} // namespace

TEST_F(DpmsTest, ReadsThePowerLevelWhenAsked)
{
    DpmsDisplayPower power(display());
    ASSERT_TRUE(power.available()) << power.unavailableReason().toStdString();
    ASSERT_TRUE(eventuallyTrue([&] { return power.state() == State::on; }));
    QSignalSpy changes(&power, &DisplayPower::stateChanged);

    struct Case {
        const char* name;
        FakeDpmsServer::Level level;
        bool enabled;
        State state;
    } const cases[] = {
        // Each one changes the state of the one before.
        {"standby is asleep", FakeDpmsServer::standby, true, State::off},
        {"on", FakeDpmsServer::on, true, State::on},
        {"suspend is asleep", FakeDpmsServer::suspend, true, State::off},
        {"DPMS switched off never sleeps, whatever the level", FakeDpmsServer::off, false, State::on},
        {"off", FakeDpmsServer::off, true, State::off},
    };
    int expectedChanges = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.set(c.level, c.enabled);
        power.refresh();
        ASSERT_TRUE(eventuallyTrue([&] { return power.state() == c.state; }));
        ++expectedChanges;
        EXPECT_EQ(changes.count(), expectedChanges);
        EXPECT_EQ(changes.last().at(0).value<State>(), c.state);
    }

    // Asking twice before the answer comes asks again after it: the second
    // question may know of a change the first did not.
    const int asked = server.infoRequests();
    server.set(FakeDpmsServer::on, true);
    power.refresh();
    power.refresh();
    EXPECT_TRUE(eventuallyTrue([&] { return server.infoRequests() == asked + 2 && power.state() == State::on; }));
}

TEST_F(DpmsTest, ReadsAgainOnItsOwnWhileItLives)
{
    DpmsDisplayPower power(display());
    ASSERT_TRUE(eventuallyTrue([&] { return power.state() == State::on; }));
    // The only timer of the object: coarse, every 30 s.
    const QList<QTimer*> timers = power.findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 1);
    QTimer* poll = timers.front();
    EXPECT_TRUE(poll->isActive());
    EXPECT_EQ(poll->timerType(), Qt::VeryCoarseTimer);
    EXPECT_EQ(std::chrono::milliseconds(poll->intervalAsDuration()), DpmsDisplayPower::pollInterval);

    // Driven faster here, it finds a change nobody announced.
    server.set(FakeDpmsServer::off, true);
    poll->setTimerType(Qt::PreciseTimer);
    poll->start(10);
    EXPECT_TRUE(eventuallyTrue([&] { return power.state() == State::off; }));
}

TEST_F(DpmsTest, ALostServerMakesTheStateUnknown)
{
    DpmsDisplayPower power(display());
    ASSERT_TRUE(eventuallyTrue([&] { return power.state() == State::on; }));
    server.dropClients();
    EXPECT_TRUE(eventuallyTrue([&] { return power.state() == State::unknown; }));
    EXPECT_FALSE(power.available());
    EXPECT_TRUE(power.unavailableReason().contains(QLatin1String("lost"))) << power.unavailableReason().toStdString();
    for (const QTimer* timer : power.findChildren<QTimer*>())
        EXPECT_FALSE(timer->isActive()) << "nothing is polled any more";
}

TEST(DpmsDisplayPower, SaysWhyItCannotRead)
{
    using Case = X11TestServer::UnusableDisplay;
    std::vector<Case> cases = X11TestServer::unusableDisplays();
    // Debian's Xvfb has no DPMS (none of its screens can sleep).
    if (X11TestServer::session())
        cases.push_back({"a server without DPMS", X11TestServer::display(), "no DPMS"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DpmsDisplayPower power(c.display);
        EXPECT_FALSE(power.available());
        EXPECT_EQ(power.state(), State::unknown);
        EXPECT_TRUE(power.unavailableReason().contains(QLatin1String(c.reason)))
            << power.unavailableReason().toStdString();
    }
}

TEST_F(DpmsTest, TheCompositorComesFirstAndDpmsStandsInForIt)
{
    if (X11TestServer::busAddress().isEmpty())
        GTEST_SKIP() << "no private session bus";
    server.set(FakeDpmsServer::off, true);

    // No compositor on the bus: DPMS is read.
    {
        LinuxDisplayPower power(display(), nullptr);
        EXPECT_TRUE(eventuallyTrue([&] { return power.state() == State::off; }));
        EXPECT_EQ(server.connections(), 1);
    }

    // Mutter on the bus says on: it is believed, and DPMS is not even asked.
    const QString name = QStringLiteral("org.gnome.Mutter.DisplayConfig");
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(X11TestServer::busAddress()), name);
    FakeMutter mutter;
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/gnome/Mutter/DisplayConfig"), &mutter,
                                   QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(bus.registerService(name));
    {
        LinuxDisplayPower power(display(), nullptr);
        EXPECT_TRUE(eventuallyTrue([&] { return power.state() == State::on; }));
        EXPECT_EQ(server.connections(), 1);
    }
    bus.unregisterService(name);
    QDBusConnection::disconnectFromBus(name);
}

#include "X11DisplayPowerTest.moc"
