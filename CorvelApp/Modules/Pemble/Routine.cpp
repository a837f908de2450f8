/*
 * Converts routines, their hot keys and their schedules to and from JSON, supplies the four
 * starting routines, finds a schedule's next run time and matches a spoken or typed request to a
 * routine. Each fromJson catches every exception and answers nullopt; the store's from_json turns
 * that into a throw so a list drops just that element, except that a bad hot key is dropped alone
 * and its routine kept. Matching makes three passes over the routines in order: exact trigger,
 * exact name, then with a leading verb removed and one edit tolerated for long phrases.
 */
#include "Modules/Pemble/Routine.h"

#include "Base/VersionedFile.h"
#include "Modules/Focus/LenientJson.h"
#include "Modules/Pemble/PembleJson.h"
#include "Modules/Pemble/WakeMatcher.h"

#include <QStringList>

#include <array>
#include <exception>

using corvel::Json;
using corvel::SysTime;

namespace {

using PembleJson::textOf;
using PembleJson::uuidOf;
using PembleJson::uuidText;

} // namespace

QString RoutineHotkey::rawValue(Mods mods)
{
    // These strings are the stored form in routines.json and modsFromRawValue compares against
    // them, so a new Mods must be added both here and to its list, or it never reads back.
    switch (mods) {
    case Mods::controlOption:
        return QStringLiteral("controlOption");
    case Mods::controlOptionShift:
        return QStringLiteral("controlOptionShift");
    case Mods::commandControl:
        return QStringLiteral("commandControl");
    }
    return {};
}

std::optional<RoutineHotkey::Mods> RoutineHotkey::modsFromRawValue(const QString& raw)
{
    for (Mods mods : {Mods::controlOption, Mods::controlOptionShift, Mods::commandControl})
        if (rawValue(mods) == raw)
            return mods;
    return std::nullopt;
}

std::optional<std::uint32_t> RoutineHotkey::keyCode() const
{
    // Letters first, then digits; the hot-key layer maps them to the keyboard's keysyms.
    static const QString keys = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    // Only a single UTF-16 unit qualifies, and its index in keys is the code: "A" gives 0, "Z" 25,
    // "0" 26 and "9" 35; a lowercase letter or any other character is not found and gives nullopt.
    if (key.size() != 1)
        return std::nullopt;
    const qsizetype at = keys.indexOf(key.front());
    if (at < 0)
        return std::nullopt;
    return std::uint32_t(at);
}

std::uint32_t RoutineHotkey::modifiers() const
{
    // A fixed mask per Mods value; 0 comes back only for a value outside the enum.
    switch (mods) {
    case Mods::controlOption:
        return 0x1800;
    case Mods::controlOptionShift:
        return 0x1A00;
    case Mods::commandControl:
        return 0x1100;
    }
    return 0;
}

Json RoutineHotkey::toJson() const
{
    return Json{{"mods", rawValue(mods).toStdString()}, {"key", key.toStdString()}};
}

std::optional<RoutineHotkey> RoutineHotkey::fromJson(const Json& json)
{
    try {
        // An unknown mods string gives nullopt; the key text is not checked here, so a hot key
        // whose key fails keyCode still loads.
        const auto mods = modsFromRawValue(textOf(json, "mods"));
        if (!mods)
            return std::nullopt;
        return RoutineHotkey{*mods, textOf(json, "key")};
    } catch (const std::exception&) {
        return std::nullopt; // the caller drops only the hot key
    }
}

bool Routine::isValid() const
{
    // trimmed() makes a whitespace-only name or goal count as empty.
    return !name.trimmed().isEmpty() && !goal.trimmed().isEmpty();
}

const std::vector<Routine>& Routine::templates()
{
    // Built once on first call, so the returned reference stays valid for the rest of the program;
    // the fixed ids give each template the same identity on every launch.
    static const std::vector<Routine> starting = {
        {QUuid(QStringLiteral("5A1E0001-0000-4000-8000-000000000001")), QStringLiteral("Start my day"),
         QStringLiteral(
             "Open the Calendar app and tell me what is on my calendar today in one or two sentences. Then "
             "open a notes app. Then open the Clocks app and start a 25 minute timer."),
         QStringLiteral("start my day"), std::nullopt, QStringLiteral("start-day")},
        {QUuid(QStringLiteral("5A1E0001-0000-4000-8000-000000000002")), QStringLiteral("Wrap up"),
         QStringLiteral(
             "Look at which apps have windows open. In each one that has unsaved work, save it with "
             "Ctrl+S. Do not quit or close anything, and do not send or delete anything. Then tell me "
             "which apps are still open."),
         QStringLiteral("wrap up"), std::nullopt, QStringLiteral("wrap-up")},
        {QUuid(QStringLiteral("5A1E0001-0000-4000-8000-000000000003")), QStringLiteral("Focus mode"),
         QStringLiteral(
             "Turn on Do Not Disturb in the desktop's notification list. If a chat app, a mail app or Slack "
             "is open, ask me before quitting each of them. Then open the Clocks app and start a 25 minute "
             "timer."),
         QStringLiteral("get focused"), std::nullopt, QStringLiteral("focus")},
        {QUuid(QStringLiteral("5A1E0001-0000-4000-8000-000000000004")), QStringLiteral("Clean desktop"),
         QStringLiteral(
             "Show the desktop. Right click an empty spot, then choose the item that arranges the icons, "
             "by type where it offers a choice. Do not delete files, empty the Trash or move anything to "
             "the Trash."),
         QStringLiteral("clean my desktop"), std::nullopt, QStringLiteral("clean-desktop")},
    };
    return starting;
}

Json Routine::toJson() const
{
    // hotkey and templateKey are written only when present, and fromJson reads an absent key back
    // as nullopt.
    Json json{{"id", uuidText(id)},
              {"name", name.toStdString()},
              {"goal", goal.toStdString()},
              {"trigger", trigger.toStdString()}};
    if (hotkey)
        json["hotkey"] = hotkey->toJson();
    if (templateKey)
        json["templateKey"] = templateKey->toStdString();
    return json;
}

std::optional<Routine> Routine::fromJson(const Json& json)
{
    try {
        Routine routine;
        // A missing id gets a fresh random one, so such a routine has a different id on each load
        // until it is saved; a missing trigger reads as empty, which the trigger pass of match
        // skips.
        routine.id = json.contains("id") ? uuidOf(json, "id") : QUuid::createUuid();
        routine.name = textOf(json, "name");
        routine.goal = textOf(json, "goal");
        routine.trigger = json.contains("trigger") ? textOf(json, "trigger") : QString();
        // RoutineHotkey::fromJson catches its own errors, so a bad hot key leaves hotkey nullopt
        // without failing the routine.
        if (const auto it = json.find("hotkey"); it != json.end())
            routine.hotkey = RoutineHotkey::fromJson(*it);
        // An absent templateKey stays nullopt; if reading a present one throws, the whole routine
        // becomes nullopt.
        if (json.contains("templateKey"))
            routine.templateKey = textOf(json, "templateKey");
        return routine;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

namespace {

QString kindText(Schedule::Kind kind)
{
    // These strings must match the ones Schedule::fromJson compares against, or saved schedules
    // stop loading.
    switch (kind) {
    case Schedule::Kind::daily:
        return QStringLiteral("daily");
    case Schedule::Kind::weekdays:
        return QStringLiteral("weekdays");
    case Schedule::Kind::once:
        return QStringLiteral("once");
    }
    return {};
}

} // namespace

std::optional<SysTime> Schedule::nextRun(SysTime after, const corvel::Calendar& calendar) const
{
    // A once schedule runs only at onceDate and only while that is later than after; a past or
    // missing date gives nullopt.
    if (kind == Kind::once) {
        if (onceDate && *onceDate > after)
            return onceDate;
        return std::nullopt;
    }
    // Tries each day's hour:minute from the day of after on: daily at 9:00 with after at 10:00
    // fails today, since 9:00 is not later, and returns tomorrow at 9:00. The weekdays kind
    // accepts only days the calendar numbers 2 to 6. Nine days leave room beyond the longest run
    // of skipped days; if settingTime or adding keeps failing, the result is nullopt.
    SysTime day = calendar.startOfDay(after);
    for (int i = 0; i < 9; ++i) {
        const int weekday = calendar.weekday(day);
        if (kind == Kind::daily || (weekday >= 2 && weekday <= 6)) {
            const auto candidate = calendar.settingTime(hour, minute, 0, day);
            if (candidate && *candidate > after)
                return candidate;
        }
        const auto next = calendar.adding(corvel::CalendarUnit::day, 1, day);
        if (!next)
            return std::nullopt;
        day = calendar.startOfDay(*next);
    }
    return std::nullopt;
}

Json Schedule::toJson() const
{
    Json json{{"id", uuidText(id)},
              {"routineID", uuidText(routineID)},
              {"kind", kindText(kind).toStdString()},
              {"hour", hour},
              {"minute", minute},
              {"enabled", enabled},
              {"created", DocumentDate::toJson(created)}};
    // The optional dates are written only when set.
    if (onceDate)
        json["onceDate"] = DocumentDate::toJson(*onceDate);
    if (lastFired)
        json["lastFired"] = DocumentDate::toJson(*lastFired);
    return json;
}

std::optional<Schedule> Schedule::fromJson(const Json& json)
{
    try {
        Schedule schedule;
        schedule.id = uuidOf(json, "id");
        schedule.routineID = uuidOf(json, "routineID");
        // A kind other than the three known strings drops the schedule.
        const QString kind = textOf(json, "kind");
        if (kind == QLatin1String("daily"))
            schedule.kind = Kind::daily;
        else if (kind == QLatin1String("weekdays"))
            schedule.kind = Kind::weekdays;
        else if (kind == QLatin1String("once"))
            schedule.kind = Kind::once;
        else
            return std::nullopt;
        // A schedule whose hour or minute is not a JSON integer is dropped.
        schedule.hour = json.at("hour").get<int>();
        schedule.minute = json.at("minute").get<int>();
        if (!json.at("hour").is_number_integer() || !json.at("minute").is_number_integer())
            return std::nullopt;
        // enabled and created are required; a failure throws and is caught below.
        schedule.enabled = json.at("enabled").get<bool>();
        schedule.created = DocumentDate::fromJson(json.at("created"));
        // Optional dates that cannot be read are missing; the schedule stays.
        schedule.onceDate = LenientJson::date(LenientJson::member(json, "onceDate"));
        schedule.lastFired = LenientJson::date(LenientJson::member(json, "lastFired"));
        return schedule;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

namespace RoutineMatcher {

namespace {

// Polite words stripped only from the start of a request.
const QStringList leading{QStringLiteral("please"), QStringLiteral("can"), QStringLiteral("could"),
                          QStringLiteral("you")};
// A request starting with one of these is the only kind that reaches the third, fuzzy pass.
const QStringList verbs{QStringLiteral("run"),     QStringLiteral("start"),  QStringLiteral("do"),
                        QStringLiteral("begin"),   QStringLiteral("launch"), QStringLiteral("activate"),
                        QStringLiteral("trigger"), QStringLiteral("play")};
// Removed by squash only inside phrases of two or more tokens.
const QStringList fillers{QStringLiteral("please"), QStringLiteral("can"),  QStringLiteral("could"),
                          QStringLiteral("you"),    QStringLiteral("just"), QStringLiteral("now"),
                          QStringLiteral("my"),     QStringLiteral("the"),  QStringLiteral("routine")};

// A single token is kept even if it is a filler, so "routine" alone stays "routine"; longer
// phrases lose their fillers and are joined without spaces, so [start, my, day] becomes
// "startday".
QString squash(const QStringList& tokens)
{
    if (tokens.size() == 1)
        return tokens.front();
    QString joined;
    for (const QString& token : tokens)
        if (!fillers.contains(token))
            joined += token;
    return joined;
}

} // namespace

std::optional<Routine> match(const QString& text, const std::vector<Routine>& routines)
{
    // If tokens gives [please, run, wrap, up], "please" is stripped, the key "runwrapup" matches
    // no trigger or name, "run" is a verb, and the rest "wrapup" equals the squashed trigger "wrap
    // up", so that routine matches.
    QStringList tokens = WakeMatcher::tokens(text);
    while (!tokens.isEmpty() && leading.contains(tokens.front()))
        tokens.removeFirst();
    if (tokens.isEmpty())
        return std::nullopt;
    // For example [my, routine] squashes to an empty key and returns nullopt below.
    const QString key = squash(tokens);
    // A request made of filler words only names nothing (not even a routine
    // whose name is all fillers).
    if (key.isEmpty())
        return std::nullopt;
    // Triggers are checked across all routines before any name, so a trigger wins over another
    // routine's equal name; within a pass the first routine in order wins.
    for (const Routine& routine : routines)
        if (!routine.trigger.isEmpty() && squash(WakeMatcher::tokens(routine.trigger)) == key)
            return routine;
    for (const Routine& routine : routines)
        if (squash(WakeMatcher::tokens(routine.name)) == key)
            return routine;
    if (!verbs.contains(tokens.front()))
        return std::nullopt;
    const QString rest = squash(tokens.mid(1));
    if (rest.isEmpty())
        return std::nullopt;
    for (const Routine& routine : routines) {
        for (const QString& said : {routine.name, routine.trigger}) {
            if (said.isEmpty())
                continue;
            const QString squashed = squash(WakeMatcher::tokens(said));
            // One edit is tolerated only for squashed phrases of 8 or more UTF-16 units:
            // "startday" (8) also matches "startdy", while "wrapup" (6) must match exactly.
            if (squashed == rest || (squashed.size() >= 8 && WakeMatcher::editDistance(squashed, rest) <= 1))
                return routine;
        }
    }
    return std::nullopt;
}

} // namespace RoutineMatcher
