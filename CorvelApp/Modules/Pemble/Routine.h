#pragma once

#include <CorvelCore/Calendar.h>
#include <CorvelCore/Json.h>

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

// A global hot key of a routine: a modifier set and one key, "A" to "Z" or "0" to "9".
struct RoutineHotkey {
    enum class Mods { controlOption, controlOptionShift, commandControl };
    Mods mods = Mods::controlOption;
    QString key;

    bool operator==(const RoutineHotkey&) const = default;

    static QString rawValue(Mods mods);
    static std::optional<Mods> modsFromRawValue(const QString& raw);
    // The key's position in the table of the 36 keys, exactly as stored
    // (a lower-case letter has none and is not registered).
    std::optional<std::uint32_t> keyCode() const;
    std::uint32_t modifiers() const;

    corvel::Json toJson() const;
    static std::optional<RoutineHotkey> fromJson(const corvel::Json& json);
};

// A named goal for the computer-use agent, started by its name or trigger,
// a hot key, the command palette or a schedule.
struct Routine {
    QUuid id;
    QString name;
    QString goal;
    QString trigger;
    std::optional<RoutineHotkey> hotkey;
    std::optional<QString> templateKey;

    bool operator==(const Routine&) const = default;

    // Name and goal are both non-empty once trimmed.
    bool isValid() const;
    // The four starting routines.
    static const std::vector<Routine>& templates();

    corvel::Json toJson() const;
    // Nothing when a required key is missing or a value has the wrong type; an
    // unreadable hot key only drops the hot key.
    static std::optional<Routine> fromJson(const corvel::Json& json);
};

// When a routine runs by itself: every day, Monday to Friday, or once.
struct Schedule {
    enum class Kind { daily, weekdays, once };
    QUuid id;
    QUuid routineID;
    Kind kind = Kind::daily;
    int hour = 9;
    int minute = 0;
    std::optional<corvel::SysTime> onceDate;
    bool enabled = true;
    corvel::SysTime created;
    std::optional<corvel::SysTime> lastFired;

    bool operator==(const Schedule&) const = default;

    // The next run strictly after `after`, or none.
    std::optional<corvel::SysTime> nextRun(corvel::SysTime after, const corvel::Calendar& calendar) const;

    corvel::Json toJson() const;
    static std::optional<Schedule> fromJson(const corvel::Json& json);
};

// Which routine a spoken or typed request names.
namespace RoutineMatcher {

std::optional<Routine> match(const QString& text, const std::vector<Routine>& routines);

} // namespace RoutineMatcher
