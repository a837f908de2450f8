/*
 * Lookups over the fixed species, stage and milestone tables. Raw values are bounds-checked
 * against each all array before indexing. Unlock streaks and stage thresholds come from switches.
 * forStreak and forPoints search each all array from its top entry down for the first one the
 * value reaches. next walks the milestones upward for the first one above the streak.
 */
#include "Modules/Garden/Trees.h"

#include <cmath>

namespace TreeSpeciesTable {

std::optional<TreeSpecies> fromRaw(std::int64_t raw)
{
    // The check runs on the 64-bit value before any narrowing, so huge or negative raws give
    // nothing.
    if (raw < 0 || raw >= std::int64_t(all.size()))
        return std::nullopt;
    return all[std::size_t(raw)];
}

TreeSpecies fromRawOrOak(std::int64_t raw)
{
    return fromRaw(raw).value_or(TreeSpecies::oak);
}

int unlock(TreeSpecies species)
{
    switch (species) {
    case TreeSpecies::oak:
        return 0;
    case TreeSpecies::pine:
        return 3;
    case TreeSpecies::birch:
        return 7;
    case TreeSpecies::maple:
        return 14;
    case TreeSpecies::blossom:
        return 30;
    case TreeSpecies::ancient:
        return 60;
    case TreeSpecies::golden:
        return 100;
    }
    // Reached only for a value outside the enumerators, such as an out-of-range cast.
    return 0;
}

TreeSpecies forStreak(std::int64_t streak)
{
    // Searching from the top finds the highest unlocked species: a streak of 10 passes maple at 14
    // and stops at birch at 7.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (unlock(*it) <= streak)
            return *it;
    }
    // Reached only for a negative streak, since oak unlocks at 0.
    return TreeSpecies::oak;
}

} // namespace TreeSpeciesTable

namespace PlantStages {

std::optional<PlantStage> fromRaw(std::int64_t raw)
{
    if (raw < 0 || raw >= std::int64_t(all.size()))
        return std::nullopt;
    return all[std::size_t(raw)];
}

double threshold(PlantStage stage)
{
    switch (stage) {
    case PlantStage::seed:
        return 0;
    case PlantStage::pemble:
        return 8;
    case PlantStage::seedling:
        return 30;
    case PlantStage::sapling:
        return 55;
    case PlantStage::youngTree:
        return 80;
    case PlantStage::fullTree:
        return 100;
    case PlantStage::blossom:
        return 150;
    }
    return 0;
}

PlantStage forPoints(double points)
{
    // NaN compares false with every threshold and falls through to seed.
    for (auto it = all.rbegin(); it != all.rend() && *it != PlantStage::seed; ++it) {
        if (threshold(*it) <= points)
            return *it;
    }
    return PlantStage::seed;
}

} // namespace PlantStages

namespace GardenMilestones {

std::string title(std::int64_t days)
{
    switch (days) {
    case 3:
        return "First shoots";
    case 7:
        return "One full week";
    case 14:
        return "Two weeks strong";
    case 30:
        return "Grove keeper";
    case 60:
        return "Deep roots";
    case 100:
        return "Golden gardener";
    default:
        // Any number that is not a milestone, including 0 and 1, gets the plain "<n> days" form.
        return std::to_string(days) + " days";
    }
}

std::optional<Next> next(std::int64_t streak)
{
    Next result;
    // With a streak of 10 this stops at 14 with 7 as previous; a streak of 100 or more passes
    // every milestone and returns nothing.
    for (const int days : all) {
        if (days > streak) {
            result.target = days;
            return result;
        }
        result.previous = days;
    }
    return std::nullopt;
}

} // namespace GardenMilestones
