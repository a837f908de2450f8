// The mascot drawn: the face from chosen poses, checked pixel by pixel at
// the places the face's parts are drawn, and the view offscreen (its art,
// its frame clock, taps and accessibility). CORVEL_RENDER_DIR=<folder>
// writes PNGs of the views.
#include "QuickRender.h"

#include "Platform/AccessibilitySettings.h"
#include "UI/Kit/KitServices.h"
#include "UI/Kit/Mascot/MascotArt.h"
#include "UI/Kit/Mascot/MascotCanvas.h"
#include "UI/Kit/Mascot/MascotFace.h"

#include <QCursor>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

// Readable failures: QString values print as their text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using corvel::test::QuickView;
using Pose = MascotRig::Pose;

// The face of `pose` on a transparent canvas, `scale` pixels per art unit.
QImage face(const Pose& pose, double scale = 2)
{
    // The canvas is 728 x 784 art units times `scale`, so the default 2 gives 1456 x 1568 pixels;
    // the transparent fill lets alpha checks see only what the face itself paints.
    QImage image(int(728 * scale), int(784 * scale), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    MascotFace::draw(painter, pose, scale);
    return image;
}

// Maps an art point to a pixel by multiplying by `scale` and truncating, so it must be given the
// same scale the image was drawn at: (279.6, 383.7) at 2 reads pixel (559, 767).
QColor at(const QImage& image, double x, double y, double scale = 2)
{
    return image.pixelColor(int(x * scale), int(y * scale));
}

// Scans the art rectangle pixel by pixel and stops at the first fairly opaque pixel that is high
// in red and blue but below 170 in green; an empty rectangle yields false.
bool pinkIn(const QImage& image, QRectF artRect, double scale = 2)
{
    for (int y = int(artRect.top() * scale); y < int(artRect.bottom() * scale); ++y)
        for (int x = int(artRect.left() * scale); x < int(artRect.right() * scale); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 40 && c.red() > 150 && c.green() < 170 && c.blue() > 100)
                return true;
        }
    return false;
}

// A point of the left eye's iris clear of the happy arch, and the top of the arch.
constexpr double irisX = 279.6;
// Both points share x 279.6: the iris sample sits 20 units below y 363.7 and the arch sample 8
// units above it.
constexpr double irisY = 363.7 + 20;
constexpr double archX = 279.6;
constexpr double archY = 363.7 - 8;

// Where the left ear's tip (art point 70, 150) falls in a 100-point mascot
// centred in a 120-point view: the figure is 100 x 728 / 784 wide.
const QPoint earTip(int(60 - 100 * 728 / 784.0 / 2 + 70 * 100 / 784.0), int(10 + 150 * 100 / 784.0));

TEST(MascotFace, OpenEyesCrossFadeIntoHappyArches)
{
    Pose open;
    const QImage plain = face(open);
    // A default pose shows the open eye, fully opaque at the iris sample.
    EXPECT_EQ(at(plain, irisX, irisY).alpha(), 255);
    // The main highlight.
    EXPECT_EQ(at(plain, 279.6 + 7.96, 363.7 - 9.07), QColor(Qt::white));

    Pose happy;
    happy.happy = 1;
    const QImage arcs = face(happy);
    EXPECT_EQ(at(arcs, irisX, irisY).alpha(), 0) << "no open eye at all";
    const QColor arch = at(arcs, archX, archY);
    EXPECT_GT(arch.alpha(), 200);
    EXPECT_LT(arch.red(), 40) << "the arch is ink";

    // Half-way both are drawn at half opacity: the iris alone, and the arch over the eye.
    Pose half;
    half.happy = 0.5;
    const QImage both = face(half);
    // At happy 0.5 the iris is drawn at half opacity alone: 255 x 0.5 is about 128.
    EXPECT_NEAR(at(both, irisX, irisY).alpha(), 128, 6);
    // Two half-opaque layers stack to 1 - (1 - 0.5)(1 - 0.5) = 0.75 coverage, so about 191 of 255.
    EXPECT_NEAR(at(both, archX, archY).alpha(), 255 * (1 - 0.5 * 0.5), 8);
    Pose none;
    EXPECT_EQ(at(plain, archX, archY).red(), at(face(none), archX, archY).red());
}

TEST(MascotFace, BlinkSquashesTheEyesButNeverToNothing)
{
    // Counts rows in pixel column 559 that are dark and more than half opaque, only between pixel
    // rows 600 and 780 (art rows 300 to 390), so other parts of the face do not add to the eye's
    // height.
    const auto eyeRows = [](const QImage& image) {
        int rows = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(int(279.6 * 2), y);
            if (c.alpha() > 128 && c.red() < 60 && y > 300 * 2 && y < 390 * 2)
                ++rows;
        }
        return rows;
    };
    Pose open;
    Pose blink;
    blink.lid = 0.08;
    Pose shut;
    shut.lid = 0;
    const int full = eyeRows(face(open));
    const int deepest = eyeRows(face(blink));
    // Open, the eye is 50.4 art units tall, which is about 101 rows at 2 pixels per unit; at lid
    // 0.08 that shrinks to about 8 rows.
    EXPECT_NEAR(full, 2 * 50.4, 4);
    EXPECT_NEAR(deepest, 2 * 50.4 * 0.08, 3);
    EXPECT_GE(eyeRows(face(shut)), 1) << "the scale stops at 0.03";
}

TEST(MascotFace, TongueOnlyWithAnOpenMouth)
{
    // The mouth area in art units; no pink pixel may appear in it while the mouth is closed.
    const QRectF mouth(330, 385, 80, 50);
    Pose closed;
    EXPECT_FALSE(pinkIn(face(closed), mouth));
    Pose ajar;
    ajar.open = 0.3;
    EXPECT_TRUE(pinkIn(face(ajar), mouth));
    // From 0.4545 open the tongue is fully opaque.
    Pose wide;
    wide.open = 0.46;
    // Drawn at 4 pixels per unit for finer sampling: column 1478, rows 1600 to 1680 cover art rows
    // 400 to 420.
    const QImage image = face(wide, 4);
    int opaque = 0;
    for (int y = 400 * 4; y < 420 * 4; ++y) {
        const QColor c = image.pixelColor(int(369.7 * 4), y);
        // Only fully opaque tongue-coloured pixels count, so a partly faded tongue would not pass.
        if (c.red() > 240 && c.green() > 130 && c.green() < 155 && c.alpha() == 255)
            ++opaque;
    }
    EXPECT_GT(opaque, 0);
}

TEST(MascotFace, DotsSparklesAndBlush)
{
    Pose plain;
    const QImage none = face(plain);
    // With no dots, sparkle or blush, the middle dot, large sparkle and left cheek points are all
    // transparent.
    EXPECT_EQ(at(none, 585, 62).alpha(), 0);
    EXPECT_EQ(at(none, 640, 150).alpha(), 0);
    EXPECT_EQ(at(none, 241.5 - 30, 400.4).alpha(), 0);

    Pose lively;
    // Only the middle dot is lit, so the point of another dot must stay empty.
    lively.dots = {0, 1, 0};
    lively.spark = 1;
    lively.blush = 1;
    const QImage image = face(lively);
    EXPECT_EQ(at(image, 585, 62), QColor(185, 240, 79)) << "the middle dot in lime";
    EXPECT_EQ(at(image, 548, 96).alpha(), 0) << "a dot at 0 is left out";
    EXPECT_EQ(at(image, 640, 150), QColor(255, 181, 71)) << "the large sparkle";
    EXPECT_GT(at(image, 241.5 - 30, 400.4).alpha(), 20) << "the cheeks blush";
}

TEST(MascotArt, BuiltInLayersAndMissingOnes)
{
    for (const char* name : {"base", "earL", "earR", "pemble"}) {
        SCOPED_TRACE(name);
        // Each built-in layer is rendered at exactly the requested size.
        const QImage layer = MascotArt::layer(MascotArt::builtIn, QString::fromLatin1(name), QSize(91, 98));
        ASSERT_FALSE(layer.isNull());
        EXPECT_EQ(layer.size(), QSize(91, 98));
    }
    // An unknown folder and an empty size each give a null image rather than a drawing.
    EXPECT_TRUE(
        MascotArt::layer(QStringLiteral("/nonexistent"), QStringLiteral("base"), QSize(10, 10)).isNull());
    EXPECT_TRUE(MascotArt::layer(MascotArt::builtIn, QStringLiteral("base"), QSize()).isNull());
}

TEST(MascotArt, AMarginIsATransparentBorderAroundTheSameDrawing)
{
    // The canvas turns the layers without antialiasing their edges; the
    // border keeps the body's feet, which reach the canvas's edge, smooth.
    for (const char* name : {"base", "earL", "earR", "pemble"}) {
        SCOPED_TRACE(name);
        const QImage plain = MascotArt::layer(MascotArt::builtIn, QString::fromLatin1(name), QSize(46, 50))
                                 .convertToFormat(QImage::Format_ARGB32);
        // A margin of 1 adds one pixel on every side: 46 x 50 becomes 48 x 52.
        const QImage framed =
            MascotArt::layer(MascotArt::builtIn, QString::fromLatin1(name), QSize(46, 50), 1)
                .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(framed.size(), QSize(48, 52));
        int border = 0, differ = 0;
        for (int y = 0; y < framed.height(); ++y)
            for (int x = 0; x < framed.width(); ++x) {
                // Edge pixels must be fully transparent; every inner pixel (x, y) must equal the
                // unmargined pixel (x - 1, y - 1), proving the drawing itself is unchanged.
                const bool edge = x == 0 || y == 0 || x == framed.width() - 1 || y == framed.height() - 1;
                if (edge)
                    border += qAlpha(framed.pixel(x, y)) != 0;
                else
                    differ += framed.pixel(x, y) != plain.pixel(x - 1, y - 1);
            }
        EXPECT_EQ(border, 0);
        EXPECT_EQ(differ, 0);
    }
}

// Each test gets its own TestKit, and `cues` collects every cue the views play.
class MascotViews : public ::testing::Test {
protected:
    corvel::test::TestKit kit;
    QStringList cues;
    void SetUp() override
    {
        // Recording instead of playing lets the tap test check exactly which cues were played and
        // in what order.
        kit.services->setCuePlayer([this](const QString& cue) { cues << cue; });
    }
    std::unique_ptr<QuickView> mascot(const QString& extra = {})
    {
        // The view is 120 points square with a 100-point mascot and a 60 fps clock; `extra` is
        // spliced into the QML object as further properties.
        auto view = std::make_unique<QuickView>(
            *kit.services,
            QStringLiteral("MascotView { width: 120; height: 120; size: 100; fps: 60; %1 }").arg(extra),
            QVariantMap{}, QSize(120, 120));
        // An empty error string means the QML loaded; the view is then run 100 ms so the first
        // frames are drawn.
        EXPECT_EQ(view->error(), QStringLiteral(""));
        view->settle(100);
        return view;
    }
    // Yields null when the root is not a MascotCanvas, so callers assert on it before use.
    static MascotCanvas* canvas(const QuickView& view) { return qobject_cast<MascotCanvas*>(view.root()); }
};

TEST_F(MascotViews, DrawsItsLayersAndRunsWhileSeen)
{
    auto view = mascot();
    MascotCanvas* m = canvas(*view);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->running());
    const long before = m->steps();
    view->settle(200);
    EXPECT_GT(m->steps(), before) << "the frame clock steps the rig";
    const QImage image = view->grab();
    // The body's green low in the middle of the figure, and the left ear.
    const QColor body = image.pixelColor(60, 95);
    EXPECT_GT(body.green(), 150);
    EXPECT_LT(body.red(), 120);
    EXPECT_GT(image.pixelColor(earTip).green(), 150);
    view->save(QStringLiteral("mascot-idle"));

    // Hidden, it costs nothing.
    view->root()->setVisible(false);
    // Hiding the item stops the frame clock at once, and the step count then stays put while time
    // passes.
    EXPECT_FALSE(m->running());
    const long hidden = m->steps();
    view->settle(150);
    EXPECT_EQ(m->steps(), hidden);
    view->root()->setVisible(true);
    EXPECT_TRUE(m->running());
}

TEST_F(MascotViews, FollowsThePanelsTrackingThenTheInputLayerThenTheServer)
{
    auto view = mascot();
    MascotCanvas* m = canvas(*view);
    PointerTracker tracker;
    m->setTracker(&tracker);
    // The panel's tracking gives a point inside the window, so its expected screen point is offset
    // by the window's position.
    const QPointF window = view->window().position();
    QCursor::setPos(QPoint(3, 4));
    // The expected server position is read back from QCursor::pos rather than assumed to be (3,
    // 4).
    const QPointF server = QCursor::pos();
    struct Row {
        std::optional<QPointF> location, desktop;
        QPointF expected;
        const char* why;
    };
    // Rows go down the order of preference: each one withholds the sources above it, so the next
    // one is used.
    const Row rows[] = {
        {QPointF(10, 20), QPointF(500, 600), window + QPointF(10, 20), "the panel's tracking knows the place"},
        {std::nullopt, QPointF(500, 600), QPointF(500, 600), "where the input layer last saw it"},
        {std::nullopt, std::nullopt, server, "only then the server"},
    };
    for (const Row& row : rows) {
        tracker.setLocation(row.location);
        tracker.setDesktop(row.desktop);
        // One step at wall-clock time makes the rig read the pointer through the canvas's source.
        m->stepTo(MascotCanvas::wallSeconds());
        const MascotRig::Point at = m->rig().lastPointer().at;
        EXPECT_EQ(QPointF(at.x, at.y), row.expected) << row.why;
    }
}

TEST_F(MascotViews, WithoutArtAGreenEllipseWithAFaceThatStillMoves)
{
    auto view = mascot(QStringLiteral("artFolder: \"/nonexistent\""));
    MascotCanvas* m = canvas(*view);
    const QImage image = view->grab();
    // Without art the body is a flat ellipse of exactly this colour, and the face still steps over
    // it.
    EXPECT_EQ(image.pixelColor(60, 95), QColor(46, 194, 126)) << "the fallback body";
    // No ears: where the left ear's tip would be is background.
    EXPECT_EQ(image.pixelColor(earTip), QColor(Qt::black));
    const long before = m->steps();
    view->settle(150);
    EXPECT_GT(m->steps(), before);
    view->save(QStringLiteral("mascot-no-art"));
}

TEST_F(MascotViews, TapsPokeOnlyWhenTappable)
{
    auto plain = mascot();
    QTest::mouseClick(&plain->window(), Qt::LeftButton, {}, QPoint(60, 60));
    plain->settle(30);
    // A plain view ignores the click: no sparkle and no cue.
    EXPECT_LT(canvas(*plain)->rig().pose().spark, 0.5);
    EXPECT_TRUE(cues.isEmpty());

    auto tappable = mascot(QStringLiteral("tappable: true"));
    QTest::mouseClick(&tappable->window(), Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(cues, QStringList{QStringLiteral("tap")});
    // Stepping 0.01 s past the click applies the poke, leaving spark near 1 - 1.1 x 0.01.
    canvas(*tappable)->stepTo(MascotCanvas::wallSeconds() + 0.01);
    EXPECT_GT(canvas(*tappable)->rig().pose().spark, 0.9);
    tappable->settle(150);
    tappable->save(QStringLiteral("mascot-poked"));
}

TEST_F(MascotViews, StillButDrawnUnderReducedMotion)
{
    // The first flag turns reduced motion on; the clock must not run, yet the body is still drawn.
    kit.settings->set(true, false, false);
    auto view = mascot();
    MascotCanvas* m = canvas(*view);
    EXPECT_FALSE(m->running());
    const long steps = m->steps();
    view->settle(150);
    EXPECT_EQ(m->steps(), steps);
    EXPECT_GT(view->grab().pixelColor(60, 95).green(), 150) << "drawn all the same";
    kit.settings->set(false, false, false);
    // Clearing the flag restarts the clock without a further settle.
    EXPECT_TRUE(m->running());
}

TEST_F(MascotViews, SpokenNameFollowsTheMode)
{
    auto view = mascot(QStringLiteral("assistantName: \"Pemble\""));
    MascotCanvas* m = canvas(*view);
    EXPECT_EQ(m->spoken(), QStringLiteral("Pemble"));
    // Each mode appends its own phrase to the name; idle gives the bare name.
    const std::pair<int, const char*> rows[] = {{QmlMascotMode::Listening, "Pemble is listening"},
                                                {QmlMascotMode::Thinking, "Pemble is thinking"},
                                                {QmlMascotMode::Speaking, "Pemble is speaking"},
                                                {QmlMascotMode::Idle, "Pemble"}};
    for (const auto& [mode, spoken] : rows) {
        m->setMode(mode);
        EXPECT_EQ(m->spoken(), QString::fromUtf8(spoken));
    }
    // Settling 400 ms in thinking gives the dots time to pulse before the image is saved.
    m->setMode(QmlMascotMode::Thinking);
    view->settle(400);
    view->save(QStringLiteral("mascot-thinking"));
}

} // namespace
