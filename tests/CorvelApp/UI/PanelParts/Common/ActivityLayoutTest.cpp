/*
 * Checks the activity layout's geometry helpers against fixed notch sizes: frame and side widths,
 * top row height, the trailing region, where the centre and bottom blocks go, how buttons share a
 * row, and the reveal look, waits and curves. Table rows run under SCOPED_TRACE so a failure names
 * its case.
 */
#include "UI/PanelParts/Common/ActivityLayout.h"

#include <gtest/gtest.h>

namespace {

using namespace ActivityLayout;

TEST(ActivityLayout, WidthSidesAndTopRowFollowTheNotch)
{
    struct Row {
        const char* name;
        QSizeF notch;
        double width;
        double side;
    };
    // The rows imply that twice sidePadding is 32. At a 200-point notch the width stays at the 408
    // minimum and each side grows to 88, (408 − 32 − 200) / 2. From 216 on, the sides stay at 80
    // and the width is the notch plus 192, so 250 gives 442.
    const Row rows[] = {
        {"narrow notch keeps the minimum", QSizeF(200, 32), 408, 88},
        {"216 is where the minimum ends", QSizeF(216, 32), 408, 80},
        {"wide notch adds 192", QSizeF(250, 37), 442, 80},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(width(row.notch), row.width);
        EXPECT_EQ(sideWidth(row.notch), row.side);
        // This holds for every row: the frame is two paddings, two sides and the notch, with
        // nothing left over.
        EXPECT_EQ(2 * sidePadding + 2 * sideWidth(row.notch) + row.notch.width(), width(row.notch));
    }

    const QSizeF notch(200, 32);
    EXPECT_EQ(rowHeight(notch, 0), 32);
    EXPECT_EQ(rowHeight(notch, 26), 32) << "up to notch - 6 fits the notch row";
    // Content taller than the notch less 6 grows the row to content plus 6, so 40 gives 46. A
    // 26-point content plus 6 is still the notch's 32.
    EXPECT_EQ(rowHeight(notch, 40), 46);

    EXPECT_EQ(trailingWidth(notch, false), 88);
    // Reserving the hub button takes 34 off the 88-point side, leaving 54. The check below then
    // finds 408 − (16 + 88 + 200 + 54) = 50.
    EXPECT_EQ(trailingWidth(notch, true), 54);
    // The trailing region ends 50 points from the frame's edge with the hub button reserved.
    EXPECT_EQ(width(notch) - (sidePadding + sideWidth(notch) + notch.width() + trailingWidth(notch, true)),
              50);
}

TEST(ActivityLayout, CentreAndBottomBlocks)
{
    const QSizeF notch(200, 32);
    // Not centred, the centre block sits just under the 32-point top row, at 33. The bottom
    // block's top is the frame height less a 12-point padding and its own 30 points, which is 118.
    const Blocks top = blocks(notch, 160, 0, false, 40, 30);
    EXPECT_EQ(top.centreY, 33) << "one point under the top row";
    EXPECT_EQ(top.bottomY, 160 - 12 - 30);

    const Blocks centred = blocks(notch, 160, 0, true, 40, 30);
    EXPECT_EQ(centred.bottomY, 118);
    // Centred, the 40-point block sits halfway in the gap between the row and the bottom block: 32
    // + (118 − 32 − 40) / 2 = 55.
    EXPECT_EQ(centred.centreY, 32 + (118 - 32 - 40) / 2.0);

    const Blocks noBottom = blocks(notch, 100, 0, false, 20, 0);
    EXPECT_EQ(noBottom.bottomY, 100) << "an empty bottom block takes no padding";

    const Blocks tooShort = blocks(notch, 50, 0, false, 40, 30);
    // In a 50-point frame the bottom block would start at 50 − 12 − 30 = 8, above the centre
    // block. It is pushed down to the centre block's end at 73 instead.
    EXPECT_EQ(tooShort.bottomY, 33 + 40) << "the bottom block never overlaps the centre";
}

TEST(ActivityLayout, ButtonSlots)
{
    struct Row {
        const char* name;
        double rowWidth;
        std::vector<double> ideals;
        std::vector<Slot> slots;
    };
    // A lone button takes its ideal width, raised to 132 and capped at 200 and at the row, against
    // the trailing edge, so 376 − 132 = 244. Two or more split the row equally with 8-point gaps
    // whatever their ideals: (376 − 8) / 2 = 184 and (376 − 16) / 3 = 120.
    const Row rows[] = {
        {"no buttons", 376, {}, {}},
        {"lone small button is 132 at the trailing edge", 376, {80}, {{244, 132}}},
        {"lone wide button is capped at 200", 376, {190}, {{176, 200}}},
        {"lone button never wider than the row", 150, {190}, {{0, 150}}},
        {"two share the row", 376, {40, 300}, {{0, 184}, {192, 184}}},
        {"three share the row", 376, {10, 10, 10}, {{0, 120}, {128, 120}, {256, 120}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(buttonSlots(row.rowWidth, row.ideals), row.slots);
    }
}

TEST(ActivityLayout, RevealLooksWaitsAndCurves)
{
    struct Row {
        const char* name;
        bool shown, scales, reduced;
        Reveal look;
    };
    // Hidden content scales to 0.92 only when scaling is asked and motion is not reduced. Under
    // reduced motion it only fades.
    const Row rows[] = {
        {"hidden, scaling", false, true, false, {0.92, 0}},
        {"hidden, not scaling", false, false, false, {1, 0}},
        {"shown", true, true, false, {1, 1}},
        {"reduced hidden only fades", false, true, true, {1, 0}},
        {"reduced shown", true, true, true, {1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(reveal(row.shown, row.scales, row.reduced), row.look);
    }

    EXPECT_DOUBLE_EQ(revealWait(bottomRevealDelay, 1.5, false), 0.12);
    EXPECT_EQ(revealWait(bottomRevealDelay, 1.5, true), 0) << "everything at once under reduced motion";
    EXPECT_LT(revealWait(leadingRevealDelay, 1, false), revealWait(centreRevealDelay, 1, false));
    EXPECT_LT(revealWait(centreRevealDelay, 1, false), revealWait(bottomRevealDelay, 1, false));

    const MotionRules::Curve spring = revealCurve(2, false);
    EXPECT_EQ(spring.ease, MotionRules::Ease::spring);
    EXPECT_DOUBLE_EQ(spring.spring.response, 0.72);
    EXPECT_DOUBLE_EQ(spring.spring.dampingFraction, 0.9);
    EXPECT_GT(spring.seconds, 0);
    const MotionRules::Curve fade = revealCurve(2, true);
    EXPECT_EQ(fade.ease, MotionRules::Ease::easeInOut);
    EXPECT_DOUBLE_EQ(fade.seconds, 0.4);
}

} // namespace
