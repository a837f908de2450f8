#pragma once

#include "Modules/Integrations/CalendarNext.h"
#include "Modules/Voice/VoiceDesktop.h"

#include <CorvelCore/VoiceIntent.h>

#include <QList>
#include <QString>

#include <chrono>
#include <optional>
#include <system_error>

class SystemState;

// The assistant's actions on the system's switches, the day's agenda and
// running apps, as rules on what they are given: each answers the sentence
// the assistant says.
namespace VoiceActions {

// Switches Wi-Fi, Bluetooth, the dark style or keep-awake to `on` (the other
// way when none), touching the system only when it is not so already. A
// switch the computer does not have (no Bluetooth adapter, a desktop without
// a dark style setting) is refused: `switched` is false.
struct Switched {
    QString reply;
    bool switched = true;
};
Switched toggle(corvel::VoiceIntent::Setting setting, std::optional<bool> on, SystemState& system);

// What the spoken agenda reads.
struct Agenda {
    bool calendarAllowed = false;
    QList<CalendarNext::Event> events; // today's remaining events, by start
    int plannerToday = 0;              // open planner tasks for today
    bool remindersAllowed = false;
    int reminders = 0; // today's open reminders
};
// The event under way, the next one and how many follow, and the open tasks;
// times in the local zone.
QString agendaLine(const Agenda& agenda, std::chrono::system_clock::time_point now);

// The running app that best matches a spoken name: an equal name, a prefix,
// a word prefix or initials (a fuzzy score of 400 or more), never this app
// itself; the first of the best wins.
std::optional<qsizetype> bestRunning(const QString& spokenName, const QList<VoiceDesktop::Running>& apps,
                                     const std::optional<QString>& ownBundleID);

// Each word with its first letter upper case and the rest lower case.
QString capitalized(const QString& text);

// Why what the assistant said it saved (`what`: "notes", "tasks") is kept
// only until Quelby quits, from its save's error: a lower-case phrase.
QString unsavedReason(const QString& what, const std::error_code& error);

} // namespace VoiceActions
