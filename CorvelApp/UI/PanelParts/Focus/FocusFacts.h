#pragma once

#include "Modules/Focus/FocusSession.h"
#include "Modules/Tasks/TaskRef.h"

#include <QColor>
#include <QString>
#include <QUuid>

#include <chrono>
#include <optional>
#include <vector>

class PlannerStore;

// What the focus and break activities read of the focus session and the
// planner at one moment, so their rules run without either.
struct FocusFacts {
    using TimePoint = std::chrono::system_clock::time_point;

    struct Tag {
        QString id;
        QString name;
        QString tint; // "leaf", "teal", "sun", "moss", "coral", "plum" ...
        bool archived = false;
        bool operator==(const Tag&) const = default;
    };
    struct Task {
        QUuid id;
        QString title;
        bool operator==(const Task&) const = default;
    };

    FocusSession::Phase phase = FocusSession::Phase::idle;
    bool running = false;         // a session (focus or break) is in progress
    bool stopwatch = false;       // it counts up
    double elapsed = 0;           // focused seconds so far, pauses left out
    double remaining = 0;         // seconds left of the focus or break, never below 0
    std::optional<double> paused; // seconds left while paused
    int stage = 3;                // PlantStage reached (sapling)
    int species = 0;              // TreeSpecies (oak)
    std::optional<QString> tagID;
    std::optional<TaskRef> task;
    int plannedSeconds = 0;
    bool strict = false;           // giving up needs a 2-second hold
    bool canPause = true;          // the one pause is unused, or a break, or paused
    bool canCancelFree = false;    // within the first 10 focused seconds
    bool stopNeedsConfirm = false; // giving up needs a second tap
    std::vector<Tag> activeTags;   // not archived, in book order
    std::vector<Tag> bookTags;     // all, archived ones too
    std::vector<Task> plannerTasks;

    bool isPaused() const { return paused.has_value(); }
    bool operator==(const FocusFacts&) const = default;
};

// Reads the facts from what the session publishes at `at`: its phase, the
// running session (mode, tag, task, plan, strictness, species), the clock
// values, the plant stage, the book's tags and what may be done, and the
// linked planner task's title.
namespace FocusReading {

FocusFacts read(const FocusSession& session, const PlannerStore* planner, FocusFacts::TimePoint at);

} // namespace FocusReading
