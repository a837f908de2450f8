#pragma once

#include "Base/VersionedFile.h"
#include "Modules/Tasks/TaskRef.h"

#include <CorvelCore/Calendar.h>
#include <CorvelCore/Json.h>

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The evening review of one day, once finished.
struct DayReview {
    corvel::SysTime at;
    int doneCount = 0;
    int plannedCount = 0;
    int focusMinutes = 0;
    std::vector<TaskRef> carried; // the open entries carried to the next day
    bool operator==(const DayReview&) const = default;
};

// One day's plan: the planner tasks and reminders chosen for it.
struct DayPlan {
    std::string day; // its day key
    std::vector<TaskRef> tasks;
    corvel::SysTime created; // first planned ("createdAt")
    std::optional<DayReview> review;
    // Titles of planned reminders, so one that left the list still shows its name.
    std::map<QString, QString> reminderTitles;
    std::vector<QString> doneReminders; // planned reminders seen completed
    bool operator==(const DayPlan&) const = default;
};

struct PlanPrefs {
    bool promptOn = true;  // ask each morning to plan the day
    bool reviewOn = false; // offer the evening review
    int reviewAt = 1080;   // minutes after midnight, 0-1439
    int maxPlanned = 5;    // suggestions picked by default, 1-12
    bool operator==(const PlanPrefs&) const = default;
};

// The daily plan's document ("plans.json"): each day's plan by day key, the
// prompts' bookkeeping and the settings.
struct PlanBook {
    std::map<std::string, DayPlan> plans;
    std::optional<std::string> lastPromptDay;
    std::optional<std::string> lastReviewPromptDay;
    std::optional<corvel::SysTime> snoozedUntil;
    int snoozes = 0; // snoozes on the day of lastPromptDay
    PlanPrefs prefs;
    bool operator==(const PlanBook&) const = default;
};

// A planned task as the plan views show it (never stored).
struct PlannedEntry {
    TaskRef ref = TaskRef::reminder(QString());
    QString title;
    bool done = false;
    // "p:" and the planner task's id in upper case, or "r:" and the reminder's identifier.
    QString key() const;
    bool operator==(const PlannedEntry&) const = default;
};

// Every field is read on its own (a field of the wrong kind takes its
// default); a day plan needs its "day", and a day whose plan cannot be read is
// dropped alone. Only a payload that is no object fails.
void to_json(corvel::Json& json, const PlanBook& book);
void from_json(const corvel::Json& json, PlanBook& book);

// Writes the plan book and remembers how its file loaded. Made only in runs
// that keep files; a file from a newer build (or one that could not be read)
// is never written over. GUI thread.
class PlanStore {
public:
    // How far back days are kept in the file.
    static constexpr int keptDays = 120;

    explicit PlanStore(std::filesystem::path file, DocumentFile::Clock clock = {});

    LoadStatus status() const { return m_status; }
    const VersionedFile<PlanBook>& file() const { return m_file; }

    // Reads the file once: the book, or none (missing, newer, damaged: set aside).
    std::optional<PlanBook> load();
    // Writes the book without the days older than 120 days before `now` (the
    // book passed in keeps them), off the GUI thread, unless the file is held
    // (file().held()). A failed write is dropped; fresh and damaged become ok.
    void save(const PlanBook& book, corvel::SysTime now, const corvel::Calendar& calendar);
    // Waits for the saves asked for so far.
    void flush();

private:
    VersionedFile<PlanBook> m_file;
    LoadStatus m_status = LoadStatus::fresh;
    QueuedWrites m_writes; // last: its destructor waits for the saves under way
};
