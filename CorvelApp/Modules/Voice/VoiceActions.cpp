/*
 * Helpers that turn the assistant's actions into the sentence it says. Each takes everything as
 * arguments, and only toggle touches the system, through the SystemState it is given. toggle reads
 * one switch, flips it only when it differs from the wanted state and words the result. agendaLine
 * builds the spoken agenda from a snapshot, and bestRunning picks a running app by fuzzy score.
 * capitalized and unsavedReason shape text for speech.
 */
#include "Modules/Voice/VoiceActions.h"

#include "Modules/System/SystemState.h"

#include <CorvelCore/FileError.h>
#include <CorvelCore/Fuzzy.h>

#include <QDateTime>
#include <QLocale>
#include <QStringList>

using corvel::VoiceIntent;

namespace {

// The lowest fuzzy score bestRunning accepts; any app scoring below it is never returned.
constexpr int spokenAppBar = 400;

// Formats a time point in the local zone as a US English 12-hour clock; an instant at 14:05 local
// time reads "2:05 PM".
QString clock(std::chrono::system_clock::time_point moment)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(QDateTime::fromMSecsSinceEpoch(ms).time(), QStringLiteral("h:mm AP"));
}

} // namespace

VoiceActions::Switched VoiceActions::toggle(VoiceIntent::Setting setting, std::optional<bool> on,
                                            SystemState& system)
{
    // Unavailable switches are refused before anything is read, with switched set to false in the
    // result.
    if (setting == VoiceIntent::Setting::bluetooth && !system.bluetoothAvailable())
        return {QStringLiteral("This computer has no Bluetooth I can switch."), false};
    if (setting == VoiceIntent::Setting::darkMode && !system.canSwitchDarkMode())
        return {QStringLiteral("I can't switch the dark style of this desktop."), false};
    bool current = false;
    switch (setting) {
    case VoiceIntent::Setting::wifi:
        current = system.wifiOn();
        break;
    case VoiceIntent::Setting::bluetooth:
        current = system.bluetoothOn();
        break;
    case VoiceIntent::Setting::darkMode:
        current = system.darkMode();
        break;
    case VoiceIntent::Setting::keepAwake:
        current = system.keepAwake();
        break;
    }
    // With no explicit value the request is a flip: Wi-Fi currently on and `on` empty gives wanted
    // false.
    const bool wanted = on.value_or(!current);
    // The system only offers toggles, so calling one when the state already matches would undo the
    // request.
    if (wanted != current) {
        switch (setting) {
        case VoiceIntent::Setting::wifi:
            system.toggleWifi();
            break;
        case VoiceIntent::Setting::bluetooth:
            system.toggleBluetooth();
            break;
        case VoiceIntent::Setting::darkMode:
            system.toggleDarkMode();
            break;
        case VoiceIntent::Setting::keepAwake:
            system.toggleKeepAwake();
            break;
        }
    }
    // The reply words the wanted state without reading the setting back.
    switch (setting) {
    case VoiceIntent::Setting::wifi:
        return {wanted ? QStringLiteral("Wi-Fi is on.") : QStringLiteral("Wi-Fi is off.")};
    case VoiceIntent::Setting::bluetooth:
        return {wanted ? QStringLiteral("Bluetooth is on.") : QStringLiteral("Bluetooth is off.")};
    case VoiceIntent::Setting::darkMode:
        return {wanted ? QStringLiteral("Dark mode is on.") : QStringLiteral("Light mode is on.")};
    case VoiceIntent::Setting::keepAwake:
        return {wanted ? QStringLiteral("I'll keep your computer awake.")
                       : QStringLiteral("Your computer can sleep again.")};
    }
    return {};
}

QString VoiceActions::agendaLine(const Agenda& agenda, std::chrono::system_clock::time_point now)
{
    if (!agenda.calendarAllowed)
        return QStringLiteral("I can't see your calendar yet. Click Connect Calendar on Today and allow it.");
    QStringList sentences;
    for (const CalendarNext::Event& event : agenda.events) {
        // Only the first event under way is read, even if several overlap.
        if (event.start <= now && event.end > now) {
            sentences << QStringLiteral("Now: %1, until %2.").arg(event.title, clock(event.end));
            break;
        }
    }
    // Events are given ordered by start, so the front of upcoming is the next one.
    QList<CalendarNext::Event> upcoming;
    for (const CalendarNext::Event& event : agenda.events)
        if (event.start > now)
            upcoming.push_back(event);
    if (!upcoming.isEmpty()) {
        const CalendarNext::Event& next = upcoming.front();
        const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(next.start - now).count();
        QString sentence = QStringLiteral("Next: %1 at %2").arg(next.title, clock(next.start));
        // Minutes are truncated. An event 45 minutes away reads "Next: X at 3:00 PM, in 45
        // minutes."; from 120 minutes on, the sentence just ends after the time.
        sentence += minutes > 119 ? QStringLiteral(".") : QStringLiteral(", in %1 minutes.").arg(minutes);
        sentences << sentence;
        // Four upcoming events, for example, add "Then 3 more today."
        if (upcoming.size() >= 2)
            sentences << QStringLiteral("Then %1 more today.").arg(upcoming.size() - 1);
    }
    // This fallback only appears when there is neither a current nor an upcoming event.
    if (sentences.isEmpty())
        sentences << QStringLiteral("Nothing else on your calendar today.");
    // Reminders count only when remindersAllowed is set; 2 planner tasks and 1 reminder give "And
    // 3 tasks left today.", and exactly 1 drops the "s".
    const int tasks = agenda.plannerToday + (agenda.remindersAllowed ? agenda.reminders : 0);
    if (tasks > 0)
        sentences << QStringLiteral("And %1 task%2 left today.")
                         .arg(tasks)
                         .arg(tasks == 1 ? QString() : QStringLiteral("s"));
    return sentences.join(QLatin1Char(' '));
}

std::optional<qsizetype> VoiceActions::bestRunning(const QString& spokenName,
                                                   const QList<VoiceDesktop::Running>& apps,
                                                   const std::optional<QString>& ownBundleID)
{
    // Only the query is lowered; app names go to Fuzzy::score as they are.
    const std::string query = spokenName.toLower().toStdString();
    std::optional<qsizetype> best;
    int bestScore = 0;
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const VoiceDesktop::Running& app = apps.at(i);
        // An app without an id is never taken for this one, which has its id
        // when it has one (and is left out of the running list by process).
        if (!app.regular || (ownBundleID && app.bundleID == ownBundleID) || app.name.isEmpty())
            continue;
        const std::optional<int> score = corvel::Fuzzy::score(query, app.name.toStdString());
        // Strictly greater keeps the earlier app on a tie: two apps both scoring 500 return the
        // lower index.
        if (score && *score >= spokenAppBar && (!best || *score > bestScore)) {
            best = i;
            bestScore = *score;
        }
    }
    return best;
}

QString VoiceActions::capitalized(const QString& text)
{
    // Lowering first turns "HELLO wORLD" into "Hello World"; any whitespace, tabs included, starts
    // a new word.
    QString out = text.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (c.isSpace()) {
            start = true;
        } else if (start) {
            c = c.toUpper();
            start = false;
        }
    }
    return out;
}

QString VoiceActions::unsavedReason(const QString& what, const std::error_code& error)
{
    // Each known file error gets its own phrase; any other error falls back to its system message.
    if (error == corvel::FileError::folderRefused)
        return QStringLiteral("your %1 folder could not be used when Quelby started").arg(what);
    if (error == corvel::FileError::heldReadOnly)
        return QStringLiteral("your %1 file could not be read, so it is left as it is").arg(what);
    if (error == corvel::FileError::changedSinceRead)
        return QStringLiteral("your %1 file was replaced by something else since Quelby read it, so it is left as it is")
            .arg(what);
    return QStringLiteral("it could not be saved (%1)").arg(QString::fromStdString(error.message()));
}
