// The garden's drawings as geometry, without a window: the hand-drawn
// helpers, the plant at every stage and species, the trees' proportions,
// the marks, the card chrome and the sway's timing.
#include "UI/Kit/Garden/GardenItems.h"
#include "UI/Kit/Garden/GardenMarks.h"
#include "UI/Kit/Garden/GardenTone.h"
#include "UI/Kit/Garden/Hand.h"
#include "UI/Kit/Garden/PlantDrawing.h"
#include "UI/Kit/Garden/SwayingPlant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Compares two drawings shape by shape on path and opacity only, so drawings that differ only in
// pen or fill still count as the same; the seed tests use this to ask whether the geometry
// changed.
bool samePaths(const GardenDrawing& a, const GardenDrawing& b)
{
    // A count mismatch returns early, so the index loop below never reads past the end of b.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].path != b[i].path || a[i].opacity != b[i].opacity)
            return false;
    return true;
}

// Plain Euclidean distance, used to measure how far a wobble point lies from its centre.
double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

// Sweeps 10,000 integers on both sides of zero to check the half-open range [-1, 1): the lower
// bound can be reached, the upper bound never.
TEST(Hand, JitterStaysBelowOne)
{
    for (std::int64_t n = -5000; n < 5000; ++n) {
        const double j = Hand::jitter(n);
        ASSERT_GE(j, -1.0) << n;
        ASSERT_LT(j, 1.0) << n;
    }
    EXPECT_EQ(Hand::jitter(0), -1.0) << "sin 0 is 0: the fraction 0 maps to -1";
}

// Fewer than three points gives an empty path rather than a degenerate curve.
TEST(Hand, ClosedSplineNeedsThreePoints)
{
    EXPECT_TRUE(Hand::closedSpline({}).isEmpty());
    EXPECT_TRUE(Hand::closedSpline({{0, 0}}).isEmpty());
    EXPECT_TRUE(Hand::closedSpline({{0, 0}, {1, 1}}).isEmpty());
    const std::vector<QPointF> three{{0, 0}, {10, 0}, {5, 8}};
    const QPainterPath path = Hand::closedSpline(three);
    // One move and three cubics of three elements each.
    ASSERT_EQ(path.elementCount(), 1 + 3 * 3);
    EXPECT_EQ(path.elementAt(0).type, QPainterPath::MoveToElement);
    for (int segment = 0; segment < 3; ++segment) {
        // QPainterPath stores each cubic as one CurveTo and two CurveToData elements, so segment k
        // ends at element 1 + 3k + 2. For k = 2 that is element 9, which must equal point 0 again,
        // so the spline closes back onto its start.
        const QPainterPath::Element end = path.elementAt(1 + 3 * segment + 2);
        EXPECT_EQ(QPointF(end.x, end.y), three[std::size_t((segment + 1) % 3)])
            << "passes through every point";
    }
}

// ring must be deterministic for equal arguments and must change when its last argument changes.
TEST(Hand, RingIsStableAndScalloped)
{
    const QPointF c(50, 50);
    EXPECT_EQ(Hand::ring(c, 20, 4), Hand::ring(c, 20, 4));
    EXPECT_NE(Hand::ring(c, 20, 4), Hand::ring(c, 20, 5));
    for (std::int64_t seed : {0, 1, 7, 100}) {
        SCOPED_TRACE(seed);
        const std::vector<QPointF> p = Hand::wobble(c, 20, 0.97 * 20, 8, seed, 0.035);
        ASSERT_EQ(p.size(), 8u);
        EXPECT_NEAR(p[0].x(), 50, 1e-9) << "the first point is straight above the centre";
        // The top point's offset is the vertical radius scaled by 1 + 0.035 · jitter(seed · 131 +
        // 7); for seed 0 that is jitter(7).
        EXPECT_NEAR(50 - p[0].y(), 0.97 * 20 * (1 + 0.035 * Hand::jitter(seed * 131 + 7)), 1e-9);
        for (std::size_t i = 0; i < 8; ++i) {
            // Odd points sit at 0.9 of the ellipse, which gives the scalloped outline.
            const double k = i % 2 ? 0.9 : 1.0;
            const double radius = distance(p[i], c);
            // Ellipse radius at this angle, before the jitter.
            const double angle = 2 * M_PI * double(i) / 8 - M_PI / 2;
            const double base = k * std::hypot(20 * std::cos(angle), 0.97 * 20 * std::sin(angle));
            // Each point's radius may differ from the unjittered ellipse by at most the jitter
            // fraction, because jitter stays in [-1, 1).
            EXPECT_LE(std::abs(radius / base - 1), 0.035 + 1e-9) << i;
        }
    }
}

TEST(Hand, SparkleSpansTwiceItsRadius)
{
    // The bounding box of a sparkle is 2r by 2r wherever it is centred; here r = 6 gives 12 by 12.
    const QRectF box = Hand::sparkle({10, 20}, 6).boundingRect();
    EXPECT_NEAR(box.width(), 12, 1e-9);
    EXPECT_NEAR(box.height(), 12, 1e-9);
}

TEST(GardenTone, CrownsUseThePalette)
{
    // Each species' crown draws its mid and light tones from the shared palette; the outline and
    // the golden trunk are compared through their colour names.
    EXPECT_EQ(GardenTone::crown(TreeSpecies::oak).mid, GardenTone::leaf());
    EXPECT_EQ(GardenTone::crown(TreeSpecies::oak).light, GardenTone::leafLight());
    EXPECT_EQ(GardenTone::crown(TreeSpecies::birch).mid, GardenTone::pemble());
    EXPECT_EQ(GardenTone::crown(TreeSpecies::maple).mid, GardenTone::sun());
    EXPECT_EQ(GardenTone::outline().name(), QStringLiteral("#07100a"));
    EXPECT_EQ(GardenTone::crown(TreeSpecies::golden).trunk.name(), QStringLiteral("#8a5a2b"));
}

// Stage by stage: how far up the drawing reaches and how many shapes it has.
TEST(PlantDrawing, StageBoundsTable)
{
    // One row per stage: whether the mound is drawn, the expected vertical extent, and the shape
    // count.
    struct Row {
        PlantStage stage;
        bool ground;
        double top;    // the highest point as a fraction of s, about
        double bottom; // the lowest point as a fraction of s, about
        std::size_t shapes;
    };
    // The counts read as two stem shapes plus two per leaf, so the pemble has 2 leaves, the
    // seedling 5 and the sapling 8. The ground adds 9 mound shapes, and the blossom adds 9 flowers
    // of 16 shapes plus 3 more.
    const Row rows[] = {
        {PlantStage::seed, false, 0.43, 0.92, 5},
        {PlantStage::seed, true, 0.43, 1.0, 5 + 9},
        {PlantStage::pemble, false, 0.55, 0.92, 2 + 2 * 2},
        {PlantStage::seedling, false, 0.28, 0.92, 2 + 5 * 2},
        {PlantStage::sapling, false, 0.13, 0.92, 2 + 8 * 2},
        {PlantStage::youngTree, false, 0.22, 0.92, 2 + 1 + 1 + 2},
        {PlantStage::fullTree, false, 0.1, 0.92, 2 + 3 + 3 + 5},
        // Each flower: five petals of three discs each, and its centre.
        {PlantStage::blossom, false, 0.1, 0.92, 2 + 3 + 3 + 5 + 9 * 16 + 3},
    };
    // With s = 100 the fractions read directly as units; the 0.05 tolerance below allows 5 units
    // either way.
    const double s = 100;
    for (const Row& row : rows) {
        SCOPED_TRACE(PlantDrawing::stageName(row.stage).toStdString() + (row.ground ? " on ground" : ""));
        const GardenDrawing d = PlantDrawing::draw(row.stage, TreeSpecies::oak, row.ground, s, 3);
        EXPECT_EQ(d.size(), row.shapes);
        const QRectF box = GardenDraw::bounds(d);
        EXPECT_NEAR(box.top() / s, row.top, 0.05);
        EXPECT_NEAR(box.bottom() / s, row.bottom, 0.05);
        // The drawing must stay strictly inside the square horizontally, never touching x = 0 or x
        // = s.
        EXPECT_GT(box.left(), 0);
        EXPECT_LT(box.right(), s);
    }
}

// Tries every species and stage at zero, a near-zero size, and small to large sizes; no coordinate
// may be NaN or infinite.
TEST(PlantDrawing, EverySpeciesAndStageIsFiniteAtAnySize)
{
    for (TreeSpecies species : TreeSpeciesTable::all)
        for (PlantStage stage : PlantStages::all)
            for (double s : {0.0, 1e-6, 0.5, 40.0, 400.0}) {
                SCOPED_TRACE(std::to_string(int(species)) + "/" + std::to_string(int(stage)) + " at " +
                             std::to_string(s));
                const GardenDrawing d = PlantDrawing::draw(stage, species, true, s, 3);
                EXPECT_TRUE(GardenDraw::finite(d));
                // Only an exact zero size gives an empty drawing; even 1e-6 still yields shapes.
                EXPECT_EQ(d.empty(), s == 0.0);
            }
    // NaN and negative sizes are treated like zero and give an empty drawing, not a drawing with
    // NaN coordinates.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(PlantDrawing::draw(PlantStage::blossom, TreeSpecies::golden, true, nan, 3).empty());
    EXPECT_TRUE(PlantDrawing::draw(PlantStage::blossom, TreeSpecies::golden, true, -5, 3).empty());
}

TEST(PlantDrawing, TinyPlantsKeepVisibleOutlines)
{
    // At s = 10, pen floors keep the leaf outline at 1.1 and the vein at 0.8, while the stem's
    // width stays proportional to s.
    const GardenDrawing d = PlantDrawing::draw(PlantStage::pemble, TreeSpecies::oak, false, 10, 3);
    // Stem (outline and colour), then each leaf with its vein.
    ASSERT_EQ(d.size(), 6u);
    EXPECT_DOUBLE_EQ(d[2].pen->widthF(), 1.1) << "the leaf's outline";
    EXPECT_DOUBLE_EQ(d[3].pen->widthF(), 0.8) << "the vein";
    EXPECT_DOUBLE_EQ(d[1].pen->widthF(), 0.35) << "the stem itself has no floor";
}

TEST(PlantDrawing, SeedsVaryOnlyWhatTheyShould)
{
    // Fixes the mound on and the size at 120, so only the stage, species and seed vary.
    const auto draw = [](PlantStage stage, TreeSpecies species, std::int64_t seed) {
        return PlantDrawing::draw(stage, species, true, 120, seed);
    };
    // The seed stage ignores the seed, the pemble depends on it, and the blossom is repeatable for
    // a given seed but changes with it.
    EXPECT_TRUE(
        samePaths(draw(PlantStage::seed, TreeSpecies::oak, 1), draw(PlantStage::seed, TreeSpecies::oak, 99)));
    EXPECT_FALSE(samePaths(draw(PlantStage::pemble, TreeSpecies::oak, 1),
                           draw(PlantStage::pemble, TreeSpecies::oak, 2)));
    EXPECT_TRUE(samePaths(draw(PlantStage::blossom, TreeSpecies::maple, 3),
                          draw(PlantStage::blossom, TreeSpecies::maple, 3)));
    EXPECT_FALSE(samePaths(draw(PlantStage::blossom, TreeSpecies::maple, 3),
                           draw(PlantStage::blossom, TreeSpecies::maple, 4)));
    // The small stages look the same for every species.
    for (PlantStage stage : {PlantStage::seed, PlantStage::pemble, PlantStage::seedling, PlantStage::sapling})
        EXPECT_TRUE(samePaths(draw(stage, TreeSpecies::oak, 3), draw(stage, TreeSpecies::golden, 3)));
}

TEST(PlantDrawing, TrunkProportions)
{
    // Trunk widths and the trunk's top are given as fractions of s. In every row the foot is 1.9
    // times the top, ancient trunks are 1.5 times the oak's, and the full tree is 1.3 times the
    // young tree.
    struct Row {
        PlantStage stage;
        TreeSpecies species;
        bool ground;
        double topWidth;
        double footWidth;
        double topY;
    };
    const Row rows[] = {
        {PlantStage::youngTree, TreeSpecies::oak, false, 0.05, 0.095, 0.5},
        {PlantStage::fullTree, TreeSpecies::oak, false, 0.065, 0.1235, 0.5},
        {PlantStage::fullTree, TreeSpecies::ancient, false, 0.0975, 0.18525, 0.56},
        {PlantStage::youngTree, TreeSpecies::ancient, false, 0.075, 0.1425, 0.5},
    };
    // At s = 200 the full oak's trunk is 13 wide at the top and 24.7 at the foot.
    const double s = 200;
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.species));
        const GardenDrawing d = PlantDrawing::draw(row.stage, row.species, row.ground, s, 3);
        // Without the mound the trunk is the first shape.
        const QPainterPath& trunk = d.front().path;
        // Elements: move (foot left), cubic to top left (3), line to top right, cubic to foot right (3).
        const QPainterPath::Element footLeft = trunk.elementAt(0);
        // Elements 1 to 3 form the first cubic, so element 3 is its end; element 4 is the line,
        // and elements 5 to 7 form the second cubic.
        const QPainterPath::Element topLeft = trunk.elementAt(3);
        const QPainterPath::Element topRight = trunk.elementAt(4);
        const QPainterPath::Element footRight = trunk.elementAt(7);
        EXPECT_NEAR((topRight.x - topLeft.x) / s, row.topWidth, 1e-9);
        EXPECT_NEAR((footRight.x - footLeft.x) / s, row.footWidth, 1e-9);
        EXPECT_NEAR(topLeft.y / s, row.topY, 1e-9);
        // The foot sits at 0.91 s in every row, whatever the species or stage.
        EXPECT_NEAR(footLeft.y / s, 0.91, 1e-9);
    }
    // On its mound the foot rises to 0.85 s.
    const GardenDrawing grounded = PlantDrawing::draw(PlantStage::fullTree, TreeSpecies::oak, true, s, 3);
    // With the ground, the nine mound shapes come first, so the trunk is shape 9 and its foot
    // rises to 0.85 · 200 = 170.
    EXPECT_NEAR(grounded[9].path.elementAt(0).y / s, 0.85, 1e-9)
        << "the trunk follows the mound's nine shapes";
}

TEST(PlantDrawing, SpeciesDetails)
{
    // Counts fills of exactly colour c that have no pen, which leaves out outlined shapes of the
    // same colour.
    const auto count = [](const GardenDrawing& d, const QColor& c) {
        return std::count_if(d.begin(), d.end(),
                             [&](const GardenShape& s) { return s.fill && s.fill->color() == c && !s.pen; });
    };
    const double s = 100;
    // The pine has no highlights or crown leaves, but flowers at the blossom stage.
    const GardenDrawing pine = PlantDrawing::draw(PlantStage::blossom, TreeSpecies::pine, false, s, 3);
    // The pine at the blossom stage gives 2 + 10 + 144 + 3 = 159 shapes.
    EXPECT_EQ(pine.size(), 2u + 5 * 2 + 9 * 16 + 3);
    // Sparkles only on the golden tree, from the full tree on.
    const GardenDrawing young = PlantDrawing::draw(PlantStage::youngTree, TreeSpecies::golden, false, s, 3);
    const GardenDrawing full = PlantDrawing::draw(PlantStage::fullTree, TreeSpecies::golden, false, s, 3);
    const GardenDrawing oak = PlantDrawing::draw(PlantStage::fullTree, TreeSpecies::oak, false, s, 3);
    // The golden full tree has four more pen-less cream fills than the young golden tree, and the
    // oak has none at all.
    EXPECT_EQ(count(full, GardenTone::cream()) - count(young, GardenTone::cream()), 4);
    EXPECT_EQ(count(oak, GardenTone::cream()), 0);
    // The birch adds three bark marks; the ancient full tree two dark back blobs.
    const GardenDrawing birch = PlantDrawing::draw(PlantStage::fullTree, TreeSpecies::birch, false, s, 3);
    EXPECT_EQ(birch.size(), oak.size() + 3);
    const GardenDrawing ancient = PlantDrawing::draw(PlantStage::fullTree, TreeSpecies::ancient, false, s, 3);
    const QColor dark = GardenTone::crown(TreeSpecies::ancient).dark;
    // This count ignores pens, so exactly two shapes of any kind use the ancient crown's dark
    // tone.
    EXPECT_EQ(std::count_if(ancient.begin(), ancient.end(),
                            [&](const GardenShape& sh) { return sh.fill && sh.fill->color() == dark; }),
              2);
    // The blossom species' petals alternate cream and blush; others use sun too.
    // A petal is a disc of its colour laid two discs after its faded outline.
    const auto petals = [](const GardenDrawing& d, const QColor& c) {
        const QColor outline = GardenTone::faded(GardenTone::outline(), 0.55);
        long n = 0;
        for (std::size_t i = 2; i < d.size(); ++i)
            n += d[i].fill && d[i].fill->color() == c && d[i - 2].fill && d[i - 2].fill->color() == outline;
        return n;
    };
    const GardenDrawing pink = PlantDrawing::draw(PlantStage::blossom, TreeSpecies::blossom, false, 60, 3);
    const GardenDrawing maple = PlantDrawing::draw(PlantStage::blossom, TreeSpecies::maple, false, 60, 3);
    EXPECT_EQ(petals(pink, GardenTone::sun()), 0);
    // The blossom species gives 25 cream petals and no sun, five flowers' worth at five petals
    // each, while the maple gives 15 sun petals.
    EXPECT_EQ(petals(pink, GardenTone::cream()), 5 * 5);
    EXPECT_EQ(petals(maple, GardenTone::sun()), 3 * 5);
}

TEST(GardenMarks, BadgeTiersAndTrees)
{
    // Each day count picks a tier colour, and 5 and 100 days share one colour. The badge tree and
    // the spoken label follow from the same day count.
    EXPECT_EQ(GardenMarks::badgeTier(3), GardenTone::leaf());
    EXPECT_EQ(GardenMarks::badgeTier(60), GardenTone::cream());
    EXPECT_EQ(GardenMarks::badgeTier(100).name(), QStringLiteral("#ffd670"));
    EXPECT_EQ(GardenMarks::badgeTier(5).name(), QStringLiteral("#ffd670"));
    EXPECT_EQ(GardenMarks::badgeTree(100),
              (GardenMarks::BadgeTree{PlantStage::fullTree, TreeSpecies::golden}));
    EXPECT_EQ(GardenMarks::badgeTree(7), (GardenMarks::BadgeTree{PlantStage::seedling, TreeSpecies::oak}));
    EXPECT_EQ(GardenMarks::badgeLabel(14, true), QStringLiteral("14 day badge, earned"));
    EXPECT_EQ(GardenMarks::badgeLabel(30, false), QStringLiteral("30 day badge, locked"));
}

TEST(GardenMarks, LockedBadgeIsGreyAndFaint)
{
    // Draws a 30-day badge at 100 points in its locked state.
    const GardenDrawing locked = GardenMarks::badge(100, 30, false);
    for (const GardenShape& shape : locked) {
        // Only solid fills are checked, so gradient fills are left out of the grey check.
        if (shape.fill && shape.fill->style() == Qt::SolidPattern) {
            EXPECT_EQ(shape.fill->color().hsvSaturation(), 0);
        }
        if (shape.pen) {
            EXPECT_EQ(shape.pen->color().hsvSaturation(), 0);
        }
    }
    // The medal (third shape) is dashed when locked.
    EXPECT_EQ(locked[2].pen->style(), Qt::CustomDashLine);
    // Opacities multiply: a crown leaf at 0.9 under the lock's 0.28 gives 0.252.
    EXPECT_NEAR(locked.back().opacity, 0.9 * 0.28, 1e-12) << "a crown leaf at 0.9, then the lock's 0.28";
    // A badge is repeatable for equal inputs, and its paths change with the day count.
    EXPECT_TRUE(samePaths(GardenMarks::badge(80, 14, true), GardenMarks::badge(80, 14, true)));
    EXPECT_FALSE(samePaths(GardenMarks::badge(80, 14, true), GardenMarks::badge(80, 30, true)));
}

TEST(GardenMarks, MarksInAnySize)
{
    const QSizeF wide(60, 30);
    // Every goal kind must give finite geometry in a non-square 60 by 30 box.
    for (GardenGoalKind kind : GardenGoalKinds::all)
        EXPECT_TRUE(GardenDraw::finite(GardenMarks::goalGlyph(wide, kind, Qt::green)));
    // A zero size, or a zero width for the leaf, gives an empty drawing.
    EXPECT_TRUE(GardenMarks::flame(0, true).empty());
    EXPECT_TRUE(GardenMarks::leaf({0, 10}, Qt::green).empty());
    // The open check blob is dashed with dashes that grow with its size.
    const GardenDrawing open = GardenMarks::checkBlob({40, 40}, false, Qt::green);
    ASSERT_EQ(open.size(), 1u);
    const QPen pen = *open[0].pen;
    // Qt's dash pattern is in units of the pen width, so the dash length in points is pattern[0] ·
    // width, here 0.12 · 40 = 4.8.
    EXPECT_NEAR(pen.dashPattern()[0] * pen.widthF(), 0.12 * 40, 1e-9);
    // Done, the blob has two shapes; open, it has one dashed shape.
    EXPECT_EQ(GardenMarks::checkBlob({40, 40}, true, Qt::green).size(), 2u);
    // The goal's tasks box has its side points pulled in.
    const QRectF tasks =
        GardenDraw::bounds(GardenMarks::goalGlyph({100, 100}, GardenGoalKind::tasks, Qt::green));
    EXPECT_LT(tasks.width(), tasks.height());
    // The leaf's anchor follows the full width and height.
    const QPainterPath::Element anchor = GardenMarks::leaf({200, 100}, Qt::green)[0].path.elementAt(0);
    // The anchor for a 200 by 100 leaf lands at (24, 82).
    EXPECT_NEAR(anchor.x, 0.12 * 200, 1e-9);
    EXPECT_NEAR(anchor.y, 0.82 * 100, 1e-9);
}

TEST(GardenCard, ChromeWithAndWithoutWash)
{
    // Without the wash, the chrome is a card fill and then a line-coloured border.
    const GardenDrawing plain = GardenCardChrome::chrome({200, 100}, false);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].fill->color(), Ink::card());
    EXPECT_EQ(plain[1].pen->color(), Ink::line());
    // The wash puts a gradient between the fill and the border, and the border becomes the leaf
    // colour faded to 0.28.
    const GardenDrawing washed = GardenCardChrome::chrome({200, 100}, true);
    ASSERT_EQ(washed.size(), 3u);
    EXPECT_EQ(washed[1].fill->style(), Qt::LinearGradientPattern);
    EXPECT_EQ(washed[2].pen->color(), GardenTone::faded(GardenTone::leaf(), 0.28));
    EXPECT_TRUE(GardenCardChrome::chrome({0, 0}, true).empty());
}

TEST(Sway, RocksBetweenItsSidesEasedInAndOut)
{
    // The rows imply the default swing: 1.3 degrees each side and 3.4 s per half swing.
    const Sway::Swing swing;
    struct Row {
        double seconds, angle;
        const char* why;
    };
    // 0.85 s is a quarter of the half swing and gives -1.3 + 0.325 = -0.975. The 680 s row is
    // exactly a hundred 6.8 s swings, and times before zero or NaN clamp to the start.
    const Row rows[] = {
        {0, -1.3, "it starts on the left"},
        {0.85, -1.3 + 2.6 * 0.125, "a quarter of the time, an eighth of the way: eased in"},
        {1.7, 0, "upright half way"},
        {2.55, 1.3 - 2.6 * 0.125, "eased out towards the right"},
        {3.4, 1.3, "on the right after a half swing"},
        {5.1, 0, "upright on the way back"},
        {6.8, -1.3, "back on the left after a whole swing"},
        {680 + 1.7, 0, "the same after a hundred swings"},
        {-1, -1.3, "nothing before the start"},
        {std::numeric_limits<double>::quiet_NaN(), -1.3, "no time at all"},
    };
    for (const Row& row : rows)
        EXPECT_NEAR(Sway::angle(swing, row.seconds), row.angle, 1e-9) << row.why;
}

TEST(Sway, EachStepTurnsAlikeAndMovesNoPixelMoreThanAsked)
{
    const Sway::Swing swing;
    // The home page's plant: a 164-point square turned about (0.5, 0.9) of
    // it, whose top corners are farthest from the pivot.
    const double reach = std::hypot(82.0, 0.9 * 164);
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        // Picks the fewest equal steps per half swing that keep the farthest point's move at or
        // below 0.25 px. The 2.6° sweep is 0.0454 rad, or about 7.66 px at reach, so 31 steps at
        // scale 1 and 62 at scale 2.
        const int steps = Sway::steps(swing, reach * scale, 0.25);
        const double turn = 2 * swing.amplitude / steps;
        EXPECT_LE(reach * scale * turn * std::numbers::pi / 180, 0.25);
        // One step fewer would move some pixel by more than 0.25, so the count is minimal.
        EXPECT_GT(reach * scale * (2 * swing.amplitude / (steps - 1)) * std::numbers::pi / 180, 0.25)
            << "no more steps than that needs";
        // Two whole swings, step by step: each the same turn, the turning
        // points among them, and no step sooner than it needs to be.
        double at = 0;
        double angle = -swing.amplitude;
        int taken = 0;
        // Walks two whole swings, four half swings. Each step turns the same angle, while the
        // easing makes the times between steps unequal.
        while (at < 4 * swing.half - 1e-9) {
            const double next = Sway::nextStep(swing, steps, at);
            // nextStep must always move time forward; otherwise the loop would never end.
            ASSERT_GT(next, at);
            const double turned = Sway::angle(swing, next);
            ASSERT_NEAR(std::abs(turned - angle), turn, 1e-9) << "at " << next << " s";
            angle = turned;
            at = next;
            ++taken;
        }
        EXPECT_EQ(taken, 4 * steps);
        // Four half swings end back at the left side.
        EXPECT_NEAR(angle, -swing.amplitude, 1e-9);
        // The turning point itself is a step time, so the plant reaches its full tilt.
        EXPECT_NEAR(Sway::nextStep(swing, steps, swing.half - 1e-3), swing.half, 1e-9) << "the turn is a step";
    }
    // On a screen of one pixel a point that is fewer than ten steps a second on
    // average, where the window's animation clock would draw sixty.
    EXPECT_LT(Sway::steps(swing, reach, 0.25) / swing.half, 10);
}

TEST(Sway, DegenerateSizesTakeOneStepAHalfSwing)
{
    const Sway::Swing swing;
    // A zero, negative or infinite reach, or a zero pixel tolerance, falls back to a single step
    // per half swing.
    EXPECT_EQ(Sway::steps(swing, 0, 0.25), 1);
    EXPECT_EQ(Sway::steps(swing, -5, 0.25), 1);
    EXPECT_EQ(Sway::steps(swing, 100, 0), 1);
    EXPECT_EQ(Sway::steps(swing, std::numeric_limits<double>::infinity(), 0.25), 1);
    // A step count of 0 behaves like 1, moving from one side straight to the other.
    EXPECT_NEAR(Sway::nextStep(swing, 0, 0), swing.half, 1e-9) << "one step: from side to side";
    EXPECT_NEAR(Sway::nextStep(swing, 1, swing.half), 2 * swing.half, 1e-9);
}
