// The media views offscreen with demonstration media: the media page, the
// music activity and the mini player, playing, without artwork and idle.
#include "QuickRender.h"

#include "FeatureFixture.h"

#include "Modules/Media/MediaState.h"
#include "Modules/System/SystemState.h"
#include "UI/PanelParts/Media/MediaParts.h"

#include <QQmlProperty>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)

namespace {

using corvel::test::QuickView;

// Returns the item's text property, or the marker "<missing>" when find gave null, so a wrong
// object name fails the comparison with a readable value instead of dereferencing null.
QString text(const QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// The tests use the members media and system from FeatureFixture; kit supplies the services that
// every QuickView is built on.
class MediaViews : public ::testing::Test, protected corvel::test::FeatureFixture {
protected:
    corvel::test::TestKit kit;
    // Passes the fixture's media object as a pointer, so the view binds to the live state and
    // later setters on it show up without rebuilding the view.
    QVariantMap withMedia() { return {{"media", QVariant::fromValue(&media)}}; }
};

TEST_F(MediaViews, MediaPagePlayingAndIdle)
{
    // The demo load gives a title, a source name and artwork, all of which are checked below once
    // the view has settled.
    media.loadDemo(QStringLiteral("Weightless"));
    system.setOutputName(QStringLiteral("Desk Speaker"));
    QVariantMap props = withMedia();
    props.insert("system", QVariant::fromValue(&system));
    // The QML root is sized to 376 by 204, the same as the offscreen window, so the saved image is
    // exactly the page.
    QuickView view(*kit.services, "import Quelby.PanelParts\nMediaPage { width: 376; height: 204 }", props,
                   QSize(376, 204));
    ASSERT_EQ(view.error(), "");
    view.settle(120);
    EXPECT_EQ(text(view.find("mediaTitle")), "Weightless");
    EXPECT_EQ(text(view.find("mediaSourceName")), "Rhythmbox");
    EXPECT_TRUE(view.find("mediaArtwork")->property("hasImage").toBool());
    EXPECT_EQ(view.find("mediaTransport")->opacity(), 1);
    EXPECT_TRUE(view.find("mediaOutput")->isVisible());
    view.save("media-page-playing");

    // Tapping play or pause changes the symbol at once.
    QQuickItem* button = view.find("mediaPlayPause");
    // Invoking the activated signal acts as a tap without pointer events. The checks that follow
    // run without a settle, so the playing state and the button's symbol and label must change
    // synchronously.
    QMetaObject::invokeMethod(button, "activated");
    EXPECT_FALSE(media.isPlaying());
    EXPECT_EQ(button->property("symbol").toString(), "play.fill");
    EXPECT_EQ(button->property("label").toString(), "Play");

    // An empty title is the idle case: a fallback title and hint, no source row, a disabled cover
    // and the transport dimmed to 0.35, while the output row stays.
    media.setTitle({});
    view.settle(120);
    EXPECT_EQ(text(view.find("mediaTitle")), "Not Playing");
    EXPECT_EQ(text(view.find("mediaArtist")), "Play something in Spotify, Rhythmbox or YouTube");
    EXPECT_FALSE(view.find("mediaSource")->isVisible());
    EXPECT_FALSE(view.find("mediaCover")->isEnabled());
    EXPECT_DOUBLE_EQ(view.find("mediaTransport")->opacity(), 0.35);
    EXPECT_TRUE(view.find("mediaOutput")->isVisible()) << "the output shows with nothing playing";
    view.save("media-page-idle");
}

TEST_F(MediaViews, MusicActivityWithAndWithoutArtwork)
{
    // A title long enough to overflow the activity's width, for the saved image.
    media.loadDemo(QStringLiteral("A title long enough to scroll past the edge of the activity"));
    QVariantMap props = withMedia();
    // Only the notch size is set through metrics; width follows implicitWidth, so the activity
    // picks its own width inside the 440-wide window.
    QuickView view(*kit.services,
                   "import Quelby.PanelParts\nMusicActivity { metrics.notch: Qt.size(185, 32); width: implicitWidth; "
                   "height: 190 }",
                   props, QSize(440, 190));
    ASSERT_EQ(view.error(), "");
    view.settle(200);
    EXPECT_TRUE(view.find("musicArtwork")->property("hasImage").toBool());
    EXPECT_EQ(view.find("musicWaveform")->property("playing").toBool(), true);
    view.save("music-activity-artwork");

    // A track without artwork and without a known application shows the placeholder.
    MediaState plain;
    plain.setTitle(QStringLiteral("No cover"));
    plain.setArtist(QStringLiteral("Someone"));
    plain.setPlaying(true);
    view.root()->setProperty("media", QVariant::fromValue(&plain));
    view.settle(200);
    EXPECT_FALSE(view.find("musicArtwork")->property("hasImage").toBool());
    view.save("music-activity-no-artwork");

    // Clearing the swapped-in object, not the fixture's, shows the view follows the new object's
    // changes. The artist line then reads a single space, which keeps its height.
    plain.setTitle({});
    plain.setArtist({});
    plain.setPlaying(false);
    view.settle(200);
    EXPECT_EQ(text(view.find("musicTitle")), "Not Playing");
    EXPECT_EQ(text(view.find("musicArtist")), " ") << "the line keeps its height";
    EXPECT_DOUBLE_EQ(view.find("musicTransport")->opacity(), 0.35);
    EXPECT_FALSE(view.find("musicTransport")->isEnabled());
    EXPECT_FALSE(view.find("musicCover")->isEnabled());
    view.save("music-activity-idle");
}

// A new track's cover cross-fades, keyed on the title, instead of switching at once.
TEST_F(MediaViews, MusicActivityCrossFadesTheCoverOnANewTitle)
{
    media.loadDemo(QStringLiteral("First"));
    QuickView view(*kit.services,
                   "import Quelby.PanelParts\nMusicActivity { metrics.notch: Qt.size(185, 32); width: implicitWidth; "
                   "height: 190 }",
                   withMedia(), QSize(440, 190));
    ASSERT_EQ(view.error(), "");
    // Only the first title has been set, so the leaving cover must still be hidden and the current
    // one fully opaque.
    view.settle(100);
    QQuickItem* leaving = view.find("musicCoverLeaving");
    QQuickItem* current = view.find("musicCoverCurrent");
    QObject* fade = view.root()->findChild<QObject*>("musicCoverFade");
    ASSERT_TRUE(leaving && current && fade);
    EXPECT_FALSE(leaving->isVisible()) << "the first cover appears without a fade";
    EXPECT_EQ(current->opacity(), 1);

    // The next track: the old cover fades out as the new one fades in.
    media.setTitle(QStringLiteral("Second"));
    media.setArtist(QStringLiteral("Someone else"));
    // Checked straight after the setters, with no settle: the title change itself starts the fade,
    // shows the old cover with its image and resets the new one to opacity 0.
    EXPECT_TRUE(fade->property("running").toBool());
    EXPECT_TRUE(leaving->isVisible());
    EXPECT_TRUE(view.find("musicArtworkLeaving")->property("hasImage").toBool()) << "the old cover leaves";
    EXPECT_EQ(current->opacity(), 0);
    // qWaitFor spins the event loop until the fade stops, giving up after 10000 ms; afterwards the
    // leaving cover is hidden and the current one is fully opaque again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fade->property("running").toBool(); }, 10000));
    EXPECT_FALSE(leaving->isVisible());
    EXPECT_EQ(current->opacity(), 1);

    // The same title again (a new image for it) fades nothing.
    media.setTitle(QStringLiteral("Second"));
    // Setting an unchanged title does not restart the fade, because the fade is keyed on the
    // title.
    EXPECT_FALSE(fade->property("running").toBool());
}

TEST_F(MediaViews, MiniPlayer)
{
    media.loadDemo(QStringLiteral("Weightless"));
    // Only the width is set in QML; the height comes from the 300 by 80 window.
    QuickView view(*kit.services, "import Quelby.PanelParts\nMiniNowPlaying { width: 300 }", withMedia(),
                   QSize(300, 80));
    ASSERT_EQ(view.error(), "");
    view.settle(120);
    EXPECT_EQ(text(view.find("miniTitle")), "Weightless");
    view.save("mini-now-playing");
    media.setTitle({});
    view.settle(60);
    EXPECT_EQ(text(view.find("miniTitle")), "Not Playing");
    // With an empty title the mini player also disables its transport.
    EXPECT_FALSE(view.find("miniTransport")->isEnabled());
}

TEST(MediaRules, DialAndPageGeometry)
{
    // The bottom gap: its right half gives 1, its left half 0.
    EXPECT_EQ(MediaParts::dialValue(60, 100, 100, 0.5), 1);
    EXPECT_EQ(MediaParts::dialValue(40, 100, 100, 0.5), 0);
    // A jump across the dial ends on the side of the current value.
    const double left = MediaParts::dialValue(50 + 40 * std::cos(150 * M_PI / 180), 50 + 40 * std::sin(150 * M_PI / 180), 100, 0.9);
    EXPECT_EQ(left, 1);
    EXPECT_NEAR(MediaParts::dialValue(50, 0, 100, 0.5), 0.5, 1e-9) << "straight up is the middle";
    // dialNormalised rounds 0.456 to 0.46 and clamps -0.2 to 0 and 1.3 to 1.
    const std::pair<double, double> steps[] = {{0.456, 0.46}, {-0.2, 0}, {1.3, 1}};
    for (const auto& [in, out] : steps)
        EXPECT_DOUBLE_EQ(MediaParts::dialNormalised(in), out);
    // A step boundary lies between 0.44 and 0.46: step 8 below it, step 9 above.
    EXPECT_EQ(MediaParts::dialStep(0.44), 8);
    EXPECT_EQ(MediaParts::dialStep(0.46), 9);
    // A width of 200 gives the 376 used by the media page test above, and 240 gives 400.
    EXPECT_EQ(MediaParts::pageWidth(200), 376);
    EXPECT_EQ(MediaParts::pageWidth(240), 400);
    EXPECT_EQ(MediaParts::outputSymbol("Desk Speaker"), "hifispeaker.fill");
    EXPECT_EQ(MediaParts::outputSymbol("Built-in Audio"), "speaker.wave.2.fill");
    // Two empty names give "your computer". An unrecognised first argument falls back to the
    // second one.
    EXPECT_EQ(MediaParts::sourceName("", ""), "your computer");
    EXPECT_EQ(MediaParts::sourceName("no-such-app-here", "mpv"), "mpv");
}

} // namespace
