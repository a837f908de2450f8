// The computer agent on a private X server (Xvfb with openbox, owned by this
// test): the session's permissions as the agent reads them, a run that takes a
// real screenshot of the screen (the app's own windows stepping aside for the
// grab) and ends as it must, a run that waits for the screen with its card,
// and the stop keys grabbed and pressed through XTest. Skipped without Xvfb.
#include "HeldPool.h"
#include "ManualDelays.h"
#include "Modules/Computer/ComputerAgent.h"
#include "Patience.h"
#include "Platform/KeyTyper.h"
#include "Platform/ScreenCapture.h"
#include "Platform/X11HotKeys.h"
#include "XClient.h"
#include "XvfbSession.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvel::test;

namespace {

// Set by main before the tests run; tests read it through haveX.
XvfbSession* server = nullptr;

bool haveX()
{
    // A usable X session needs both a running Xvfb and Qt on the xcb platform; main falls back to
    // offscreen when the server did not start.
    return server && server->serverRunning() && QGuiApplication::platformName() == QLatin1String("xcb");
}

// A plain window of one colour at a place on the screen.
class Patch final : public QRasterWindow {
public:
    Patch(QColor color, QRect at) : m_color(color)
    {
        // Frameless and bypassing the window manager, so openbox neither decorates nor moves the
        // window and its colour lands exactly on the given rectangle.
        setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setGeometry(at);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), m_color); }

private:
    QColor m_color;
};

struct LiveRig {
    ManualDelays delays;
    // Real screen capture and key typer on the test display. The permissions take the screen
    // answer from seesScreen and the input answer from whether the typer is available.
    QtScreenCapture screen;
    X11KeyTyper typer{QByteArray::fromStdString(server->display())};
    bool seesScreen = true;
    SessionPermissions permissions{[this] { return seesScreen; }, [this] { return typer.available(); }};
    // No app-name callback is given. Members are initialised in declaration order, so typer and
    // seesScreen exist before the permissions lambdas can read them, and the agent is built last.
    ComputerAgent agent{ComputerAgent::Dependencies{[] { return true; }, &screen, &permissions, &delays, {}}};
    std::vector<ComputerEnd> ends;
    QList<QVariantMap> cards;

    LiveRig()
    {
        agent.sink.finished = [this](const ComputerEnd& end) { ends.push_back(end); };
        agent.sink.card = [this](const std::optional<ComputerCard>& card) {
            // A cleared card is stored as an empty map, so cards keeps the whole sequence of shown
            // and removed cards.
            cards.push_back(card ? card->toMap() : QVariantMap());
        };
    }
    bool waitForEnd()
    {
        // Capture runs through the Qt event loop, so this waits by spinning Qt for up to
        // patienceMs rather than by advancing the manual clock.
        return QTest::qWaitFor([this] { return !ends.empty(); }, patienceMs);
    }
};

bool near(QRgb pixel, QColor color)
{
    // A per-channel tolerance under 40 absorbs JPEG colour drift on flat areas.
    return std::abs(qRed(pixel) - color.red()) < 40 && std::abs(qGreen(pixel) - color.green()) < 40 &&
           std::abs(qBlue(pixel) - color.blue()) < 40;
}

TEST(ComputerAgentX11, ARunLooksAtTheRealScreenWithoutTheAppsOwnWindows)
{
    if (!haveX())
        GTEST_SKIP() << "no Xvfb: " << (server ? server->problem() : std::string());
    // Something of another app on the screen, and a window of this app's own.
    Patch other(QColor(220, 30, 30), QRect(0, 400, 640, 400));
    Patch own(QColor(30, 200, 60), QRect(640, 0, 640, 400));
    other.show();
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    QTest::qWait(200); // the server has drawn both

    LiveRig rig;
    ASSERT_TRUE(rig.permissions.missing().isEmpty()) << "an X session with XTest allows both";
    int hides = 0;
    // hideOwn is the capture's hook for hiding the app's own windows around a grab; here it
    // toggles the green patch and counts the hide requests.
    rig.screen.hideOwn = [&](bool hide) {
        own.setVisible(!hide);
        hides += hide ? 1 : 0;
    };
    EXPECT_EQ(rig.agent.start(QStringLiteral("what's on my screen"), {}).kind,
              ComputerAgent::StartOutcome::Kind::started);
    rig.delays.advance(0);
    ASSERT_TRUE(rig.waitForEnd());
    EXPECT_EQ(rig.ends[0],
              ComputerEnd::failed(QStringLiteral(
                  "I can't reach your Quelby account. Open the account card and sign in again.")));
    // There is exactly one hide for the single grab, and the window is shown again afterwards.
    EXPECT_EQ(hides, 1);
    EXPECT_TRUE(own.isVisible()) << "the app's window is back after the grab";

    const auto& shot = rig.agent.shot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->w, 1024);
    EXPECT_EQ(shot->h, 640); // 800 × 1024 / 1280
    // The scale is 1280 / 1024 = 1.25 screen pixels per shot pixel.
    EXPECT_DOUBLE_EQ(shot->scale, 1.25);
    EXPECT_EQ(shot->bounds, QRectF(0, 0, 1280, 800));
    EXPECT_EQ(shot->quality, 65) << "a quiet screen fits at the first quality";
    EXPECT_LE(shot->base64.size(), ScreenShots::base64Limit);
    const QImage picture = QImage::fromData(shot->jpeg, "JPEG");
    ASSERT_EQ(picture.size(), QSize(1024, 640));
    // Shot pixel (256, 480) is screen (320, 600), inside the red patch. Shot pixel (768, 160) is
    // screen (960, 200), where the hidden green patch sits.
    EXPECT_TRUE(near(picture.pixel(256, 480), QColor(220, 30, 30)))
        << "the other app's window is in the picture";
    EXPECT_FALSE(near(picture.pixel(768, 160), QColor(30, 200, 60))) << "the app's own window is not";
}

// While the app's workers are too busy to encode it, a shot fails at once as
// one that could not be encoded (the agent looks again a moment later); with
// room again, the next is taken.
TEST(ComputerAgentX11, AShotTheBusyWorkersRefuseFailsAndTheNextIsTaken)
{
    if (!haveX())
        GTEST_SKIP() << "no Xvfb: " << (server ? server->problem() : std::string());
    QtScreenCapture screen;
    std::optional<ScreenSource::Result> result;
    const auto shoot = [&] {
        result.reset();
        screen.screenshot(320, [&](ScreenSource::Result r) { result = std::move(r); });
        return QTest::qWaitFor([&] { return result.has_value(); }, patienceMs);
    };
    {
        // fill occupies the held pool's workers, so the encode step is refused; the pool is
        // released when this scope ends.
        HeldPool held;
        held.fill();
        ASSERT_TRUE(shoot());
        EXPECT_FALSE(result->shot);
        EXPECT_EQ(result->failure, ScreenSource::Failure::encode);
    }
    // With the workers free again, the same capture object takes a normal shot at the requested
    // width.
    ASSERT_TRUE(shoot());
    ASSERT_TRUE(result->shot);
    EXPECT_EQ(result->shot->w, 320);
}

TEST(ComputerAgentX11, WithoutTheScreenARunWaitsWithItsCardOrGoesAheadBlind)
{
    if (!haveX())
        GTEST_SKIP() << "no Xvfb";
    {
        LiveRig rig;
        // Without the screen the run waits with one card naming only screenRecording, because
        // input is available through the typer.
        rig.seesScreen = false;
        const auto outcome = rig.agent.start(QStringLiteral("goal"), {});
        EXPECT_EQ(outcome.kind, ComputerAgent::StartOutcome::Kind::waiting);
        EXPECT_EQ(outcome.missing, QList<ComputerPermission>{ComputerPermission::screenRecording});
        rig.delays.advance(0);
        ASSERT_EQ(rig.cards.size(), 1);
        EXPECT_EQ(rig.cards[0].value(QStringLiteral("permissions")).toStringList(),
                  QStringList{QStringLiteral("screenRecording")});
        rig.seesScreen = true;
        // One second later the check sees the screen allowed, removes the card and takes the real
        // 1024-wide shot.
        rig.delays.advance(1);
        ASSERT_TRUE(rig.waitForEnd());
        EXPECT_TRUE(rig.cards.back().isEmpty()) << "the card is gone";
        ASSERT_TRUE(rig.agent.shot());
        EXPECT_EQ(rig.agent.shot()->w, 1024) << "the real screen once it may be seen";
    }
    {
        LiveRig rig;
        rig.seesScreen = false;
        // Going ahead blind skips the grab and uses the 16-pixel placeholder.
        rig.agent.answersWithoutPermissions = true;
        EXPECT_EQ(rig.agent.start(QStringLiteral("goal"), {}).kind,
                  ComputerAgent::StartOutcome::Kind::started);
        rig.delays.advance(0);
        ASSERT_TRUE(rig.waitForEnd());
        ASSERT_TRUE(rig.agent.shot());
        EXPECT_EQ(rig.agent.shot()->w, 16) << "the blank picture";
    }
}

TEST(ComputerAgentX11, EscapeStopsAnActiveRunButNotTheAgentsOwnKeys)
{
    if (!haveX())
        GTEST_SKIP() << "no Xvfb";
    X11HotKeys keys(QByteArray::fromStdString(server->display()));
    // An empty reason means hot keys can be grabbed on this display; XClient then sends real key
    // events to the server.
    ASSERT_EQ(keys.unavailableReason(), QString());
    XClient hand(server->display());
    int stops = 0;
    bool posting = false;
    StopKeys stopKeys(
        &keys, [&] { ++stops; }, [&] { return posting; });

    hand.key(0xff1b); // Escape, while no run is active: not ours
    // The fixed wait gives a wrong stop time to show up, since nothing is expected to happen.
    QTest::qWait(300);
    EXPECT_EQ(stops, 0);

    stopKeys.setActive(true);
    ASSERT_TRUE(stopKeys.holdsEscape());
    ASSERT_TRUE(stopKeys.holdsChord());
    posting = true;
    hand.key(0xff1b);
    QTest::qWait(300);
    EXPECT_EQ(stops, 0) << "the agent's own key presses do not stop it";
    posting = false;
    hand.key(0xff1b);
    // A real press while not posting stops the run once; the test waits up to patienceMs for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stops == 1; }, patienceMs));

    stopKeys.setActive(false);
    EXPECT_FALSE(stopKeys.holdsEscape());
    hand.key(0xff1b);
    QTest::qWait(300);
    EXPECT_EQ(stops, 1) << "released with the run";
}

} // namespace

int main(int argc, char** argv)
{
    // Starts a private 1280×800 X server for the whole program. The environment is set before
    // QGuiApplication is built, because Qt picks its platform and display then. Without the
    // server, offscreen still lets the app start, and the X tests skip.
    XvfbSession xvfb(1280, 800, true);
    server = &xvfb;
    if (xvfb.serverRunning()) {
        ::setenv("DISPLAY", xvfb.display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        ::unsetenv("DISPLAY");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
