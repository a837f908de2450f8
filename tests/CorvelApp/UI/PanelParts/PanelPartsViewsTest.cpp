/*
 * Renders the panel's QML parts offscreen against a CorvelModel built on a 198 x 32 notch, and
 * checks which pieces they choose, their geometry, texts, accessible names and taps. Each test
 * first puts feature state into the fixture (media, timer, focus, agents, calendar or alerts),
 * then forces or configures the compact activities and calls refresh on the model. Only after that
 * does it build a QuickView that receives the model and live set to false. Changes that are not
 * published to a part that is already drawn need a refresh on that part's own model object, found
 * with findChild. Time comes from the fixture's now through a clock closure, and pieces that read
 * a "now" property are given the same instant, so countdowns show fixed values. loadErrors
 * compiles a document on its own, and WarningLog gathers the warnings Qt prints.
 */
#include "QuickRender.h"

#include "UI/Kit/Kit.h"
#include "UI/Kit/KitServices.h"

#include "UI/PanelParts/Alerts/AlertBannerModel.h"
#include "UI/PanelParts/Common/PartPiece.h"
#include "UI/PanelParts/Compact/CompactContentModel.h"
#include "UI/PanelParts/Compact/SideBubbleModel.h"

#include "Base/SoundKit.h"
#include "FeatureFixture.h"
#include "Panel/CorvelModel.h"

#include "Base/Defaults.h"
#include "Modules/Account/AccountState.h"
#include "Modules/Agents/AgentsState.h"
#include "Modules/Apps/AppsState.h"
#include "Modules/Command/CommandState.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Integrations/CalendarNext.h"
#include "Modules/Media/MediaState.h"
#include "Modules/Stats/StatsState.h"
#include "Modules/System/SystemState.h"
#include "Modules/Timer/TimerState.h"

#include "Platform/DemoCaptureDevices.h"
#include "Platform/SilentSoundPlayer.h"

#include "Platform/AccessibilitySettings.h"
#include "TempDir.h"
#include "UI/Kit/Glyphs/IconBitmap.h"
#include "UI/Kit/KitServices.h"
#include "UI/Kit/Tokens/A11yState.h"
#include "UI/Kit/Tokens/Palette.h"
#include "UI/Kit/Tokens/Typo.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)

namespace {

using namespace std::chrono_literals;
using corvel::test::QuickView;

// A null object yields an invalid QVariant. A missing item therefore fails the comparison, or
// matches an expected QVariant(), instead of crashing.
QVariant prop(const QObject* o, const char* name)
{
    return o ? o->property(name) : QVariant();
}

// value<PartPiece>() on an invalid variant gives a default-constructed PartPiece, so an item
// without a "piece" property reads as the default.
PartPiece pieceOf(const QQuickItem* view)
{
    return prop(view, "piece").value<PartPiece>();
}

// The scene point is used directly as a window position for QTest mouse clicks.
QPoint centreOf(const QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The document's compile errors; empty when it loads. (A component that fails
// to compile must not reach QuickView, which cannot set properties on it.)
QString loadErrors(const QString& body)
{
    // The engine and kit are separate from the fixture's, so a failing document leaves no state
    // behind for the QuickView tests.
    corvel::test::TestKit kit;
    QQmlEngine engine;
    // Installing the kit's services on the engine lets the Quelby.Kit import and its types
    // resolve.
    kit.services->install(engine);
    QQmlComponent component(&engine);
    // With a local qrc URL the data is compiled right away, so isError is already final when it is
    // read on the next line.
    component.setData("import Quelby.Kit\nimport QtQuick\n" + body.toUtf8(),
                      QUrl(QStringLiteral("qrc:/test/View.qml")));
    return component.isError() ? component.errorString() : QString();
}

// Collects the warnings Qt and QML print while it lives.
class WarningLog {
public:
    // Installs take as the process-wide handler and keeps the previous one. The shared list is
    // cleared, so each log starts empty. The list is static because a QtMessageHandler is a plain
    // function with no object of its own.
    WarningLog() : m_previous(qInstallMessageHandler(&WarningLog::take)) { lines().clear(); }
    // Restores whatever handler was active before. The collected lines stay readable through
    // lines().
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    static QStringList& lines()
    {
        static QStringList all;
        return all;
    }

private:
    static void take(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Debug and info messages are dropped. Warnings, critical and fatal messages are kept, and
        // none is passed on to the previous handler.
        if (type != QtDebugMsg && type != QtInfoMsg)
            lines().push_back(text);
    }
    QtMessageHandler m_previous;
};

// Spaces become hyphens, so "three actions two buttons" is saved as "three-actions-two-buttons".
QString fileName(const char* name)
{
    return QString::fromLatin1(name).replace(QLatin1Char(' '), QLatin1Char('-'));
}

// A panel model on a 198 x 32 notch with the feature states a test sets.
class PanelPartsViews : public ::testing::Test, public corvel::test::FeatureFixture {
protected:
    // The sound kit plays through a silent player. The model's clock closure returns the member
    // now, so a test that advances now moves the model's time without any other call.
    PanelPartsViews()
    {
        sounds = std::make_unique<SoundKit>(dir / "sounds", std::make_unique<SilentSoundPlayer>());
        model = std::make_unique<CorvelModel>(
            NotchGeometry{true, QSizeF(198, 32), 756, 982}, features,
            CorvelModel::Environment{*defaults, [this] { return now; }, sounds.get()});
    }

    // "live" is false for every view built from this map.
    QVariantMap withModel() const
    {
        return {{QStringLiteral("model"), QVariant::fromValue(model.get())}, {QStringLiteral("live"), false}};
    }

    // Both forced slots are set on every call. A call with one activity therefore also clears a
    // secondary left over from an earlier call.
    void show(std::optional<CompactActivity> first, std::optional<CompactActivity> second = std::nullopt)
    {
        model->forcedCompact = std::move(first);
        model->forcedSecondary = std::move(second);
        model->refresh();
    }

    corvel::test::TestKit kit;
    FixedAccessibilitySettings& settings = *kit.settings;
    // Declared after kit and before sounds and model, so the reference in the model's environment
    // points at a live object.
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    std::unique_ptr<SoundKit> sounds;
    // The fixed instant that the tests also write into pieces' "now" properties as 1'700'000'000.0
    // seconds, so model time and drawn time agree.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::from_time_t(1'700'000'000);
    std::unique_ptr<CorvelModel> model;
};

TEST_F(PanelPartsViews, DocumentsLoad)
{
    // Each type is compiled alone with an empty body. SCOPED_TRACE names the type whose errors are
    // printed.
    for (const char* type : {"CompactContent", "SideBubble", "AlertBanner", "HubOpenButton", "ActivityText",
                             "CorvelCapsule", "CorvelButtonRow", "ActivityRegions", "PartPieceView"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(loadErrors(QStringLiteral("import Quelby.PanelParts\n%1 {}").arg(QLatin1String(type)))
                      .toStdString(),
                  "");
    }
}

TEST_F(PanelPartsViews, CompactWingsPerActivity)
{
    system.setBatteryPercent(71);
    media.setAccent(Palette::pink());
    // 754 seconds before the end reads "12:34" on the timer countdown.
    timer.setEndDate(now + 754s);
    features.focus().setPhase(FocusSession::Phase::focus);
    // 1500 seconds left in the focus phase reads "25:00".
    features.focus().setEndDate(now + 1500s);

    struct Row {
        const char* name;
        CompactActivity activity;
        PieceKind::Value leading;
        PieceKind::Value trailing;
        QString leadingChild;
        QString trailingChild;
        // The expected texts follow from the set state: 754 s gives 12:34, 1500 s gives 25:00, the
        // battery at 71 gives 71%, and the app row shows the app's name.
        QString trailingText; // "" when the readout has no text of its own
    };
    const Row rows[] = {
        {"media",
         CompactActivity::media(),
         PieceKind::AppIcon,
         PieceKind::Waveform,
         QStringLiteral("pieceAppIcon"),
         QStringLiteral("pieceWaveform"),
         {}},
        {"timer", CompactActivity::timer(), PieceKind::Symbol, PieceKind::Countdown,
         QStringLiteral("pieceSymbol"), QStringLiteral("pieceCountdown"), QStringLiteral("12:34")},
        {"focus", CompactActivity::focus(), PieceKind::FocusTree, PieceKind::FocusClock,
         QStringLiteral("pieceFocusTree"), QStringLiteral("pieceFocusClock"), QStringLiteral("25:00")},
        {"charging", CompactActivity::charging(), PieceKind::PlugBattery, PieceKind::PlugPercent,
         QStringLiteral("piecePlugBattery"), QStringLiteral("piecePlugPercent"), QStringLiteral("71%")},
        {"agent",
         CompactActivity::agent(),
         PieceKind::AgentMark,
         PieceKind::AgentElapsed,
         QStringLiteral("pieceAgentMark"),
         QStringLiteral("pieceAgentElapsed"),
         {}},
        {"meeting",
         CompactActivity::meeting(),
         PieceKind::Symbol,
         PieceKind::MeetingCountdown,
         QStringLiteral("pieceSymbol"),
         QStringLiteral("pieceMeetingCountdown"),
         {}},
        {"privacy",
         CompactActivity::privacy(),
         PieceKind::Symbol,
         PieceKind::PrivacyDots,
         QStringLiteral("pieceSymbol"),
         QStringLiteral("piecePrivacyDots"),
         {}},
        {"audio",
         CompactActivity::audio({QStringLiteral("Desk Speakers"), 80}),
         PieceKind::AudioGlyph,
         PieceKind::AudioRing,
         QStringLiteral("pieceAudioGlyph"),
         QStringLiteral("pieceAudioRing"),
         {}},
        {"app", CompactActivity::app(RunningApp{42, std::nullopt, QStringLiteral("Files"), {}, true}),
         PieceKind::AppIcon, PieceKind::Text, QStringLiteral("pieceAppIcon"), QStringLiteral("pieceText"),
         QStringLiteral("Files")},
    };
    // Each activity is forced alone, so the model puts it on both sides. Each view then shows that
    // activity's glyph piece on the left and its readout piece on the right.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        show(row.activity);
        ASSERT_EQ(model->compactSides().left, row.activity);
        ASSERT_EQ(model->compactSides().right, row.activity);

        QuickView view(*kit.services, QStringLiteral("import Quelby.PanelParts\nCompactContent {}"),
                       withModel());
        ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
        QQuickItem* leading = view.find(QStringLiteral("compactLeading"));
        QQuickItem* trailing = view.find(QStringLiteral("compactTrailing"));
        ASSERT_TRUE(leading && trailing);
        EXPECT_EQ(pieceOf(leading).kind, row.leading);
        EXPECT_EQ(pieceOf(trailing).kind, row.trailing);
        EXPECT_EQ(prop(leading, "matchTag").toString(), QStringLiteral("lead"));
        EXPECT_EQ(prop(trailing, "matchTag").toString(), QStringLiteral("trail"));

        QQuickItem* leadingChild = view.find(row.leadingChild);
        QQuickItem* trailingChild = view.find(row.trailingChild);
        ASSERT_TRUE(leadingChild && trailingChild);
        // Only rows with a text of their own are compared. The waveform, elapsed, meeting, dots
        // and ring readouts are only checked to exist.
        if (!row.trailingText.isEmpty()) {
            // These pieces compute their text from "now". Setting it to the fixture's instant
            // gives, for example, 754 s to the end and thus "12:34". The countdown's inner child
            // is given the same instant too.
            if (row.trailing == PieceKind::FocusClock || row.trailing == PieceKind::Countdown)
                trailing->setProperty("now", 1'700'000'000.0);
            if (row.trailing == PieceKind::Countdown)
                trailingChild->setProperty("now", 1'700'000'000.0);
            // The percent counts up to its value first, so the check polls for up to three seconds
            // until "71%" shows.
            if (row.trailing == PieceKind::PlugPercent) // counts up to the percent first
                QTRY_COMPARE_WITH_TIMEOUT(prop(trailingChild, "text").toString(), row.trailingText, 3000);
            EXPECT_EQ(prop(trailingChild, "text").toString(), row.trailingText);
        }

        const double wing = model->compactWing();
        // The view spans a wing on each side of the notch: for a 54-point wing, 2 * 54 + 198 =
        // 306.
        EXPECT_EQ(view.root()->width(), 2 * wing + 198);
        EXPECT_EQ(view.root()->height(), 32);
        QQuickItem* leftFrame = view.find(QStringLiteral("compactLeadingFrame"));
        QQuickItem* rightFrame = view.find(QStringLiteral("compactTrailingFrame"));
        // Each frame is 6 points narrower than its wing, leaving a gap beside the notch.
        EXPECT_EQ(leftFrame->width(), wing - 6);
        EXPECT_EQ(rightFrame->width(), wing - 6);
        // The glyph hugs the notch from the left, the readout from the right.
        EXPECT_NEAR(leading->mapToItem(view.root(), QPointF(leading->width(), 0)).x(), wing - 6, 0.01);
        EXPECT_NEAR(trailing->mapToItem(view.root(), QPointF()).x(), wing - 6 + 210, 0.01);
        EXPECT_LE(trailing->width(), wing - 6 + 0.01);
        // The glyph is centred in the 32-point row, at y = 16.
        EXPECT_NEAR(leading->mapToItem(view.root(), QPointF(0, leading->height() / 2)).y(), 16, 0.5);
        view.save(QStringLiteral("compact-") + fileName(row.name));
    }
}

TEST_F(PanelPartsViews, CompactEdgeCases)
{
    // Nothing live: two empty wings of the default width around the notch.
    model->refresh();
    // With nothing live the wings take the default width of 54: the view is 306 wide and each
    // frame is 48 wide.
    QuickView empty(*kit.services, QStringLiteral("import Quelby.PanelParts\nCompactContent {}"),
                    withModel());
    ASSERT_TRUE(empty.error().isEmpty()) << empty.error().toStdString();
    EXPECT_EQ(empty.root()->width(), 2 * 54 + 198);
    EXPECT_EQ(empty.find(QStringLiteral("compactLeadingFrame"))->width(), 48);
    EXPECT_EQ(pieceOf(empty.find(QStringLiteral("compactLeading"))).kind, PieceKind::None);
    // An empty readout takes no width at all.
    EXPECT_EQ(empty.find(QStringLiteral("compactTrailing"))->width(), 0);

    // A long app name stays on one line, cut at the end of its 114-point wing.
    const QString longName = QStringLiteral("A Very Long Application Name That Does Not Fit");
    show(CompactActivity::app(RunningApp{42, std::nullopt, longName, {}, true}));
    // An app name widens the wing to 120. The name piece then gets 120 - 6 = 114 points, and the
    // rest of the name is elided.
    EXPECT_EQ(model->compactWing(), 120);
    QuickView app(*kit.services, QStringLiteral("import Quelby.PanelParts\nCompactContent {}"), withModel());
    QQuickItem* name = app.find(QStringLiteral("pieceText"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->width(), 114);
    EXPECT_TRUE(prop(name, "truncated").toBool());
    EXPECT_EQ(prop(name, "lineCount").toInt(), 1);
    app.save(QStringLiteral("compact-long-app-name"));

    // Privacy with nothing on: the microphone glyph in orange and an empty breathing row.
    show(CompactActivity::privacy());
    QuickView privacy(*kit.services, QStringLiteral("import Quelby.PanelParts\nCompactContent {}"),
                      withModel());
    QQuickItem* glyph = privacy.find(QStringLiteral("pieceSymbol"));
    // Privacy with neither device on still shows the orange microphone glyph. Both breathing dots
    // are hidden.
    EXPECT_EQ(prop(glyph, "name").toString(), QStringLiteral("mic.fill"));
    EXPECT_EQ(prop(glyph, "color").value<QColor>(), Palette::orange());
    EXPECT_FALSE(privacy.find(QStringLiteral("cameraDot"))->isVisible());
    EXPECT_FALSE(privacy.find(QStringLiteral("micDot"))->isVisible());

    // A paused focus clock stands in the secondary colour.
    features.focus().setPhase(FocusSession::Phase::focus);
    // 90 seconds paused reads "1:30".
    features.focus().setPausedRemaining(90);
    show(CompactActivity::focus());
    QuickView focus(*kit.services, QStringLiteral("import Quelby.PanelParts\nCompactContent {}"),
                    withModel());
    QQuickItem* clock = focus.find(QStringLiteral("pieceFocusClock"));
    ASSERT_TRUE(clock);
    EXPECT_EQ(prop(clock, "text").toString(), QStringLiteral("1:30"));
    EXPECT_EQ(prop(clock, "color").value<QColor>().rgba(), Palette::secondary().rgba());
    // Moving "now" 100 seconds on leaves the text at "1:30", because a paused clock does not count
    // down.
    focus.find(QStringLiteral("compactTrailing"))->setProperty("now", 1'700'000'100.0);
    EXPECT_EQ(prop(clock, "text").toString(), QStringLiteral("1:30"));

    // The model's change reaches the drawn piece: resuming recolours the clock.
    features.focus().setPausedRemaining(std::nullopt);
    // No show or refresh call follows. The colour changes through the bound focus state alone,
    // which is what the check below relies on.
    features.focus().setEndDate(now + 60s);
    EXPECT_EQ(prop(clock, "color").value<QColor>(), Palette::focus());
}

TEST_F(PanelPartsViews, CompactMeetingReadsTheSoonEventAtItsClock)
{
    // The event starts 240 s after now and ends at 900 s. Its meeting URL makes it joinable, which
    // selects the video glyph in the event's purple.
    const CalendarNext::Event event{QStringLiteral("e1"),
                                    QStringLiteral("Standup"),
                                    now + 240s,
                                    now + 900s,
                                    Palette::purple(),
                                    QUrl(QStringLiteral("https://meet.example/x")),
                                    QStringLiteral("Work")};
    features.calendar().setEvents({event});
    show(CompactActivity::meeting());
    QuickView view(*kit.services, QStringLiteral("import Quelby.PanelParts\nCompactContent {}"), withModel());
    ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
    auto* parts = view.root()->findChild<CompactContentModel*>();
    ASSERT_TRUE(parts);
    // The part's own model gets the fixture clock too, so its later refresh sees the advanced now.
    parts->setClock([this] { return now; });

    QQuickItem* glyph = view.find(QStringLiteral("pieceSymbol"));
    EXPECT_EQ(prop(glyph, "name").toString(), QStringLiteral("video.fill")) << "a joinable meeting";
    EXPECT_EQ(prop(glyph, "color").value<QColor>(), Palette::purple());
    QQuickItem* countdown = view.find(QStringLiteral("pieceMeetingCountdown"));
    ASSERT_TRUE(countdown);
    // 240 seconds to the start reads "4m".
    countdown->setProperty("now", 1'700'000'000.0);
    EXPECT_EQ(prop(countdown, "text").toString(), QStringLiteral("4m"));
    view.save(QStringLiteral("compact-meeting-soon"));

    // An hour later nothing is soon: the plain calendar glyph in the accent colour.
    now += 3600s;
    // At now + 3600 s the event ended long ago (it ended at 900 s). Refreshing the part's model
    // switches it to the plain calendar glyph.
    parts->refresh();
    EXPECT_EQ(prop(view.find(QStringLiteral("pieceSymbol")), "name").toString(), QStringLiteral("calendar"));
    EXPECT_EQ(prop(view.find(QStringLiteral("pieceSymbol")), "color").value<QColor>(), Palette::accent());
}

TEST_F(PanelPartsViews, HubOpenButton)
{
    QuickView view(*kit.services, QStringLiteral("import Quelby.PanelParts\nHubOpenButton {}"));
    ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
    EXPECT_EQ(view.root()->width(), 26);
    EXPECT_EQ(view.root()->height(), 26);
    // The accessible name is an attached property, so it is read through QQmlProperty with the
    // item's own QML context.
    EXPECT_EQ(QQmlProperty::read(view.root(), QStringLiteral("Accessible.name"), qmlContext(view.root()))
                  .toString(),
              QStringLiteral("Open all pages"));
    QSignalSpy clicked(view.root(), SIGNAL(clicked()));
    // (13, 13) is the centre of the 26-point button. (1, 1) lies inside the square but outside the
    // circle, so only the first click counts.
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, QPoint(13, 13));
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicked.count(), 1) << "the corners are outside the round button";
    view.save(QStringLiteral("hub-open-button"));
}

TEST_F(PanelPartsViews, CompactTwoActivities)
{
    media.setPlaying(true);
    media.setAccent(Palette::pink());
    timer.setEndDate(now + 300s);
    CorvelConfig config = model->config();
    // The configured slots put music on the left and the timer on the right, instead of one
    // activity on both sides.
    config.compact.left = CompactSlot::of(CompactSource::music);
    config.compact.right = CompactSlot::of(CompactSource::timer);
    model->setConfig(config);
    model->refresh();
    ASSERT_EQ(model->compactSides().left, CompactActivity::media());
    ASSERT_EQ(model->compactSides().right, CompactActivity::timer());

    QuickView view(*kit.services, QStringLiteral("import Quelby.PanelParts\nCompactContent {}"), withModel());
    ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
    EXPECT_EQ(pieceOf(view.find(QStringLiteral("compactLeading"))).kind, PieceKind::AppIcon);
    EXPECT_EQ(pieceOf(view.find(QStringLiteral("compactTrailing"))).kind, PieceKind::Countdown);
    view.find(QStringLiteral("pieceCountdown"))->setProperty("now", 1'700'000'000.0);
    // The timer ends 300 s after now, which reads "5:00".
    EXPECT_EQ(prop(view.find(QStringLiteral("pieceCountdown")), "text").toString(), QStringLiteral("5:00"));
    view.save(QStringLiteral("compact-media-and-timer"));
}

// The closed panel's media wing and the side bubble once drew the grey
// placeholder although the activity and the media page showed the picture.
TEST_F(PanelPartsViews, TheMediaWingAndBubbleDrawTheTracksPicture)
{
    // The demo loads a track with a picture, so the media activity uses an artwork piece instead
    // of the app icon.
    media.loadDemo();
    ASSERT_FALSE(media.artworkID().isEmpty());
    show(CompactActivity::media());
    QuickView wing(*kit.services, QStringLiteral("import Quelby.PanelParts\nCompactContent {}"), withModel());
    ASSERT_TRUE(wing.error().isEmpty()) << wing.error().toStdString();
    const PartPiece leading = pieceOf(wing.find(QStringLiteral("compactLeading")));
    EXPECT_EQ(leading.kind, PieceKind::Artwork);
    EXPECT_EQ(leading.image, media.artworkID());
    EXPECT_FALSE(kit.services->icons().source(media.artworkID()).isNull()) << "the cache can draw it";
    QQuickItem* artwork = wing.find(QStringLiteral("pieceArtwork"));
    ASSERT_TRUE(artwork);
    // The artwork is drawn from the icon cache at 22 points through Kit::iconSource.
    EXPECT_EQ(artwork->property("image").toUrl(), QUrl(Kit::iconSource(media.artworkID(), 22)))
        << "drawn from the icon cache";
    wing.settle(200);
    // The cover's colours, not the placeholder's grey, at the wing's centre.
    const QImage drawn = wing.grab();
    // The grabbed image may be larger than the window by the device pixel ratio. The scene point
    // (11, 11) inside the artwork is scaled by the ratio of image width to window width.
    const QPointF centre = artwork->mapToScene(QPointF(11, 11)) * (drawn.width() / wing.window().width());
    const QColor pixel = drawn.pixelColor(centre.toPoint());
    // A grey pixel has nearly equal red, green and blue, so the summed channel differences stay
    // small. A sum above 40 needs a coloured pixel.
    EXPECT_GT(std::abs(pixel.red() - pixel.blue()) + std::abs(pixel.red() - pixel.green()), 40)
        << pixel.name().toStdString();
    wing.save(QStringLiteral("compact-media-artwork"));

    // With the timer as the compact activity and media as the secondary, the bubble shows media as
    // a logo disc filled with the track's artwork.
    show(CompactActivity::timer(), CompactActivity::media());
    QuickView bubble(*kit.services, QStringLiteral("import Quelby.PanelParts\nSideBubble {}"), withModel());
    ASSERT_TRUE(bubble.error().isEmpty()) << bubble.error().toStdString();
    const PartPiece disc = pieceOf(bubble.find(QStringLiteral("bubbleGlyph")));
    EXPECT_EQ(disc.kind, PieceKind::LogoDisc);
    EXPECT_EQ(disc.disc, DiscKind::Artwork);
    EXPECT_EQ(disc.image, media.artworkID());
    bubble.settle(200);
    bubble.save(QStringLiteral("bubble-media-artwork"));
}

// The waveform of a player without a picture once stuck out of the bubble of a short notch.
TEST_F(PanelPartsViews, TheBubblesWaveformStaysInsideItsCircle)
{
    // A second model on a 190 x 24 geometry whose first flag is false, the no-notch case. It is
    // built in this test so the fixture's model keeps its 198 x 32 notch.
    auto shortModel = std::make_unique<CorvelModel>(
        NotchGeometry{false, QSizeF(190, 24), 756, 982}, features,
        CorvelModel::Environment{*defaults, [this] { return now; }, sounds.get()});
    media.setTitle(QStringLiteral("No picture"));
    media.setPlaying(true);
    timer.setEndDate(now + 300s);
    shortModel->forcedCompact = CompactActivity::timer();
    shortModel->forcedSecondary = CompactActivity::media();
    shortModel->refresh();
    QuickView view(
        *kit.services, QStringLiteral("import Quelby.PanelParts\nSideBubble {}"),
        {{QStringLiteral("model"), QVariant::fromValue(shortModel.get())}, {QStringLiteral("live"), false}});
    ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
    QQuickItem* wave = view.find(QStringLiteral("pieceWaveform"));
    ASSERT_TRUE(wave);
    const double side = view.root()->width();
    // The bubble must be narrower than 23 points for the corner check to test fitting at all.
    ASSERT_LT(side, 23) << "a bubble narrower than the waveform's box";
    const QRectF drawn = wave->mapRectToItem(view.root(), QRectF(0, 0, wave->width(), wave->height()));
    const QPointF centre(side / 2, view.root()->height() / 2);
    for (const QPointF corner :
         {drawn.topLeft(), drawn.topRight(), drawn.bottomLeft(), drawn.bottomRight()}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y()).toStdString());
        // Each corner of the waveform's box must lie within the bubble's radius of its centre, so
        // the whole box fits inside the circle.
        EXPECT_LE(std::hypot(corner.x() - centre.x(), corner.y() - centre.y()), side / 2);
    }
    view.save(QStringLiteral("bubble-waveform-short-notch"));
}

TEST_F(PanelPartsViews, SideBubble)
{
    timer.setEndDate(now + 300s);
    // 300 s left of a 600 s timer gives a ring fraction of 0.5 once "now" is set.
    timer.setDuration(600);
    media.setPlaying(true);
    show(CompactActivity::media(), CompactActivity::timer());
    ASSERT_EQ(model->secondaryActivity(), CompactActivity::timer());

    QuickView view(*kit.services, QStringLiteral("import Quelby.PanelParts\nSideBubble {}"), withModel());
    ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
    // The bubble is a 29 x 29 circle; its timer ring is 13 points wide.
    EXPECT_EQ(view.root()->width(), 29);
    EXPECT_EQ(view.root()->height(), 29);
    EXPECT_EQ(QQmlProperty::read(view.root(), QStringLiteral("Accessible.name"), qmlContext(view.root()))
                  .toString(),
              QStringLiteral("Timer running"));
    QQuickItem* glyph = view.find(QStringLiteral("bubbleGlyph"));
    EXPECT_EQ(pieceOf(glyph).kind, PieceKind::TimerRing);
    QQuickItem* ring = view.find(QStringLiteral("pieceTimerRing"));
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->width(), 13);
    glyph->setProperty("now", 1'700'000'000.0);
    EXPECT_DOUBLE_EQ(prop(ring, "fraction").toDouble(), 0.5);
    EXPECT_FALSE(view.find(QStringLiteral("bubbleOutline"))->isVisible());
    // The middle flag is the one that turns on the outline, which the check below expects under
    // increased contrast. The outline covers the whole 29-point bubble.
    settings.set(false, true, false);
    QQuickItem* outline = view.find(QStringLiteral("bubbleOutline"));
    EXPECT_TRUE(outline->isVisible()) << "outlined under increased contrast";
    EXPECT_EQ(outline->width(), 29);
    view.settle(400);
    view.save(QStringLiteral("bubble-timer"));

    // Another second activity: the drawing follows the model. (Forced
    // activities are not published, so the bubble is told to look again.)
    auto* parts = view.root()->findChild<SideBubbleModel*>();
    ASSERT_TRUE(parts);
    show(CompactActivity::media(), CompactActivity::meeting());
    // Forced activities are not published, so the part's model is refreshed by hand before the
    // glyph is read.
    parts->refresh();
    EXPECT_EQ(pieceOf(glyph).kind, PieceKind::MeetingDisc);
    EXPECT_EQ(QQmlProperty::read(view.root(), QStringLiteral("Accessible.name"), qmlContext(view.root()))
                  .toString(),
              QStringLiteral("Meeting soon: "));
    settings.set(false, false, false);
    view.settle(200);
    view.save(QStringLiteral("bubble-meeting"));

    // Moments never sit in the bubble: nothing drawn, no label.
    show(CompactActivity::media());
    // With no secondary activity left, the bubble draws no piece and reports itself not present.
    parts->refresh();
    EXPECT_EQ(pieceOf(glyph).kind, PieceKind::None);
    EXPECT_FALSE(parts->present());
}

// A notice with the accent tint. actions buttons are named "Action 1", "Action 2" and so on.
CorvelAlert bannerAlert(const QString& title, const QString& subtitle, const QString& tag, int actions)
{
    CorvelAlert alert;
    alert.kind = CorvelAlert::Kind::notice;
    alert.title = title;
    alert.subtitle = subtitle;
    alert.tag = tag;
    alert.tint = Palette::accent();
    for (int i = 0; i < actions; ++i)
        alert.actions << AlertAction{QStringLiteral("Action %1").arg(i + 1), {}};
    return alert;
}

TEST_F(PanelPartsViews, AlertBannerTextsAndActions)
{
    struct Row {
        const char* name;
        CorvelAlert alert;
        int buttons;
        QString spoken;
        Typo::Style tagStyle;
    };
    CorvelAlert logo = bannerAlert(QStringLiteral("New mail"), QStringLiteral("From Ada: the plan"), {}, 0);
    logo.kind = CorvelAlert::Kind::liveMail;
    logo.glyph = AlertGlyph::logo(QStringLiteral("gmail"));
    // Two actions and an orange tint; the agent glyph shows the agent mark.
    CorvelAlert agent = bannerAlert(QStringLiteral("Claude needs you"), QStringLiteral("Allow Bash?"),
                                    QStringLiteral("needs input"), 2);
    agent.kind = CorvelAlert::Kind::agentInput;
    agent.glyph = AlertGlyph::agent(false);
    agent.tint = Palette::orange();
    // What connecting Claude Code from the palette says, at its longest.
    const AgentsState::ConnectReport missing =
        AgentsState::connectReport(AgentConnection::failed(AgentsState::claudeMissing));
    CorvelAlert claude = bannerAlert(missing.title, missing.detail, {}, 0);
    claude.glyph = AlertGlyph::symbol(QStringLiteral("exclamationmark.triangle.fill"));
    claude.tint = Palette::orange();
    // The spoken text joins the title, subtitle and tag with ". " and leaves out empty parts. This
    // gives "Allow Bash?." for a subtitle that already ends in punctuation. Rows with longer tags
    // expect the dataLarge style; short or empty tags expect time.
    const Row rows[] = {
        {"three actions two buttons",
         bannerAlert(QStringLiteral("Standup"), QStringLiteral("Room 4 in five minutes"),
                     QStringLiteral("5m"), 3),
         2, QStringLiteral("Standup. Room 4 in five minutes. 5m"), Typo::Style::time},
        {"title only", bannerAlert(QStringLiteral("Timer done"), {}, {}, 0), 0, QStringLiteral("Timer done"),
         Typo::Style::time},
        {"one action long tag",
         bannerAlert(QStringLiteral("Focus over"), QStringLiteral("Take a break"),
                     QStringLiteral("25 minutes"), 1),
         1, QStringLiteral("Focus over. Take a break. 25 minutes"), Typo::Style::dataLarge},
        {"mail logo", logo, 0, QStringLiteral("New mail. From Ada: the plan"), Typo::Style::time},
        {"agent input", agent, 2, QStringLiteral("Claude needs you. Allow Bash?. needs input"),
         Typo::Style::dataLarge},
        {"claude code missing", claude, 0, missing.title + QStringLiteral(". ") + missing.detail, Typo::Style::time},
    };
    // A tag that fitted itself to a width made of its own width once looped,
    // and the logo and agent glyphs were first drawn at size 0 (QFont warned).
    WarningLog warnings;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row posts its alert and refreshes, so the model presents it before the banner is
        // built.
        model->alerts().post(row.alert);
        model->refresh();
        ASSERT_EQ(model->presentation(), Presentation::alert(row.alert.id));

        QuickView view(*kit.services, QStringLiteral("import Quelby.PanelParts\nAlertBanner {}"),
                       withModel());
        ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
        view.settle(1000);
        // The banner is 408 wide. Its height is whatever the model's layout gives the alert
        // presentation.
        EXPECT_EQ(view.root()->width(), 408);
        EXPECT_EQ(view.root()->height(), model->layout(model->presentation()).height);
        EXPECT_EQ(prop(view.root(), "spoken").toString(), row.spoken);

        QQuickItem* text = view.find(QStringLiteral("bannerText"));
        EXPECT_EQ(prop(text, "title").toString(), row.alert.title);
        EXPECT_EQ(prop(text, "matchTag").toString(), QStringLiteral("title"));
        EXPECT_EQ(prop(view.find(QStringLiteral("activityTitle")), "shownText").toString(), row.alert.title);
        EXPECT_EQ(view.find(QStringLiteral("activitySecondLine"))->isVisible(),
                  !row.alert.subtitle.isEmpty());
        // The text block starts at y = 33, one point below the 32-point notch row.
        EXPECT_EQ(text->mapToItem(view.root(), QPointF()).y(), 33) << "one point under the notch row";

        QQuickItem* tag = view.find(QStringLiteral("bannerTag"));
        EXPECT_EQ(tag->isVisible(), !row.alert.tag.isEmpty());
        EXPECT_EQ(prop(tag, "font").value<QFont>().pointSizeF(), Typo::font(row.tagStyle).pointSizeF());
        EXPECT_EQ(prop(tag, "color").value<QColor>(), row.alert.tint);

        QQuickItem* lead = view.find(QStringLiteral("bannerLead"));
        // The lead glyph box is 36 points wide, inset 16 from the left edge.
        EXPECT_EQ(lead->width(), 36);
        EXPECT_EQ(lead->mapToItem(view.root(), QPointF()).x(), 16);

        QQuickItem* buttons = view.find(QStringLiteral("bannerButtons"));
        EXPECT_EQ(buttons->isVisible(), row.buttons > 0);
        QQuickItem* first = view.find(QStringLiteral("bannerAction0"));
        QQuickItem* second = view.find(QStringLiteral("bannerAction1"));
        EXPECT_EQ(first->isVisible(), row.buttons >= 1);
        EXPECT_EQ(second->isVisible(), row.buttons >= 2);
        if (row.buttons == 2) {
            // Two buttons of 184 points with the second at x = 192 leave an 8-point gap: 184 + 8 +
            // 184 = 376, the 408-point banner minus 16 on each side.
            EXPECT_EQ(first->width(), 184);
            EXPECT_EQ(second->x(), 192);
            EXPECT_EQ(
                prop(first->findChild<QQuickItem*>(QStringLiteral("capsuleFill")), "color").value<QColor>(),
                row.alert.tint)
                << "the first button is tinted";
            EXPECT_EQ(prop(second->findChild<QQuickItem*>(QStringLiteral("capsuleFill")), "color")
                          .value<QColor>()
                          .rgba(),
                      Palette::fill2().rgba())
                << "the second is plain";
            EXPECT_EQ(prop(second, "foreground").value<QColor>(), Palette::label());
        } else if (row.buttons == 1) {
            // A lone 132-point button sits at the end of the 376-point row, at x = 376 - 132 =
            // 244.
            EXPECT_EQ(first->width(), 132) << "a lone button at the trailing edge";
            EXPECT_EQ(first->x(), 376 - 132);
        }
        if (row.buttons > 0) {
            // The button row's bottom edge is 12 points above the banner's bottom.
            EXPECT_EQ(buttons->mapToItem(view.root(), QPointF(0, buttons->height())).y(),
                      view.root()->height() - 12);
            EXPECT_EQ(prop(first->findChild<QQuickItem*>(QStringLiteral("capsuleTitle")), "text").toString(),
                      QStringLiteral("Action 1"));
        }
        view.save(QStringLiteral("banner-") + fileName(row.name));
        // Dismissing the alert lets the next row's alert become the presentation.
        model->alerts().dismiss(row.alert.id);
    }
    // Warnings from all rows are gathered in one log, which must end empty.
    EXPECT_EQ(WarningLog::lines().join(QLatin1Char('\n')).toStdString(), "")
        << "the banners draw without a warning";
}

TEST_F(PanelPartsViews, AlertBannerTapsReachTheModel)
{
    const CorvelAlert alert =
        bannerAlert(QStringLiteral("Standup"), QStringLiteral("Room 4"), QStringLiteral("5m"), 3);
    model->alerts().post(alert);
    model->refresh();
    // The spies exist before any click, so every emission is counted.
    QSignalSpy actions(model.get(), &CorvelModel::alertActionPressed);
    QSignalSpy taps(model.get(), &CorvelModel::alertTapped);

    QuickView view(*kit.services, QStringLiteral("import Quelby.PanelParts\nAlertBanner {}"), withModel());
    ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
    view.settle(500);

    QTest::mouseClick(&view.window(), Qt::LeftButton, {},
                      centreOf(view.find(QStringLiteral("bannerAction1"))));
    ASSERT_EQ(actions.count(), 1);
    EXPECT_EQ(actions.at(0).at(0).value<CorvelAlert>().id, alert.id);
    // The second emitted argument is the action's index: 1 for bannerAction1, then 0 for
    // bannerAction0.
    EXPECT_EQ(actions.at(0).at(1).toInt(), 1);
    EXPECT_EQ(taps.count(), 0) << "a button tap is not a banner tap";

    QTest::mouseClick(&view.window(), Qt::LeftButton, {},
                      centreOf(view.find(QStringLiteral("bannerAction0"))));
    ASSERT_EQ(actions.count(), 2);
    EXPECT_EQ(actions.at(1).at(1).toInt(), 0);

    // (200, 60) lies inside the banner but outside both buttons, so the click counts as a tap on
    // the banner.
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, QPoint(200, 60));
    EXPECT_EQ(taps.count(), 1) << "empty space is tappable";
    EXPECT_EQ(taps.at(0).at(0).value<CorvelAlert>().id, alert.id);
    EXPECT_EQ(actions.count(), 2);

    // The third action is never shown, so it cannot be pressed either.
    auto* parts = view.root()->findChild<AlertBannerModel*>();
    ASSERT_TRUE(parts);
    // The alert has three actions but only two buttons. pressAction(2) emits nothing.
    parts->pressAction(2);
    EXPECT_EQ(actions.count(), 2);

    // Once the model presents something else the banner keeps the alert it shows.
    model->alerts().dismiss(alert.id);
    // After the dismissal the model presents something else. The banner that was already built
    // keeps the title of the alert it shows.
    model->refresh();
    EXPECT_NE(model->presentation(), Presentation::alert(alert.id));
    EXPECT_EQ(prop(view.find(QStringLiteral("bannerText")), "title").toString(), QStringLiteral("Standup"));
}

TEST_F(PanelPartsViews, AlertBannerGlyphs)
{
    // A session "s1" from the codex source that needs input, with a pending alert for it. This
    // lets the agent glyph name that agent in its accessible label.
    corvel::AgentSession codex;
    codex.id = "s1";
    codex.source = "codex";
    codex.status = corvel::AgentStatus::needsInput;
    agents.setSessions({codex});
    AgentAlert pending;
    pending.kind = AgentAlertKind::needsInput;
    pending.sessionID = QStringLiteral("s1");
    agents.setAlert(pending);

    struct Row {
        const char* name;
        AlertGlyph glyph;
        QString child;
        QString label;
    };
    // Each row names the child piece it must produce and, where not empty, that piece's accessible
    // name.
    const Row rows[] = {
        {"symbol", AlertGlyph::symbol(QStringLiteral("bell.fill")), QStringLiteral("pieceSymbol"), QString()},
        {"github logo", AlertGlyph::logo(QStringLiteral("github")), QStringLiteral("pieceLogo"),
         QStringLiteral("Github")},
        {"calendar logo", AlertGlyph::logo(QStringLiteral("googlecalendar")), QStringLiteral("pieceLogo"),
         QStringLiteral("Google Calendar")},
        {"unknown app", AlertGlyph::app(QStringLiteral("org.example.NotInstalled")),
         QStringLiteral("pieceAppIcon"), QString()},
        {"tree", AlertGlyph::tree(99, 99), QStringLiteral("piecePlant"), QStringLiteral("Tree")},
        {"agent", AlertGlyph::agent(false), QStringLiteral("pieceAgentMark"), QStringLiteral("OpenAI Codex")},
        {"withered", AlertGlyph::withered(), QStringLiteral("pieceWithered"),
         QStringLiteral("Withered tree")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CorvelAlert alert = bannerAlert(QStringLiteral("Glyph"), QString::fromLatin1(row.name), {}, 0);
        alert.glyph = row.glyph;
        alert.tint = Palette::yellow();
        model->alerts().post(alert);
        model->refresh();
        QuickView view(*kit.services, QStringLiteral("import Quelby.PanelParts\nAlertBanner {}"),
                       withModel());
        ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
        view.settle(400);
        QQuickItem* child = view.find(row.child);
        ASSERT_TRUE(child);
        if (!row.label.isEmpty()) {
            EXPECT_EQ(
                QQmlProperty::read(child, QStringLiteral("Accessible.name"), qmlContext(child)).toString(),
                row.label);
        }
        // Whatever its own size, the glyph sits centred in the 36-point lead box.
        QQuickItem* lead = view.find(QStringLiteral("bannerLead"));
        // The lead box is 36 points square, so a centred glyph of any size has its centre at (18,
        // 18).
        const QPointF centre = child->mapToItem(lead, QPointF(child->width() / 2, child->height() / 2));
        EXPECT_NEAR(centre.x(), 18, 0.5);
        EXPECT_NEAR(centre.y(), 18, 0.5);
        view.save(QStringLiteral("banner-glyph-") + fileName(row.name));
        model->alerts().dismiss(alert.id);
    }

    CorvelAlert github = bannerAlert(QStringLiteral("PR merged"), {}, {}, 0);
    github.glyph = AlertGlyph::logo(QStringLiteral("github"));
    model->alerts().post(github);
    model->refresh();
    QuickView view(*kit.services, QStringLiteral("import Quelby.PanelParts\nAlertBanner {}"), withModel());
    QQuickItem* logo = view.find(QStringLiteral("logoGlyph"));
    ASSERT_TRUE(logo);
    EXPECT_TRUE(logo->isVisible());
    // This logo key is drawn as a template tinted with the label colour. The two other logo
    // children stay hidden.
    EXPECT_EQ(prop(logo, "key"), QVariant(QStringLiteral("github")));
    EXPECT_EQ(prop(logo, "tint").value<QColor>(), Palette::label()) << "github is drawn as a white template";
    EXPECT_FALSE(view.find(QStringLiteral("logoImage"))->isVisible());
    EXPECT_FALSE(view.find(QStringLiteral("logoTemplate"))->isVisible());
    // prop on an item the banner lacks also yields an invalid QVariant, so this holds when no
    // agent mark is present.
    EXPECT_EQ(prop(view.find(QStringLiteral("pieceAgentMark")), "status"), QVariant());
}

TEST_F(PanelPartsViews, ShortNotchFitsTheGlyphsInsideTheBody)
{
    // The usual desktop has no notch: a 24-point virtual one. Regression: the
    // closed panel's agent mark (30 points with its ring) and the banner's
    // glyphs stuck out of the 24-point body and were cut.
    model->setGeometry(NotchGeometry{false, QSizeF(190, 24), 756, 982});
    agents.loadSingleDemo(QStringLiteral("claude"));
    show(CompactActivity::agent());
    // The glyph's box must lie between y = 1 and y = 23 of the 24-point body, give or take 0.01.
    const auto inside = [](const QQuickItem* item, const QQuickItem* root) {
        const QRectF box = item->mapRectToItem(root, QRectF(0, 0, item->width(), item->height()));
        return box.top() >= 0.99 - 0.01 && box.bottom() <= 23.01;
    };
    {
        QuickView view(*kit.services, QStringLiteral("import Quelby.PanelParts\nCompactContent {}"),
                       withModel());
        ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
        view.settle(200);
        QQuickItem* mark = view.find(QStringLiteral("pieceAgentMark"));
        ASSERT_TRUE(mark);
        EXPECT_TRUE(inside(mark, view.root())) << "the mark is fitted to 22 points";
        const QRectF box = mark->mapRectToItem(view.root(), QRectF(0, 0, mark->width(), mark->height()));
        // The mark is fitted to 22 points.
        EXPECT_NEAR(box.height(), 22, 0.01);
        // The agents' own mark: the session's agent inside its status ring.
        EXPECT_EQ(mark->property("kind").toInt(), int(corvel::AgentKind::claude));
        ASSERT_TRUE(view.find(QStringLiteral("markSpin")));
        // The spinning ring around it is 22 + 6 = 28 points before the fitting scales it down.
        EXPECT_NEAR(view.find(QStringLiteral("markSpin"))->width(), 28, 1e-9)
            << "22 + 6 points before fitting";
        view.save(QStringLiteral("compact-short-notch-agent"));
    }
    for (const AlertGlyph& glyph :
         {AlertGlyph::agent(false), AlertGlyph::app(QStringLiteral("org.example.App")),
          AlertGlyph::symbol(QStringLiteral("bell.fill"))}) {
        CorvelAlert alert =
            bannerAlert(QStringLiteral("Short notch"), QStringLiteral("The glyph fits the row."), {}, 0);
        alert.glyph = glyph;
        model->alerts().post(alert);
        model->refresh();
        QuickView view(*kit.services, QStringLiteral("import Quelby.PanelParts\nAlertBanner {}"),
                       withModel());
        ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
        view.settle(400);
        QQuickItem* piece = view.find(QStringLiteral("bannerGlyph"));
        ASSERT_TRUE(piece);
        const QRectF box = piece->mapRectToItem(view.root(), QRectF(0, 0, piece->width(), piece->height()));
        // The index of the glyph variant's alternative labels the failure and names the saved
        // file.
        EXPECT_GE(box.top(), 1 - 0.01) << glyph.value.index();
        EXPECT_LE(box.bottom(), 23 + 0.01) << glyph.value.index();
        view.save(QStringLiteral("banner-short-notch-%1").arg(glyph.value.index()));
        model->alerts().dismiss(alert.id);
    }
}

TEST_F(PanelPartsViews, RegionsRevealOnceAndButtonRowLaysOut)
{
    QuickView view(*kit.services,
                   QStringLiteral("import Quelby.PanelParts\n"
                                  "ActivityRegions { metrics.notch: Qt.size(200, 32); height: 160;"
                                  " leading: Rectangle { objectName: \"lead\"; width: 20; height: 20 }"
                                  " center: Rectangle { objectName: \"centre\"; width: 50; height: 40 }"
                                  " footer: CorvelButtonRow { objectName: \"row\"; width: 376;"
                                  "   CorvelCapsule { objectName: \"only\"; title: \"Go\" } } }"));
    ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
    // As with the palette, a 200-point notch gives a 408-point width.
    EXPECT_EQ(view.root()->width(), 408);
    QQuickItem* centre = view.find(QStringLiteral("centreRegion"));
    // The centre region starts partly transparent and reaches full opacity and scale only after
    // its reveal animation.
    EXPECT_LT(centre->opacity(), 1) << "hidden until its reveal";
    view.settle(900);
    EXPECT_EQ(centre->opacity(), 1);
    EXPECT_EQ(centre->scale(), 1);
    EXPECT_EQ(view.find(QStringLiteral("leadingRegion"))->height(), 32);
    // The 20-point lead is centred in the 32-point row: (32 - 20) / 2 = 6.
    EXPECT_EQ(view.find(QStringLiteral("lead"))->mapToItem(view.root(), QPointF()).y(), 6)
        << "centred in the row";
    EXPECT_EQ(centre->y(), 33);
    QQuickItem* only = view.find(QStringLiteral("only"));
    // The single capsule is 132 points wide at the row's trailing end: 376 - 132 = 244.
    EXPECT_EQ(only->width(), 132);
    EXPECT_EQ(only->x(), 244);
    // The footer sits 12 points above the bottom of the 160-point view with 30 points of height,
    // at y = 118.
    EXPECT_EQ(view.find(QStringLiteral("bottomRegion"))->y(), 160 - 12 - 30);

    view.root()->setProperty("centered", true);
    // Centred, the 40-point centre region sits midway between the notch row's bottom (32) and the
    // footer's top (118): 32 + (118 - 32 - 40) / 2 = 55.
    EXPECT_EQ(centre->y(), 32 + (118 - 32 - 40) / 2.0);
    EXPECT_EQ(centre->opacity(), 1) << "a region reveals once";
    view.save(QStringLiteral("activity-regions"));
}

TEST_F(PanelPartsViews, SwapTextCrossFades)
{
    QuickView view(
        *kit.services,
        QStringLiteral(
            "import Quelby.PanelParts\nActivityText { width: 200; title: \"One\"; dot: Colors.green }"));
    ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
    // With only a dot and no subtitle, the second line still shows.
    EXPECT_TRUE(view.find(QStringLiteral("activitySecondLine"))->isVisible())
        << "the dot alone keeps the line";
    EXPECT_TRUE(view.find(QStringLiteral("activityDot"))->isVisible());
    QQuickItem* leaving = view.find(QStringLiteral("swapLeaving"));
    view.root()->setProperty("title", QStringLiteral("One"));
    // Setting the same title starts no cross-fade, so the leaving copy stays invisible.
    EXPECT_EQ(leaving->opacity(), 0) << "the same string changes nothing";
    view.root()->setProperty("title", QStringLiteral("Two"));
    // A new title goes into the shown text at once, while the leaving copy holds "One" and fades
    // out.
    EXPECT_EQ(prop(leaving, "text").toString(), QStringLiteral("One"));
    EXPECT_GT(leaving->opacity(), 0) << "the old string fades out";
    EXPECT_EQ(prop(view.find(QStringLiteral("activityTitle")), "shownText").toString(),
              QStringLiteral("Two"));
    view.settle(900);
    EXPECT_EQ(leaving->opacity(), 0);

    // With neither a dot nor a subtitle, the second line hides.
    view.root()->setProperty("dot", QVariant());
    EXPECT_FALSE(view.find(QStringLiteral("activitySecondLine"))->isVisible());
}

} // namespace
