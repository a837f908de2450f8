#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The trees a user can grow, the growth stages a plant passes through and the
// garden's streak milestones: fixed tables shared by focus sessions and the
// garden. Stored everywhere by their raw values (the enumerators' integers).
enum class TreeSpecies { oak, pine, birch, maple, blossom, ancient, golden };

namespace TreeSpeciesTable {

inline constexpr std::array<TreeSpecies, 7> all{
    TreeSpecies::oak,     TreeSpecies::pine,    TreeSpecies::birch, TreeSpecies::maple,
    TreeSpecies::blossom, TreeSpecies::ancient, TreeSpecies::golden};

inline int raw(TreeSpecies species)
{
    return static_cast<int>(species);
}

// The species of a raw value 0-6; nothing for any other integer.
std::optional<TreeSpecies> fromRaw(std::int64_t raw);
// fromRaw, with oak for a value that names no species.
TreeSpecies fromRawOrOak(std::int64_t raw);

// The garden streak, in days, at which the species is available without buying it.
int unlock(TreeSpecies species);

// The last species whose unlock streak the streak reaches; oak below 3 days.
TreeSpecies forStreak(std::int64_t streak);

} // namespace TreeSpeciesTable

enum class PlantStage { seed, pemble, seedling, sapling, youngTree, fullTree, blossom };

namespace PlantStages {

inline constexpr std::array<PlantStage, 7> all{
    PlantStage::seed,      PlantStage::pemble,   PlantStage::seedling, PlantStage::sapling,
    PlantStage::youngTree, PlantStage::fullTree, PlantStage::blossom};

inline int raw(PlantStage stage)
{
    return static_cast<int>(stage);
}

std::optional<PlantStage> fromRaw(std::int64_t raw);

// The day's points at which the stage begins.
double threshold(PlantStage stage);

// The highest stage whose threshold the points reach; seed for negative or NaN points.
PlantStage forPoints(double points);

} // namespace PlantStages

// The streak days worth a card of their own.
namespace GardenMilestones {

inline constexpr std::array<int, 6> all{3, 7, 14, 30, 60, 100};

// The milestone's title; "<n> days" for any other number (no singular form).
std::string title(std::int64_t days);

struct Next {
    int target = 0;   // the first milestone above the streak
    int previous = 0; // the last one reached, 0 below the first
    bool operator==(const Next&) const = default;
};

// Nothing once the streak has reached the last milestone.
std::optional<Next> next(std::int64_t streak);

} // namespace GardenMilestones
