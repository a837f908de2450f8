// Species, stages and milestones: the fixed tables.
#include "Modules/Garden/Trees.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(TreeSpecies, SpeciesForAStreak)
{
    using T = TreeSpecies;
    // Streaks below 3, including negative ones, give oak. The species changes at 3 and at 100, and
    // 59 and 99 fall in the bands between.
    const std::pair<int, T> cases[] = {{0, T::oak},      {2, T::oak},      {-4, T::oak},
                                       {3, T::pine},     {59, T::blossom}, {99, T::ancient},
                                       {100, T::golden}, {365, T::golden}};
    for (const auto& [streak, species] : cases) {
        SCOPED_TRACE(streak);
        EXPECT_EQ(TreeSpeciesTable::forStreak(streak), species);
    }
    // fromRaw accepts 0 through 6 and nothing outside that range. fromRawOrOak falls back to oak
    // where fromRaw would give nothing.
    EXPECT_EQ(TreeSpeciesTable::fromRaw(7), std::nullopt);
    EXPECT_EQ(TreeSpeciesTable::fromRaw(-1), std::nullopt);
    EXPECT_EQ(TreeSpeciesTable::fromRaw(6), TreeSpecies::golden);
    EXPECT_EQ(TreeSpeciesTable::fromRawOrOak(42), TreeSpecies::oak);
}

TEST(TreeSpecies, StageForPoints)
{
    using S = PlantStage;
    // The cut points are 8, 100 and 150, with values just under each staying in the lower stage.
    // Negative values and NaN both land on seed.
    const std::pair<double, S> cases[] = {
        {7.99, S::seed},    {8, S::pemble},
        {79.9, S::sapling}, {99.999, S::youngTree},
        {100, S::fullTree}, {149.9, S::fullTree},
        {150, S::blossom},  {400, S::blossom},
        {-3, S::seed},      {std::numeric_limits<double>::quiet_NaN(), S::seed}};
    for (const auto& [points, stage] : cases) {
        SCOPED_TRACE(points);
        EXPECT_EQ(PlantStages::forPoints(points), stage);
    }
    EXPECT_EQ(PlantStages::fromRaw(7), std::nullopt);
    EXPECT_EQ(PlantStages::fromRaw(-1), std::nullopt);
}

TEST(TreeSpecies, Milestones)
{
    // Only named milestones get a title. Every other count, including 1, gets the plain "N days"
    // form with no singular.
    EXPECT_EQ(GardenMilestones::title(14), "Two weeks strong");
    EXPECT_EQ(GardenMilestones::title(15), "15 days");
    EXPECT_EQ(GardenMilestones::title(0), "0 days");
    EXPECT_EQ(GardenMilestones::title(1), "1 days");
    using N = GardenMilestones::Next;
    // next gives the coming milestone and the one before it, so 13 yields {14, 7}. A negative
    // streak is treated like 0, and a streak of 100 has no next milestone.
    const std::pair<int, std::optional<N>> cases[] = {{0, N{3, 0}},     {3, N{7, 3}},        {13, N{14, 7}},
                                                      {99, N{100, 60}}, {100, std::nullopt}, {-2, N{3, 0}}};
    for (const auto& [streak, next] : cases) {
        SCOPED_TRACE(streak);
        EXPECT_EQ(GardenMilestones::next(streak), next);
    }
}
