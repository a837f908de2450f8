#pragma once

#include "Modules/Focus/FocusBook.h"
#include "Modules/Garden/Trees.h"

#include <CorvelCore/Calendar.h>

#include <optional>
#include <vector>

// One badge and its coin reward.
struct FocusAchievement {
    QString id;
    QString title;
    std::int64_t coins = 0;

    bool operator==(const FocusAchievement&) const = default;
};

// The small game economy of focus sessions: badges, the tree streak, owned
// species and the stage a growing tree shows. Pure rules; the clock and the
// calendar are passed in.
namespace FocusEconomy {

// The twelve badges in display order, which is also the order new ones are reported in.
std::vector<FocusAchievement> allAchievements();
// The badge with exactly this id.
std::optional<FocusAchievement> achievement(const QString& id);

// The badges the book qualifies for and has not been given yet, in table
// order; never "plannedDay", which only the daily plan grants.
std::vector<FocusAchievement> newAchievements(const FocusBook& book, FocusTime now,
                                              const corvel::Calendar& calendar);

// Consecutive days, ending with today, on each of which a completed session ended.
int treeStreak(const std::vector<FocusRecord>& records, FocusTime now, const corvel::Calendar& calendar);

// The species the user may plant, in species order: oak, those the garden's
// longest streak unlocks, and those bought.
std::vector<TreeSpecies> owned(std::int64_t longestStreak, const std::vector<std::int64_t>& bought);
bool owns(TreeSpecies species, std::int64_t longestStreak, const std::vector<std::int64_t>& bought);

// The stage of a tree at a progress of 0-1 that will end at `final`: equal
// steps through the stages below, the final one only at 1.
PlantStage stage(double progress, PlantStage final);

} // namespace FocusEconomy
