#pragma once

#include "Modules/Tasks/TaskRef.h"

#include <CorvelCore/Json.h>

#include <QColor>
#include <QString>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

// The value types of focus sessions and their stored forms. Every reader is
// lenient: a field that is missing, of the wrong type or outside its
// vocabulary takes its default, so a book from an older or newer build or a
// hand edit still loads. Only what identifies a thing is required (a record's
// or running session's "start", a tag's "id"); without it the reader throws
// the JSON library's error.

using FocusTime = std::chrono::system_clock::time_point;

enum class FocusMode { timer, stopwatch };
enum class FocusOutcome { completed, gaveUp, interrupted };

std::string_view rawValue(FocusMode mode);
std::string_view rawValue(FocusOutcome outcome);
std::optional<FocusMode> focusModeFromRaw(std::string_view raw);
std::optional<FocusOutcome> focusOutcomeFromRaw(std::string_view raw);

// One finished focus session.
struct FocusRecord {
    QUuid id; // given by whoever makes the record (a fresh random one)
    FocusTime start;
    FocusTime end;
    std::int64_t plannedSeconds = 0;
    std::int64_t focusedSeconds = 0; // pauses excluded
    FocusMode mode = FocusMode::timer;
    FocusOutcome outcome = FocusOutcome::completed;
    std::optional<QString> tagID;
    QString note;
    std::int64_t species = 0;    // a TreeSpecies raw value
    std::int64_t finalStage = 0; // a PlantStage raw value
    std::int64_t coins = 0;      // the session's own coins, badges not included
    std::optional<TaskRef> task;
    bool deep = false;

    bool operator==(const FocusRecord&) const = default;
};

// The focus session in progress, as kept in its own file while it runs.
struct RunningFocus {
    // Stored as its raw text; the values of FocusSession::Phase.
    enum class Phase { idle, focus, shortBreak, longBreak };
    static std::string_view rawValue(Phase phase);
    static std::optional<Phase> phaseFromRaw(std::string_view raw);

    QUuid id; // given by whoever plants the session (a fresh random one)
    Phase phase = Phase::focus;
    FocusTime start;
    std::int64_t plannedSeconds = 0; // 0 for a stopwatch
    double pausedSeconds = 0;        // pauses already ended
    std::optional<FocusTime> pausedAt;
    std::optional<QString> pauseReason; // "user", "sleep" or "relaunch"
    bool pauseUsed = false;
    FocusMode mode = FocusMode::timer;
    std::optional<QString> tagID;
    QString note;
    std::int64_t species = 0;
    std::optional<TaskRef> task;
    bool deep = false;
    bool strict = false;
    FocusTime heartbeat; // the last moment a running app confirmed the session
    // The record this session is being ended with, written before the book is
    // saved: a restart that finds it knows the ending was decided and, by the
    // record's id, whether the book already holds it.
    std::optional<FocusRecord> ending;

    bool operator==(const RunningFocus&) const = default;
};

// A tag the user puts on sessions.
struct FocusTag {
    QString id;
    QString name;
    QString tint = QStringLiteral("lime");
    bool archived = false;

    // The six tags of a new book.
    static std::vector<FocusTag> defaults();
    // The seven tint names.
    static bool isTint(const QString& tint);
    // The palette colour of the tint; anything unknown, "lime" included, is lime.
    QColor color() const;

    bool operator==(const FocusTag&) const = default;
};

// The focus settings, kept in the book.
struct FocusPrefs {
    int minutes = 25;
    int breakMinutes = 5;
    int longBreakMinutes = 15;
    bool autoBreak = false;
    QString sound = QStringLiteral("off"); // an AmbientSound raw value
    double volume = 0.5;
    bool deepByDefault = false;
    std::vector<int> reminders; // minutes after local midnight
    int dailyGoalMinutes = 120;
    std::optional<QString> lastTagID = QStringLiteral("work");
    std::int64_t species = 0;

    bool operator==(const FocusPrefs&) const = default;
};

// Everything the focus feature keeps across launches: the payload of "focus.json".
struct FocusBook {
    std::vector<FocusRecord> records; // in the order they were appended
    std::vector<FocusTag> tags = FocusTag::defaults();
    std::int64_t coins = 0;
    std::vector<std::int64_t> bought;          // TreeSpecies raw values
    std::map<QString, FocusTime> achievements; // badge id to when it was earned
    FocusPrefs prefs;

    bool operator==(const FocusBook&) const = default;
};

void to_json(corvel::Json& json, const FocusRecord& record);
void from_json(const corvel::Json& json, FocusRecord& record);
void to_json(corvel::Json& json, const RunningFocus& running);
void from_json(const corvel::Json& json, RunningFocus& running);
void to_json(corvel::Json& json, const FocusTag& tag);
void from_json(const corvel::Json& json, FocusTag& tag);
void to_json(corvel::Json& json, const FocusPrefs& prefs);
void from_json(const corvel::Json& json, FocusPrefs& prefs);
void to_json(corvel::Json& json, const FocusBook& book);
void from_json(const corvel::Json& json, FocusBook& book);
