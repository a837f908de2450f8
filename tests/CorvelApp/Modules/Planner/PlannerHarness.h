/*
 * Shared setup for the planner tests. ny turns New York wall-clock fields into a SysTime, and put
 * writes raw bytes to a path, creating its folders. PlannerHarness opens PlannerStore instances on
 * one temporary file, with a clock held in the member now that a test may move between calls.
 * Opening again on the same file reloads whatever an earlier store flushed.
 */
#pragma once

#include "Modules/Planner/PlannerStore.h"

#include "TempDir.h"
#include "TestCalendars.h"
#include "TextFiles.h"

#include <fstream>
#include <sstream>
#include <string>

namespace corvel::test {

using SysTime = corvel::SysTime;

// New York local time (daylight saving starts there on 2025-03-09).
inline SysTime ny(int y, int m, int d, int hour = 0, int minute = 0)
{
    return *newYork().date({y, m, d, hour, minute, 0});
}

inline void put(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A planner in a temporary support folder on a hand-set clock: Friday
// 2025-03-07, 10:00 in New York.
class PlannerHarness {
public:
    TempDir dir;
    SysTime now = ny(2025, 3, 7, 10);
    // This line depends on dir being declared first, so that dir.path() exists when file is
    // initialised.
    std::filesystem::path file = dir.path() / "planner.json";

    std::unique_ptr<PlannerStore> open(bool persists = true)
    {
        PlannerStore::Setup setup;
        setup.file = file;
        setup.persists = persists;
        // The lambdas capture this and read now on every call, so a store sees a change to now at
        // once. The harness must outlive every store it opens.
        setup.clock = [this] { return now; };
        setup.calendar = [] { return newYork(); };
        setup.fileClock = [this] { return now; };
        return std::make_unique<PlannerStore>(setup);
    }

    static PlannerStore::Task task(QString title, std::optional<SysTime> due = std::nullopt, bool hasTime = false,
                                   int priority = 0)
    {
        PlannerStore::Task t;
        t.title = std::move(title);
        t.due = due;
        t.hasTime = hasTime;
        t.priority = priority;
        // The creation time is fixed, so comparisons and inbox ordering do not depend on the real
        // clock.
        t.created = ny(2025, 3, 1, 8);
        return t;
    }
};

} // namespace corvel::test
