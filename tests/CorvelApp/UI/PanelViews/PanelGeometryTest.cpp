/*
 * Checks the panel's geometry and rule helpers without a window: how CorvelShape fits and outlines
 * the body, the sizes, texts, page mapping and motion choices PanelRules gives, the SplitBox
 * generation counter and bubble travel, the Metaball renderer, and how PixelCover turns paths and
 * pictures into pixel regions. Most tests are tables of rows whose expected numbers are traced by
 * hand from the inputs, so a changed constant fails the row that carries its name. The PixelCover
 * tests paint each path with QPainter and compare pixel by pixel, which ties the region to what
 * antialiased painting really covers.
 */
#include "Panel/CompactActivity.h"
#include "Platform/AccessibilitySettings.h"
#include "UI/Kit/KitServices.h"
#include "UI/PanelViews/CorvelShape.h"
#include "UI/PanelViews/Metaball.h"
#include "UI/PanelViews/PanelRules.h"
#include "UI/PanelViews/PixelCover.h"
#include "UI/PanelViews/SplitBox.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace {

// The fit table writes limited radii as a length divided by this, so that r · k0 equals the room
// the corner must fit in.
constexpr double k0 = CorvelShape::k[0];

// elementAt also returns the control points of curves as separate elements, so indices count every
// control point.
QPointF point(const QPainterPath& path, int i)
{
    const QPainterPath::Element e = path.elementAt(i);
    return QPointF(e.x, e.y);
}

} // namespace

TEST(CorvelShapeTest, FitShrinksShoulderAndCornerToTheBody)
{
    // Each row gives the shape's inputs in the order width, height, radius, shoulder, then the
    // expected fitted height, shoulder, half width and radius.
    struct Row {
        const char* name;
        CorvelShape shape;
        double h, s, hw, r;
    };
    // Traced: {200, 40, 40, 10} keeps h 40 and s 10, hw is 200 / 2 = 100, and radius 40 cannot fit
    // the 40 − 10 = 30 below the shoulders, so r = 30 / k0; {300, 60, 10, 30} caps the shoulder at
    // 60 / 3 = 20; {40, 200, 60, 0} has hw 20, which limits r to 20 / k0; {1, 0.5, 10, 10} is
    // raised to 2 by 2, giving hw 1, s 2 / 3 and r 1 / k0.
    const Row rows[] = {
        {"corner limited by the height below the shoulders", {200, 40, 40, 10}, 40, 10, 100, 30 / k0},
        {"shoulder capped to a third of the height", {300, 60, 10, 30}, 60, 20, 150, 10},
        {"corner limited by the half width", {40, 200, 60, 0}, 200, 0, 20, 20 / k0},
        {"tiny body drawn 2 tall and 2 wide", {1, 0.5, 10, 10}, 2, 2.0 / 3, 1, 1 / k0},
        {"negative shoulder and radius give 0", {100, 30, -5, -3}, 30, 0, 50, 0},
        {"the requested radius when it fits", {408, 290, 40, 10}, 290, 10, 204, 40},
    };
    for (const Row& row : rows) {
        const CorvelShape::Fit f = row.shape.fit();
        EXPECT_DOUBLE_EQ(f.h, row.h) << row.name;
        EXPECT_DOUBLE_EQ(f.s, row.s) << row.name;
        EXPECT_DOUBLE_EQ(f.hw, row.hw) << row.name;
        EXPECT_NEAR(f.r, row.r, 1e-12) << row.name;
    }
    // An absolute value for the first row's 30 / k0, so a change to k[0] itself fails here and not
    // only a change to the formula.
    const CorvelShape example{200, 40, 40, 10};
    EXPECT_NEAR(example.fit().r, 19.625, 0.001);
}

TEST(CorvelShapeTest, ClosedOutlineFollowsTheShouldersSidesAndContinuousCorners)
{
    // The body is centred on the rect's centre x 300, so its sides sit at L = 200 and R = 400 and
    // its bottom at B = 5 + 80 = 85; r = 40 means the requested radius is kept.
    const CorvelShape shape{200, 80, 40, 10};
    const QRectF rect(0, 5, 600, 520);
    // u is how far the shoulder curve's control points sit from its ends, which run from (R + s,
    // top) to (R, top + s).
    const double cx = 300, top = 5, L = 200, R = 400, B = 85, s = 10, u = 0.4477 * 10, r = 40;
    using K = std::array<double, 7>;
    const K& k = CorvelShape::k;
    const QPainterPath path = shape.path(rect);

    // Start and top edge, right shoulder, right side, three corner curves,
    // bottom edge, three corner curves, left side, left shoulder; it ends
    // where it began, so closing adds nothing.
    const QPointF expected[] = {
        {cx - 110, top},
        {cx + 110, top},
        {R + u, top},
        {R, top + u},
        {R, top + s},
        {R, B - k[0] * r},
        {R, B - k[1] * r},
        {R, B - k[2] * r},
        {R - k[4] * r, B - k[3] * r},
        {R - k[6] * r, B - k[5] * r},
        {R - k[5] * r, B - k[6] * r},
        {R - k[3] * r, B - k[4] * r},
        {R - k[2] * r, B},
        {R - k[1] * r, B},
        {R - k[0] * r, B},
        {L + k[0] * r, B},
        {L + k[1] * r, B},
        {L + k[2] * r, B},
        {L + k[3] * r, B - k[4] * r},
        {L + k[5] * r, B - k[6] * r},
        {L + k[6] * r, B - k[5] * r},
        {L + k[4] * r, B - k[3] * r},
        {L, B - k[2] * r},
        {L, B - k[1] * r},
        {L, B - k[0] * r},
        {L, top + s},
        {L, top + u},
        {L - u, top},
        {L - s, top},
    };
    // Each cubic takes three elements, two control points and its end, so a moveTo, four straight
    // edges and eight cubics (two shoulders, six corner curves) make 1 + 4 + 24 = 29.
    ASSERT_EQ(path.elementCount(), int(std::size(expected)));
    for (int i = 0; i < path.elementCount(); ++i) {
        EXPECT_NEAR(point(path, i).x(), expected[i].x(), 1e-9) << "element " << i;
        EXPECT_NEAR(point(path, i).y(), expected[i].y(), 1e-9) << "element " << i;
    }

    // Probes of the fill: the centre 40 down is inside; 1 in from the bottom right corner falls in
    // the rounding; 1 past the right side and 9 down lies in the shoulder's hollow, while only 0.5
    // down it is still under the curve.
    EXPECT_TRUE(path.contains(QPointF(cx, top + 40)));
    EXPECT_FALSE(path.contains(QPointF(R - 1, B - 1))) << "the corner is rounded off";
    EXPECT_FALSE(path.contains(QPointF(R + 1, top + 9))) << "the shoulder is concave";
    EXPECT_TRUE(path.contains(QPointF(R + 1, top + 0.5))) << "but meets the top edge";
}

TEST(CorvelShapeTest, ShortBodySpansItsShouldersAtTheTop)
{
    // The corner fits the 30 points below the shoulders exactly, so the sides
    // shrink to nothing; the outline still spans cx - 110 to cx + 110 at the top.
    const QPainterPath path = CorvelShape{200, 40, 40, 10}.path(QRectF(0, 0, 600, 520));
    // The fitted height stays 40, and the corner takes all 30 below the shoulders, so the right
    // side has no straight part.
    const QRectF bounds = path.boundingRect();
    EXPECT_DOUBLE_EQ(bounds.left(), 190);
    EXPECT_DOUBLE_EQ(bounds.right(), 410);
    EXPECT_DOUBLE_EQ(bounds.top(), 0);
    EXPECT_DOUBLE_EQ(bounds.bottom(), 40);
    EXPECT_EQ(point(path, 0), QPointF(190, 0));
    EXPECT_EQ(point(path, 1), QPointF(410, 0));
}

TEST(CorvelShapeTest, OutlineOnlyLeavesTheTopEdgeOpen)
{
    // The fifth initializer sets outlineOnly; the same shape is drawn both ways so their element
    // counts can be compared.
    CorvelShape shape{200, 80, 40, 10, true};
    const QPainterPath open = shape.path(QRectF(0, 0, 600, 520));
    shape.outlineOnly = false;
    const QPainterPath closed = shape.path(QRectF(0, 0, 600, 520));

    EXPECT_EQ(open.elementCount(), closed.elementCount() - 1) << "no top edge";
    EXPECT_EQ(point(open, 0), QPointF(410, 0)) << "starts at the right shoulder's tip";
    EXPECT_EQ(point(open, open.elementCount() - 1), QPointF(190, 0)) << "ends at the left shoulder's tip";
    // No straight element may run along y = 0, where the closed path's top edge lies; curve
    // elements are passed over, since the shoulder curves end on y = 0.
    for (int i = 1; i < open.elementCount(); ++i) {
        const QPointF a = point(open, i - 1);
        const QPointF b = point(open, i);
        EXPECT_FALSE(open.elementAt(i).isLineTo() && a.y() == 0 && b.y() == 0) << "segment " << i;
    }
}

TEST(PanelRulesTest, HeaderAndSwitcherGeometry)
{
    // The header sides are what the row leaves beside the notch, less 16 on each: (408 − 185) / 2
    // − 16 = 95.5 and (422 − 230) / 2 − 16 = 80.
    EXPECT_DOUBLE_EQ(PanelRules::rowWidth(QSizeF(185, 32)), 408);
    EXPECT_DOUBLE_EQ(PanelRules::headerSideWidth(QSizeF(185, 32)), 95.5);
    EXPECT_DOUBLE_EQ(PanelRules::rowWidth(QSizeF(230, 32)), 422);
    EXPECT_DOUBLE_EQ(PanelRules::headerSideWidth(QSizeF(230, 32)), 80);
    EXPECT_DOUBLE_EQ(PanelRules::pageWidth(QSizeF(180, 32)), 376);
    EXPECT_DOUBLE_EQ(PanelRules::pageWidth(QSizeF(250, 32)), 410);

    // The layout holds the page width, the tab row's width at 32 per tab, the row's left x that
    // centres it in the page, and a last value 28 short of the page width.
    struct Row {
        const char* name;
        double notch;
        int tabs;
        PanelRules::SwitcherLayout layout;
    };
    // Traced: nine tabs give 9 × 32 = 288 and (376 − 288) / 2 = 44; eight give 256 and 60; three
    // on the 250 notch give 96 and (410 − 96) / 2 = 157; none give a zero-wide row at 188, the
    // page's middle.
    const Row rows[] = {
        {"nine tabs leave 44 on each side", 185, 9, {376, 288, 44, 348}},
        {"a removed tab shrinks the row and keeps it centred", 185, 8, {376, 256, 60, 348}},
        {"a wide notch widens the row", 250, 3, {410, 96, 157, 382}},
        {"no tabs", 185, 0, {376, 0, 188, 348}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PanelRules::switcherLayout(QSizeF(row.notch, 32), row.tabs), row.layout) << row.name;
}

TEST(PanelRulesTest, HeaderTexts)
{
    // Only plan and notes have an add help; every other page in allCorvelPages must give nullopt.
    EXPECT_EQ(PanelRules::addHelp(CorvelPage::plan), QStringLiteral("Add a task"));
    EXPECT_EQ(PanelRules::addHelp(CorvelPage::notes), QStringLiteral("New note"));
    for (CorvelPage page : allCorvelPages) {
        if (page != CorvelPage::plan && page != CorvelPage::notes) {
            EXPECT_EQ(PanelRules::addHelp(page), std::nullopt) << corvelPageKey(page);
        }
    }
    EXPECT_EQ(PanelRules::waitingText(12), QStringLiteral("12"));
    EXPECT_EQ(PanelRules::waitingAccessibleName(3), QStringLiteral("3 waiting, show"));
    EXPECT_EQ(PanelRules::talkHelp(QStringLiteral("Pemble")),
              QStringLiteral("Talk to Pemble (Super+Shift+Space, or say \u201CHey Pemble\u201D)"));
    EXPECT_EQ(PanelRules::talkAccessibleName(QStringLiteral("Nova")), QStringLiteral("Talk to Nova"));
    EXPECT_EQ(PanelRules::pageName(CorvelPage::system), QStringLiteral("Controls"));
    EXPECT_EQ(PanelRules::pageSymbol(CorvelPage::agents), QStringLiteral("sparkle"));
    EXPECT_EQ(PanelRules::tabHelp(CorvelPage::shelf), QStringLiteral("Tray: files and clipboard"));

    // A white accent gets alpha 140, while the orange one passes through unchanged.
    EXPECT_EQ(PanelRules::pageIconColor(QColor(255, 255, 255)), QColor(255, 255, 255, 140))
        << "a white accent gives the secondary colour";
    EXPECT_EQ(PanelRules::pageIconColor(QColor(255, 146, 48)), QColor(255, 146, 48));
}

TEST(PanelRulesTest, ActivityPagesAndBubbleFade)
{
    using K = CompactActivityKind;
    // Four kinds share the dashboard and focus shares the timer page with timer.
    const std::pair<K, CorvelPage> pages[] = {
        {K::agent, CorvelPage::agents},       {K::focus, CorvelPage::timer},
        {K::timer, CorvelPage::timer},        {K::media, CorvelPage::media},
        {K::app, CorvelPage::apps},           {K::audio, CorvelPage::dashboard},
        {K::charging, CorvelPage::dashboard}, {K::meeting, CorvelPage::dashboard},
        {K::privacy, CorvelPage::dashboard},
    };
    for (const auto& [kind, page] : pages)
        EXPECT_EQ(PanelRules::activityPage(kind), page) << rawValue(kind);

    // Arguments are t, whether a split runs, and reduced motion; the points fit a ramp from t =
    // 0.5 to 0.9, as 0.7 gives (0.7 − 0.5) / 0.4 = 0.5.
    EXPECT_DOUBLE_EQ(PanelRules::bubbleContentOpacity(0, true, false), 0);
    EXPECT_DOUBLE_EQ(PanelRules::bubbleContentOpacity(0.7, true, false), 0.5);
    EXPECT_DOUBLE_EQ(PanelRules::bubbleContentOpacity(0.9, true, false), 1) << "fully visible from t = 0.9";
    EXPECT_DOUBLE_EQ(PanelRules::bubbleContentOpacity(1.1, true, false), 1);
    EXPECT_DOUBLE_EQ(PanelRules::bubbleContentOpacity(0, false, false), 1) << "no split running";
    EXPECT_DOUBLE_EQ(PanelRules::bubbleContentOpacity(0, true, true), 1) << "reduced motion";
    // The hover scale is 1.08 only when hot and not under reduced motion.
    EXPECT_DOUBLE_EQ(PanelRules::bubbleHotScale(true, false), 1.08);
    EXPECT_DOUBLE_EQ(PanelRules::bubbleHotScale(true, true), 1);
    EXPECT_DOUBLE_EQ(PanelRules::bubbleHotScale(false, false), 1);
}

TEST(PanelRulesTest, PageTransitionFollowsDirectionFactorAndReducedMotion)
{
    // Direction −1 puts the new page before the old one; with factor 2 the insert springs and the
    // removal eases out over a set time.
    const PanelRules::PageTransition back = PanelRules::pageTransition(-1, 2, false);
    EXPECT_DOUBLE_EQ(back.insertFromDx, -44) << "a page before the old one comes in from the left";
    EXPECT_DOUBLE_EQ(back.removeToDx, 44);
    EXPECT_EQ(back.insert.ease, MotionRules::Ease::spring);
    EXPECT_DOUBLE_EQ(back.insert.spring.response, 0.68);
    EXPECT_DOUBLE_EQ(back.insert.spring.dampingFraction, 0.92);
    EXPECT_EQ(back.remove.ease, MotionRules::Ease::easeOut);
    EXPECT_DOUBLE_EQ(back.remove.seconds, 0.32);

    // Under reduced motion the factor changes nothing: both halves take 0.12 s with easeInOut and
    // no slide.
    for (double factor : {0.6, 1.0, 3.0}) {
        const PanelRules::PageTransition reduced = PanelRules::pageTransition(1, factor, true);
        EXPECT_EQ(reduced.insert.ease, MotionRules::Ease::easeInOut);
        EXPECT_DOUBLE_EQ(reduced.insert.seconds, 0.12) << "fixed, whatever the factor " << factor;
        EXPECT_DOUBLE_EQ(reduced.remove.seconds, 0.12);
        EXPECT_DOUBLE_EQ(reduced.insertFromDx, 0) << "a plain cross-fade";
        EXPECT_DOUBLE_EQ(reduced.removeToDx, 0);
    }
}

TEST(SplitBoxTest, OnlyTheLatestStartFinishes)
{
    FixedAccessibilitySettings settings;
    KitServices kit(KitServices::Setup{1, false, nullptr, &settings});
    SplitBox split;
    split.setMotion(&kit.motion());
    EXPECT_DOUBLE_EQ(split.t(), 1);
    EXPECT_FALSE(split.active());

    QSignalSpy activeChanged(&split, &SplitBox::activeChanged);
    split.start();
    // kick and settle take the generation of the start they belong to, so steps left over from an
    // older start are ignored.
    const int first = split.generation();
    EXPECT_TRUE(split.active());
    EXPECT_DOUBLE_EQ(split.t(), 0) << "the bubble starts inside the body";

    split.kick(first);
    EXPECT_TRUE(split.moving());

    // A second start while the first runs resets t and stops the motion but leaves active on,
    // which is why activeChanged fires only twice.
    split.start();
    const int second = split.generation();
    EXPECT_NE(first, second);
    EXPECT_DOUBLE_EQ(split.t(), 0) << "a new split restarts from 0";
    EXPECT_FALSE(split.moving());

    split.kick(first);
    EXPECT_FALSE(split.moving()) << "the older split's steps do nothing";
    split.settle(first);
    EXPECT_TRUE(split.active()) << "still splitting until the latest split ends";

    split.kick(second);
    EXPECT_TRUE(split.moving());
    split.settle(second);
    EXPECT_FALSE(split.active());
    EXPECT_EQ(activeChanged.count(), 2) << "on at the first start, off at the latest end";
}

TEST(SplitBoxTest, BubbleTravelsFromInsideTheBody)
{
    const QRectF bubble(407, 2, 29, 29);
    const QSizeF panel(600, 520);
    const double layoutWidth = 300;
    // The view's centre 300 plus half the 300 layout width, less 0.8 of the 29 bubble width: 450 −
    // 23.2 = 426.8, inside the body's right end.
    const double start = 300 + 150 - 0.8 * 29;
    EXPECT_EQ(SplitBox::mid(bubble, layoutWidth, panel, 0, true, false), QPointF(start, bubble.center().y()));
    // Halfway at t = 0.5, so x moves linearly from the start to the bubble's centre while y stays
    // at the centre.
    EXPECT_EQ(SplitBox::mid(bubble, layoutWidth, panel, 0.5, true, false),
              QPointF(start + (bubble.center().x() - start) / 2, bubble.center().y()));
    EXPECT_EQ(SplitBox::mid(bubble, layoutWidth, panel, 1, true, false), bubble.center());
    EXPECT_EQ(SplitBox::mid(bubble, layoutWidth, panel, 0, true, true), bubble.center())
        << "reduced motion draws the bubble at its place";
    EXPECT_EQ(SplitBox::mid(bubble, layoutWidth, panel, 0, false, false), bubble.center());

    EXPECT_DOUBLE_EQ(SplitBox::symbolScale(0), 0.55);
    EXPECT_DOUBLE_EQ(SplitBox::symbolScale(1), 1);
    // At t = 2 the expected value is 0.55 + 0.45 × 1.15, not the 1.45 a straight line through the
    // first two points would give.
    EXPECT_DOUBLE_EQ(SplitBox::symbolScale(2), 0.55 + 0.45 * 1.15);
}

TEST(MetaballTest, BlurredShapesJoinAndSharpOnesStayApart)
{
    for (double sigma : {2.0, 5.0, 10.0}) {
        const std::array<int, 3> sizes = Metaball::boxSizes(sigma);
        // Box blurs run one after another add their variances, (w² − 1) / 12 for width w, so the
        // root of the sum must come within 0.6 of sigma.
        const double variance = std::accumulate(sizes.begin(), sizes.end(), 0.0,
                                                [](double sum, int w) { return sum + (w * w - 1) / 12.0; });
        EXPECT_NEAR(std::sqrt(variance), sigma, 0.6) << "sigma " << sigma;
    }

    // Two 30-wide circles spanning x 10 to 40 and 44 to 74 leave a 4-wide gap round x 42; x 25 and
    // 59 are their centres.
    QPainterPath left;
    left.addEllipse(QRectF(10, 10, 30, 30));
    QPainterPath right;
    right.addEllipse(QRectF(44, 10, 30, 30));
    const QRectF area(0, 0, 90, 50);
    const auto alphaAt = [&](const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); };

    const QImage sharp = Metaball::render(left, right, area, 0);
    EXPECT_EQ(alphaAt(sharp, 42, 25), 0) << "a 4-point gap stays open without blur";
    EXPECT_EQ(alphaAt(sharp, 25, 25), 255);
    EXPECT_EQ(alphaAt(sharp, 59, 25), 255);

    // Blurred by 10, the gap pixel comes out fully opaque, not partly, while a pixel 2 from the
    // top stays empty.
    const QImage melted = Metaball::render(left, right, area, 10);
    EXPECT_EQ(alphaAt(melted, 42, 25), 255) << "blurred, the two drops join";
    EXPECT_EQ(alphaAt(melted, 42, 2), 0) << "far from both, nothing";

    // A fifth argument 2 renders at twice the density: the 90 × 50 area gives a 180 × 100 image
    // marked with ratio 2.
    const QImage hiDpi = Metaball::render(left, right, area, 0, 2);
    EXPECT_EQ(hiDpi.size(), QSize(180, 100));
    EXPECT_DOUBLE_EQ(hiDpi.devicePixelRatio(), 2);
}

namespace {

// The shape painted as the black layer paints it: antialiased, on transparent.
QImage painted(const QPainterPath& path, QSize size)
{
    // Premultiplied ARGB on transparent, so each pixel's alpha is exactly the antialiased coverage
    // of the fill.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, Qt::black);
    return image;
}

} // namespace

TEST(PixelCoverTest, TheRegionHoldsOnlyPaintedPixelsAndEveryFullyPaintedOne)
{
    // A window shaped to the region shows no transparent (black without a
    // compositor) pixel, and cuts nothing from the solid body.
    const QRectF panel(0, 0, 600, 520);
    QPainterPath bubble;
    // Position and size are fractional, so the circle's edge follows no pixel boundary.
    bubble.addEllipse(QRectF(401.3, 2.7, 20.6, 20.6));
    QPainterPath overlapping; // two subpaths over each other, the winding rule
    overlapping.setFillRule(Qt::WindingFill);
    overlapping.addRect(QRectF(10.2, 10.2, 50, 30));
    overlapping.addRect(QRectF(30.7, 20.4, 50, 30));
    struct Row {
        const char* name;
        QPainterPath path;
    };
    // QTransform(1.04, …, −12, 0) scales by 1.04 and shifts left by 12, which keeps the 600-wide
    // panel's centre in place: 300 × 1.04 − 12 = 300.
    const Row rows[] = {
        {"closed pill", CorvelShape{190, 24, 8, 6}.path(panel)},
        {"open page", CorvelShape{408, 290, 40, 12}.path(panel)},
        {"between the two, at fractions", CorvelShape{287.37, 141.61, 23.9, 9.33}.path(panel)},
        {"tiny body", CorvelShape{1, 0.5, 10, 10}.path(panel)},
        {"the round bubble off the grid", bubble},
        {"a bounce's scaled outline",
         QTransform(1.04, 0, 0, 1.04, -12, 0).map(CorvelShape{230, 32, 10, 8}.path(panel))},
        {"overlapping subpaths", overlapping},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QRegion region = PixelCover::centresInside(row.path);
        const QImage image = painted(row.path, QSize(600, 520));
        ASSERT_FALSE(region.isEmpty());
        // outside counts region pixels left fully transparent, faint those painted under 96 of
        // 255, cut fully painted pixels missing from the region; all three must be 0.
        int outside = 0, faint = 0, cut = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = qAlpha(image.pixel(x, y));
                const bool in = region.contains(QPoint(x, y));
                outside += in && alpha == 0;
                faint += in && alpha < 96;
                cut += !in && alpha == 255;
            }
        }
        EXPECT_EQ(outside, 0) << "transparent pixels in the region";
        EXPECT_EQ(faint, 0) << "pixels in the region painted less than about half";
        EXPECT_EQ(cut, 0) << "fully painted pixels left out";
    }
}

TEST(PixelCoverTest, RectanglesAndPictures)
{
    EXPECT_EQ(PixelCover::centresInside(QPainterPath()), QRegion());
    QPainterPath whole;
    whole.addRect(QRectF(3, 4, 10, 5));
    EXPECT_EQ(PixelCover::centresInside(whole), QRegion(3, 4, 10, 5)) << "whole pixels";
    QPainterPath half;
    half.addRect(QRectF(2.5, 4.5, 10, 5));
    // Pixel x has its centre at x + 0.5: the left edge 2.5 passes through pixel 2's centre, which
    // counts, and the right edge 12.5 through pixel 12's, which does not, giving x 2 to 11 and y 4
    // to 8.
    EXPECT_EQ(PixelCover::centresInside(half), QRegion(2, 4, 10, 5))
        << "an edge through the centres: the left and top pixels count, the right and bottom ones not";
    EXPECT_EQ(PixelCover::centresInside(QRectF(2.5, 4.5, 10, 5)), QRect(2, 4, 10, 5))
        << "the same for rectangles";
    // The rect spans x 2.6 to 3.4 and y 4.1 to 4.4, holding none of the centres 2.5, 3.5 or 4.5,
    // so both the rect and path forms give nothing.
    EXPECT_TRUE(PixelCover::centresInside(QRectF(2.6, 4.1, 0.8, 0.3)).isEmpty());
    QPainterPath thin;
    thin.addRect(QRectF(2.6, 4.1, 0.8, 0.3));
    EXPECT_TRUE(PixelCover::centresInside(thin).isEmpty()) << "no centre inside";

    // A picture: at least half opaque counts, moved by the offset.
    QImage picture(4, 3, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    picture.setPixel(0, 0, qRgba(0, 0, 0, 128));
    picture.setPixel(1, 0, qRgba(0, 0, 0, 255));
    picture.setPixel(3, 0, qRgba(0, 0, 0, 127));
    picture.setPixel(2, 2, qRgba(0, 0, 0, 200));
    // Alphas 128, 255 and 200 count and 127 does not, so pixels (0, 0) and (1, 0) become one 2 × 1
    // region at the offset (10, 20) and pixel (2, 2) lands at (12, 22).
    EXPECT_EQ(PixelCover::opaquePixels(picture, QPoint(10, 20)),
              QRegion(10, 20, 2, 1) + QRegion(12, 22, 1, 1));
}
