// The system page, the system moments, the unlock greeting and the volume
// dial offscreen, on a system state over services driven by hand; and the
// rules they draw with. CORVEL_RENDER_DIR=<folder> writes their PNGs.
#include "DemoSystemServices.h"
#include "QuickRender.h"

#include "Modules/Stats/StatsState.h"
#include "Modules/System/SystemState.h"
#include "Platform/AccessibilitySettings.h"
#include "UI/Kit/Tokens/Palette.h"
#include "UI/PanelParts/System/SystemParts.h"

#include <QQmlProperty>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Renders the system page, the charging and audio moments, the unlock greeting and the volume dial
// offscreen, and checks the SystemParts rules they draw with. SystemViews feeds a SystemState from
// DemoSystemServices whose readings are set by hand. Tests click or drag through the view's window
// with QTest, or fire accessibility actions, then read the service fakes and the state. The moment
// views are driven by a momentClock item that at() stops and sets, so each frame is checked at an
// exact time after its start.
Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)

namespace {

using corvel::test::QuickView;

// A null item gives "<missing>", so a lookup that finds nothing fails the comparison instead of
// crashing.
QString text(const QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Emits an accessibility action of `item` as an assistive tool would.
void accessibleAction(QQuickItem* item, const char* action)
{
    // Finds the attached Accessible object by its class name among the item's children and invokes
    // the named action on it. An item with none fails the test.
    for (QObject* child : item->children()) {
        if (QByteArray(child->metaObject()->className()).contains("AccessibleAttached")) {
            QMetaObject::invokeMethod(child, action);
            return;
        }
    }
    ADD_FAILURE() << "no accessibility attached to " << item->objectName().toStdString();
}

void click(QuickView& view, QQuickItem* item, QPointF at = {})
{
    ASSERT_NE(item, nullptr);
    // A null point means the item's centre. An explicit (0, 0) therefore also lands in the centre,
    // since QPointF treats it as null.
    const QPointF local = at.isNull() ? QPointF(item->width() / 2, item->height() / 2) : at;
    // The item-local point is mapped to scene coordinates, because QTest sends the click to the
    // window, not to the item.
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, item->mapToScene(local).toPoint());
}

// Formats each figure of the page. CPU rounds to whole percent: 0.375 gives 38%. Memory in GiB
// keeps one decimal only below 10, so 9.44 gives 9.4 and 9.96 rounds to 10. Disk in decimal GB and
// network keep one decimal below 100 of their unit: 99.96e9 bytes gives "100.0 GB free". Network
// bytes per second are shown as bits: 12.5e6 B/s gives 100 Mbps. Uptime shows minutes under an
// hour, hours and minutes under a day, then days and hours.
TEST(SystemRules, FigureTexts)
{
    EXPECT_EQ(SystemParts::cpuText(0.004), "0%");
    EXPECT_EQ(SystemParts::cpuText(0.375), "38%");
    const double gib = 1073741824.0;
    EXPECT_EQ(SystemParts::memoryText(8.0 * gib, 16 * gib), "8 of 16 GB");
    EXPECT_EQ(SystemParts::memoryText(9.96 * gib, 16 * gib), "10 of 16 GB");
    EXPECT_EQ(SystemParts::memoryText(9.44 * gib, 16 * gib), "9.4 of 16 GB");
    EXPECT_EQ(SystemParts::memoryText(12.3 * gib, 32 * gib), "12 of 32 GB");
    EXPECT_EQ(SystemParts::diskText(99'960'000'000), "100.0 GB free");
    EXPECT_EQ(SystemParts::diskText(100'000'000'000), "100 GB free");
    EXPECT_EQ(SystemParts::networkText(12'500'000), "100 Mbps");
    EXPECT_EQ(SystemParts::networkText(1'250'000), "10.0 Mbps");
    EXPECT_EQ(SystemParts::networkText(125'000'000), "1.0 Gbps");
    EXPECT_EQ(SystemParts::networkText(0), "0 kbps");
    EXPECT_EQ(SystemParts::uptimeText(59), "0m");
    EXPECT_EQ(SystemParts::uptimeText(3600), "1h 0m");
    EXPECT_EQ(SystemParts::uptimeText(86399), "23h 59m");
    EXPECT_EQ(SystemParts::uptimeText(86400), "1d 0h");
    // The help line joins the uptime and the system name with a middle dot: 3 h 12 min reads "Up
    // 3h 12m".
    EXPECT_EQ(SystemParts::figuresHelp(3 * 3600 + 12 * 60, QStringLiteral("Debian GNU/Linux 12")),
              QString::fromUtf8("Up 3h 12m \u00B7 Debian GNU/Linux 12"));
    EXPECT_EQ(SystemParts::percentText(0.46), "46 percent");
    EXPECT_EQ(SystemParts::percentText(1.3), "130 percent") << "the spoken value is not clamped";
}

// momentProgress takes a time, a duration, a delay, a factor and the reduced-motion flag. The
// factor scales both the delay and the duration. At 0.375 s the raw progress is (0.375 − 0.1) /
// 0.55 = 0.5. The cubic ease-out turns that into 1 − 0.5³ = 0.875. With factor 2 the fill starts
// at 0.2 s and is full at 1.3 s, so at 1.0 s it is still below 1.
TEST(SystemRules, MomentTimingAndSymbols)
{
    // With the factor 1: the fill starts at 0.1 s and is full at 0.65 s.
    EXPECT_DOUBLE_EQ(SystemParts::momentProgress(0.1, 0.55, 0.1, 1, false), 0);
    EXPECT_DOUBLE_EQ(SystemParts::momentProgress(0.65, 0.55, 0.1, 1, false), 1);
    EXPECT_NEAR(SystemParts::momentProgress(0.375, 0.55, 0.1, 1, false), 1 - 0.125, 1e-9) << "cubic ease-out";
    EXPECT_DOUBLE_EQ(SystemParts::momentProgress(0.75, 0.6, 0.15, 1, false), 1) << "the ring is complete";
    EXPECT_DOUBLE_EQ(SystemParts::momentProgress(1.3, 0.55, 0.1, 2, false), 1) << "scaled by the factor";
    EXPECT_DOUBLE_EQ(SystemParts::momentProgress(1.0, 0.55, 0.1, 2, false) < 1, true);
    // Reduced motion: one step when the delay has passed.
    EXPECT_DOUBLE_EQ(SystemParts::momentProgress(0.1, 0.55, 0.1, 1, true), 0);
    EXPECT_DOUBLE_EQ(SystemParts::momentProgress(0.11, 0.55, 0.1, 1, true), 1);

    // The frames run from the later of the start and the given time up to 12, spaced by the step.
    // The end at 12 is included even when the step misses it, as 11.5 then 12 shows. A time after
    // the end gives no frames.
    const std::vector<double> frames = SystemParts::momentFrames(10, 0.5, 10, 1);
    EXPECT_EQ(frames, (std::vector<double>{10, 10.5, 11, 11.5, 12}));
    EXPECT_TRUE(SystemParts::momentFrames(10, 0.5, 12.5, 1).empty()) << "after the end: no frames";
    EXPECT_EQ(SystemParts::momentFrames(10, 1, 11.5, 1), (std::vector<double>{11.5, 12}));

    // A level counts as high only above 20.
    EXPECT_FALSE(SystemParts::levelIsHigh(20));
    EXPECT_TRUE(SystemParts::levelIsHigh(21));

    const std::pair<const char*, const char*> symbols[] = {
        {"AirPods Max", "airpodsmax"},          {"My AirPods Pro", "airpodspro"},   {"AIRPODS", "airpods.gen3"},
        {"Beats Studio", "headphones"},         {"Kitchen HomePod", "hifispeaker.fill"},
        {"Living Room TV", "hifispeaker.fill"}, {"External Headphones", "headphones"},
        {"USB Audio", "headphones"},
    };
    // Device names map to symbols without regard to case, so a name in capitals still finds its
    // symbol. TV and speaker names get the speaker symbol, and anything unrecognised gets
    // headphones.
    for (const auto& [name, symbol] : symbols)
        EXPECT_EQ(SystemParts::audioSymbol(QString::fromUtf8(name)), symbol) << name;
}

// The first word of the name is trimmed and capitalised, each part after a hyphen as well. An
// empty name leaves the greeting without a name or comma.
TEST(SystemRules, TheGreetingUsesTheFirstName)
{
    EXPECT_EQ(SystemParts::firstName(QStringLiteral("ada lovelace")), "Ada");
    EXPECT_EQ(SystemParts::firstName(QStringLiteral("  GRACE   Hopper ")), "Grace");
    EXPECT_EQ(SystemParts::firstName(QStringLiteral("jean-luc picard")), "Jean-Luc");
    EXPECT_EQ(SystemParts::firstName(QString()), "");
    EXPECT_EQ(SystemParts::greeting(QStringLiteral("Ada")), "Welcome back, Ada");
    EXPECT_EQ(SystemParts::greeting(QString()), "Welcome back");
}

// Holds a SystemState over the demo services and a StatsState with demo figures, passed to views
// as the system and stats properties.
class SystemViews : public ::testing::Test, protected corvel::test::DemoSystemServices {
protected:
    corvel::test::TestKit kit;
    std::unique_ptr<SystemState> system;
    StatsState stats;

    void SetUp() override
    {
        // The reading's last field is the muted flag, as the dial test below shows by setting it
        // true.
        audio.setReading({true, 0.62, QStringLiteral("Speakers"), false});
        wifi.setReading(WifiRadio::Reading{true, QStringLiteral("Studio")});
        bluetooth.setReading(BluetoothRadio::Reading{true, false});
        scheme.setReading(true);
        backlight.level = 0.7;
        // start() is called after the readings are set, so the first state already reflects them.
        system = std::make_unique<SystemState>(services, [] { return 0.0; });
        system->start();
        // The demo stats supply the figures the page test expects, such as 23% and 9.4 of 16 GB.
        stats.loadDemo();
    }
    QVariantMap props()
    {
        return {{"system", QVariant::fromValue(system.get())}, {"stats", QVariant::fromValue(&stats)}};
    }
};

TEST_F(SystemViews, ThePageShowsTheMachineAndItsControlsDriveIt)
{
    QuickView view(*kit.services, "import Quelby.PanelParts\nSystemPage { width: 376; height: 204 }", props(),
                   QSize(376, 204));
    ASSERT_EQ(view.error(), "");
    view.settle(150);
    EXPECT_EQ(text(view.find("figureValue0")), "23%");
    EXPECT_EQ(text(view.find("figureValue1")), "9.4 of 16 GB");
    EXPECT_EQ(text(view.find("figureValue2")), "231 GB free");
    EXPECT_EQ(text(view.find("figureValue3")), "12.5 Mbps");
    EXPECT_TRUE(view.find("toggleWifi")->property("on").toBool());
    EXPECT_FALSE(view.find("toggleBluetooth")->property("on").toBool());
    EXPECT_EQ(view.find("toggleDark")->property("symbol").toString(), "moon.fill");
    EXPECT_DOUBLE_EQ(view.find("brightnessSlider")->opacity(), 1);
    view.save("system-page");

    // Wi-Fi was on, so the click requests false. The tile shows off before any new reading
    // arrives.
    click(view, view.find("toggleWifi"));
    EXPECT_EQ(wifi.requests(), QList<bool>{false});
    EXPECT_FALSE(view.find("toggleWifi")->property("on").toBool()) << "the tile follows at once";
    click(view, view.find("toggleBluetooth"));
    EXPECT_EQ(bluetooth.requests(), QList<bool>{true});
    click(view, view.find("toggleLock"));
    EXPECT_EQ(session.locks(), 1);
    click(view, view.find("toggleSettings"));
    click(view, view.find("toggleShare"));
    // Settings and share reach the desktop service in click order.
    EXPECT_EQ(desktop.calls, (QStringList{"settings", "send"}));
    click(view, view.find("toggleMute"));
    EXPECT_TRUE(system->isMuted());
    view.settle(150);

    // Muted: the volume slider reads 0 with the slashed speaker; the Mute tile is on.
    QQuickItem* volume = view.find("volumeSlider");
    EXPECT_DOUBLE_EQ(volume->property("value").toDouble(), 0);
    EXPECT_EQ(volume->property("icon").toString(), "speaker.slash.fill");
    EXPECT_TRUE(view.find("toggleMute")->property("on").toBool());
    view.save("system-page-muted");

    // Dragging the slider while muted sets the level and unmutes.
    click(view, volume, QPointF(volume->width() * 0.25, 14));
    EXPECT_NEAR(system->volume(), 0.25, 0.01);
    EXPECT_FALSE(system->isMuted());
    // Left of the slider reports 0, right of it 1.
    QTest::mousePress(&view.window(), Qt::LeftButton, {}, volume->mapToScene(QPointF(5, 14)).toPoint());
    QTest::mouseMove(&view.window(), volume->mapToScene(QPointF(-40, 14)).toPoint());
    EXPECT_DOUBLE_EQ(system->volume(), 0);
    QTest::mouseMove(&view.window(), volume->mapToScene(QPointF(volume->width() + 40, 14)).toPoint());
    EXPECT_DOUBLE_EQ(system->volume(), 1);
    QTest::mouseRelease(&view.window(), Qt::LeftButton, {},
                        volume->mapToScene(QPointF(volume->width() + 40, 14)).toPoint());

    // Accessibility steps of a tenth.
    QQuickItem* brightness = view.find("brightnessSlider");
    // Steps are a tenth and clamp. 0.95 plus a step gives 1.0, and 0.05 minus a step gives 0.
    system->setBrightness(0.95);
    accessibleAction(brightness, "increaseAction");
    EXPECT_DOUBLE_EQ(system->brightness(), 1.0);
    system->setBrightness(0.05);
    accessibleAction(brightness, "decreaseAction");
    EXPECT_DOUBLE_EQ(system->brightness(), 0);
}

TEST_F(SystemViews, WhatTheDesktopCannotDoShowsAsUnavailable)
{
    // Without a backlight level, with no scheme switching and with sending off, those controls dim
    // to 0.4 and ignore input.
    backlight.level.reset();
    scheme.setCanSwitch(false);
    desktop.sending = false;
    // The state is rebuilt and restarted so it sees the reduced services from the start.
    system = std::make_unique<SystemState>(services, [] { return 10.0; });
    system->start();
    QuickView view(*kit.services, "import Quelby.PanelParts\nSystemPage { width: 376; height: 204 }", props(),
                   QSize(376, 204));
    ASSERT_EQ(view.error(), "");
    view.settle(150);
    QQuickItem* brightness = view.find("brightnessSlider");
    EXPECT_DOUBLE_EQ(brightness->opacity(), 0.4);
    EXPECT_FALSE(brightness->isEnabled());
    click(view, brightness, QPointF(10, 14));
    EXPECT_EQ(backlight.writes, 0) << "a dimmed slider takes no touches";
    EXPECT_DOUBLE_EQ(view.find("toggleDark")->opacity(), 0.4);
    EXPECT_DOUBLE_EQ(view.find("toggleShare")->opacity(), 0.4);
    click(view, view.find("toggleShare"));
    EXPECT_TRUE(desktop.calls.isEmpty());
    view.save("system-page-unavailable");

    // Without a system state only the figures show.
    QuickView bare(*kit.services, "import Quelby.PanelParts\nSystemPage { width: 376; height: 204 }",
                   {{"stats", QVariant::fromValue(&stats)}}, QSize(376, 204));
    bare.settle(60);
    EXPECT_FALSE(bare.find("controlsRow")->isVisible());
    EXPECT_FALSE(bare.find("sliders")->isVisible());
    EXPECT_TRUE(bare.find("figures")->isVisible());
}

// Sets a moment view's clock to `seconds` after its start.
void at(QuickView& view, double seconds)
{
    QQuickItem* clock = view.find("momentClock");
    ASSERT_NE(clock, nullptr);
    // The clock stops ticking first, so the set time stays put while the test reads the frame.
    clock->setProperty("ticking", false);
    clock->setProperty("now", clock->property("begin").toDouble() + seconds);
}

TEST_F(SystemViews, TheChargingMomentFillsAndCounts)
{
    // The fill is 21 points wide at full, so 71 % is 0.71 × 21. The bolt's 0.875 is the eased
    // value at half its own time.
    QuickView battery(*kit.services, "import Quelby.PanelParts\nPlugBattery { percent: 71 }", {}, QSize(29, 13));
    ASSERT_EQ(battery.error(), "");
    at(battery, 0.05);
    EXPECT_DOUBLE_EQ(battery.find("batteryFill")->width(), 0);
    EXPECT_DOUBLE_EQ(battery.find("batteryBolt")->opacity(), 0);
    at(battery, 0.65);
    EXPECT_NEAR(battery.find("batteryFill")->width(), 0.71 * 21, 1e-9) << "full at 0.65 s";
    EXPECT_NEAR(battery.find("batteryBolt")->opacity(), 0.875, 1e-5) << "the bolt halfway, eased";
    at(battery, 2.1);
    EXPECT_DOUBLE_EQ(battery.find("batteryBolt")->opacity(), 1);
    battery.settle(30);
    battery.save("moment-plug-battery");

    QuickView low(*kit.services, "import Quelby.PanelParts\nPlugBattery { percent: 20 }", {}, QSize(29, 13));
    at(low, 2.1);
    // At 20 % the fill's colour is checked against the palette's green and must differ from it.
    EXPECT_NE(low.find("batteryFill")->property("color").value<QColor>(), QColor(Palette::green()));

    QuickView percent(*kit.services, "import Quelby.PanelParts\nPlugPercent { percent: 71 }", {}, QSize(40, 16));
    ASSERT_EQ(percent.error(), "");
    at(percent, 0);
    EXPECT_EQ(text(percent.root()), "0%");
    // The colour is read at time 0, so the later equality shows the final colour is chosen from
    // the first frame, not as the count rises.
    const QColor colour = percent.root()->property("color").value<QColor>();
    at(percent, 0.65);
    EXPECT_EQ(text(percent.root()), "71%");
    EXPECT_EQ(percent.root()->property("color").value<QColor>(), colour) << "the final colour from the first frame";
}

TEST_F(SystemViews, TheAudioMomentPopsTheDeviceAndItsBattery)
{
    QuickView glyph(*kit.services, "import Quelby.PanelParts\nAudioGlyph { name: \"My AirPods Pro\" }", {},
                    QSize(24, 24));
    ASSERT_EQ(glyph.error(), "");
    // The glyph resolves its symbol from the name through the same rule as audioSymbol.
    EXPECT_EQ(glyph.find("audioSymbol")->property("name").toString(), "airpodspro");
    at(glyph, 0.03);
    EXPECT_DOUBLE_EQ(glyph.find("audioSymbol")->opacity(), 0);
    at(glyph, 0.5);
    EXPECT_DOUBLE_EQ(glyph.find("audioSymbol")->opacity(), 1);
    glyph.settle(30);
    glyph.save("moment-audio-glyph");

    // A battery of −1 means no level: the ring shows a check mark instead of a number.
    QuickView ring(*kit.services, "import Quelby.PanelParts\nAudioRing { battery: -1 }", {}, QSize(21, 21));
    ASSERT_EQ(ring.error(), "");
    at(ring, 0.8);
    EXPECT_TRUE(ring.find("ringCheck")->isVisible()) << "no level: the full ring with a check mark";
    EXPECT_FALSE(ring.find("ringNumber")->isVisible());
    ring.settle(30);
    ring.save("moment-audio-ring-unknown");
    // A level that arrives later shows in full at once.
    ring.root()->setProperty("battery", 76);
    EXPECT_EQ(text(ring.find("ringNumber")), "76");
    EXPECT_DOUBLE_EQ(ring.find("ringNumber")->opacity(), 1);
    ring.settle(30);
    ring.save("moment-audio-ring-76");
}

TEST_F(SystemViews, TheUnlockGreetingScansThenGreets)
{
    QuickView view(*kit.services,
                   "import Quelby.PanelParts\nUnlockView { firstName: \"Ada\"; notch: Qt.size(185, 32) }", {},
                   QSize(313, 120));
    ASSERT_EQ(view.error(), "");
    EXPECT_EQ(text(view.find("unlockGreeting")), "Welcome back, Ada");
    // The greeting has its text and takes its layout place from the start, but stays at opacity 0
    // until step 1.
    EXPECT_DOUBLE_EQ(view.find("unlockGreeting")->opacity(), 0) << "present for layout, not shown";
    EXPECT_EQ(view.root()->property("step").toInt(), 0);
    view.settle(400);
    view.save("unlock-scanning");
    // QTRY waits up to 3 s for the scan to reach step 1, after which the ring is full and the
    // greeting fades in.
    QTRY_COMPARE_WITH_TIMEOUT(view.root()->property("step").toInt(), 1, 3000);
    EXPECT_DOUBLE_EQ(view.root()->property("ring").toDouble(), 1);
    view.settle(400);
    EXPECT_DOUBLE_EQ(view.find("unlockGreeting")->opacity(), 1);
    view.save("unlock-greeting");

    // Under reduced motion: no scan and no ring, the greeting after half a second.
    kit.settings->set(true, false, false);
    QuickView reduced(*kit.services, "import Quelby.PanelParts\nUnlockView { firstName: \"\" }", {}, QSize(313, 120));
    QTRY_COMPARE_WITH_TIMEOUT(reduced.root()->property("step").toInt(), 1, 3000);
    EXPECT_DOUBLE_EQ(reduced.root()->property("scan").toDouble(), 0);
    EXPECT_DOUBLE_EQ(reduced.root()->property("ring").toDouble(), 0);
    EXPECT_EQ(text(reduced.find("unlockGreeting")), "Welcome back");
}

TEST_F(SystemViews, TheDialSetsWhereItIsTouchedAlsoWhileMuted)
{
    // The muted reading at 0.9 is applied with refresh, so the dial starts muted with a value of
    // 0.9.
    audio.setReading({true, 0.9, QStringLiteral("Speakers"), true});
    system->refresh();
    ASSERT_TRUE(system->isMuted());
    // The dial is bound to the state by QML in the host item: its value and muted follow the
    // state, and its changed and toggleMute signals call back into it.
    QuickView view(*kit.services,
                   "import Quelby.PanelParts\nimport Quelby.Modules\nItem { id: host; property SystemState system; "
                   "property StatsState stats; VolumeDial { objectName: \"dial\"; side: 108; width: 108; height: 108; "
                   "value: host.system.volume; muted: host.system.isMuted; onChanged: v => host.system.setVolume(v); "
                   "onToggleMute: host.system.toggleMute() } }",
                   props(), QSize(108, 108));
    ASSERT_EQ(view.error(), "");
    view.settle(60);
    view.save("volume-dial-muted");

    // A point worth about 0.1 on the arc (lower left, a little up the ring).
    auto point = [](double value) {
        // The arc starts at 135° and covers 270° on a circle of radius 48 around (54, 54), with y
        // pointing down. For 0.1 the angle is 162°, which gives about (8.4, 68.8), lower left.
        const double a = (135 + 270 * value) * M_PI / 180;
        return QPointF(54 + std::cos(a) * 48, 54 + std::sin(a) * 48);
    };
    // A press at 0.1 while muted at 0.9 sets 0.1 and unmutes. The test expects that value instead
    // of a jump to the other end.
    QTest::mousePress(&view.window(), Qt::LeftButton, {}, point(0.1).toPoint());
    EXPECT_NEAR(system->volume(), 0.1, 0.02) << "the touch, not a jump to 100 %";
    EXPECT_FALSE(system->isMuted()) << "dragging unmutes";
    QTest::mouseMove(&view.window(), point(0.2).toPoint());
    EXPECT_NEAR(system->volume(), 0.2, 0.02);
    // A sudden move across the dial ends on the side of the current value.
    QTest::mouseMove(&view.window(), point(0.95).toPoint());
    // After 0.2, a move straight to 0.95 is expected to end at 0, the end on the side where 0.2
    // lies, not at 0.95.
    EXPECT_DOUBLE_EQ(system->volume(), 0);
    QTest::mouseRelease(&view.window(), Qt::LeftButton, {}, point(0.95).toPoint());

    // Not muted, at 0.9: a first touch at 0.1 goes to 0.1 as well.
    system->setVolume(0.9);
    view.settle(30);
    // The same holds unmuted: a first touch at 0.1 sets 0.1 even though the value was 0.9.
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, point(0.1).toPoint());
    EXPECT_NEAR(system->volume(), 0.1, 0.02);

    // The middle toggles mute; the accessibility actions step by 5 %.
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, QPoint(54, 54));
    EXPECT_TRUE(system->isMuted());
    view.settle(60);
    // The centre click mutes, and the dial's percent text then reads "Muted".
    EXPECT_EQ(text(view.find("dialPercent")), "Muted");
    // Steps are 5 %: 0.95 plus a step gives 1.0 and 0.05 minus a step gives 0.
    system->setVolume(0.95);
    accessibleAction(view.find("dial"), "increaseAction");
    EXPECT_DOUBLE_EQ(system->volume(), 1.0);
    system->setVolume(0.05);
    accessibleAction(view.find("dial"), "decreaseAction");
    EXPECT_DOUBLE_EQ(system->volume(), 0);
}

} // namespace
