// The requests that act beyond the sound, media, timer, notes and focus:
// the display and the system's switches, tasks, apps, pages and addresses,
// the agenda, meetings, the weather and the system's tools.
#include "Modules/Voice/VoiceState.h"

#include "Modules/Integrations/CalendarNext.h"
#include "Modules/Planner/PlannerStore.h"
#include "Modules/System/SystemState.h"
#include "Modules/Tasks/TasksState.h"
#include "Modules/Voice/VoiceActions.h"
#include "Modules/Weather/WeatherState.h"

#include <CorvelCore/Calculator.h>
#include <CorvelCore/QuickAdd.h>

#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>

using corvel::VoiceIntent;

namespace {

// Each up or down moves one eighth of the range: 0.5 up gives 0.625, spoken as 63 percent.
constexpr double dispatchLevelStep = 0.125;
// A reading fetched an hour or more ago is treated as stale.
constexpr double freshWeatherSeconds = 3600;
// Together with weatherPolls: checks every quarter second, at most 40 times, so a wait lasts about
// ten seconds before the agent takes over.
constexpr double weatherPollSeconds = 0.25;
constexpr int weatherPolls = 40;

// The user's own words are appended after this text.
const QString briefPrompt = QStringLiteral(
    "Give me a short spoken brief of my day from the context: what is happening now, what is next, the most "
    "important tasks, and one practical suggestion. The request was: ");

int percentOf(double value)
{
    // std::lround rounds halves away from zero: 0.625 gives 63.
    return int(std::lround(value * 100));
}

// A set level is clamped into [0, 1]; up and down stop at the ends, so 0.95 up gives 1.0. The
// trailing return only serves a kind outside the three.
double steppedLevel(const VoiceIntent::Level& level, double current)
{
    switch (level.kind) {
    case VoiceIntent::Level::Kind::set:
        return std::clamp(level.value, 0.0, 1.0);
    case VoiceIntent::Level::Kind::up:
        return std::min(current + dispatchLevelStep, 1.0);
    case VoiceIntent::Level::Kind::down:
        return std::max(current - dispatchLevelStep, 0.0);
    }
    return current;
}

std::chrono::system_clock::time_point timePoint(const QDateTime& moment)
{
    // Goes through milliseconds since the epoch, so precision finer than a millisecond is lost.
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(moment.toMSecsSinceEpoch()));
}

QDateTime local(corvel::SysTime moment)
{
    // fromMSecsSinceEpoch without a zone gives local time, which the date comparisons in addTask
    // rely on.
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count());
}

QString english(const QDateTime& moment, const QString& pattern)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(moment, pattern);
}

} // namespace

// Returns an answer to speak now, or std::nullopt when the reply is not given here (typing, a
// page, the agent or a goal). A case that breaks out because its target is missing falls through
// to the goal at the end instead of refusing.
std::optional<VoiceState::Answer> VoiceState::performOnDesktop(const VoiceIntent& intent, const QString& text)
{
    using Kind = VoiceIntent::Kind;
    const QString payload = QString::fromStdString(intent.text);
    // May be null: brightness, settings, lock and display-off then break out to the goal fallback.
    SystemState* system = m_targets.system;
    switch (intent.kind) {
    case Kind::brightness: {
        if (!system)
            break;
        if (!system->brightnessAvailable())
            return Answer{QStringLiteral("I can't change the brightness of this display."), false};
        // With the display at 0.9, "up" gives 1.0 and the reply says 100 percent.
        const double level = steppedLevel(intent.level, system->brightness());
        system->setBrightness(level);
        return QStringLiteral("Brightness is at %1 percent.").arg(percentOf(level));
    }
    case Kind::setting:
        if (!system)
            break;
        {
            // Whether the switch actually changed becomes the answer's flag.
            const VoiceActions::Switched switched = VoiceActions::toggle(intent.setting, intent.on, *system);
            return Answer{switched.reply, switched.switched};
        }
    case Kind::type:
        // type() ends with its own finish calls, so nothing is returned here.
        type(payload);
        return std::nullopt;
    case Kind::addTask:
        return addTask(payload);
    case Kind::open:
        // open() answers only for an app, folder, known site or web address; anything else goes on
        // with the whole original text.
        if (const auto reply = open(payload))
            return *reply;
        startGoal(text, Source::voice);
        return std::nullopt;
    case Kind::quit: {
        const QList<VoiceDesktop::Running> running =
            m_desktop.runningApps ? m_desktop.runningApps() : QList<VoiceDesktop::Running>();
        // best is an index into `running`, so the same list must be used to look the app up below.
        const auto best = VoiceActions::bestRunning(payload, running, m_desktop.ownBundleID);
        if (!best)
            return Answer{VoiceActions::capitalized(payload) + QStringLiteral(" isn't open.")};
        if (!m_desktop.quitApp)
            return Answer{QStringLiteral("I can't close apps here."), false};
        const VoiceDesktop::Running& app = running.at(*best);
        m_desktop.quitApp(app);
        // Falls back to the spoken name when the running app has none.
        return QStringLiteral("Closed %1.").arg(app.name.isEmpty() ? payload : app.name);
    }
    case Kind::page:
        showPage(payload);
        return std::nullopt;
    case Kind::calculate: {
        // An expression the calculator cannot evaluate goes to the agent with the full text
        // instead of a refusal.
        const std::optional<double> value = corvel::Calculator::evaluate(payload.toStdString());
        if (!value) {
            startAgent(text);
            return std::nullopt;
        }
        const QString result = QString::fromStdString(corvel::Calculator::format(*value));
        if (!m_desktop.copyText)
            return QStringLiteral("That's %1.").arg(result);
        // Copies the same formatted text that is spoken.
        m_desktop.copyText(result);
        return QStringLiteral("That's %1. I copied it for you.").arg(result);
    }
    case Kind::lock:
        if (!system)
            break;
        // The QPointer lets the delayed call skip the lock if SystemState is destroyed before it
        // fires.
        later(0.9, [system = QPointer<SystemState>(system)] {
            if (system)
                system->lockScreen();
        });
        return QStringLiteral("Locking your computer.");
    case Kind::displayOff:
        if (!system)
            break;
        // Same guarded delay as the lock above, with its own wait.
        later(1.6, [system = QPointer<SystemState>(system)] {
            if (system)
                system->sleepDisplay();
        });
        return QStringLiteral("Turning the screen off.");
    case Kind::screenshot:
        // All three must hold: both bindings present and a tool found right now.
        if (!m_desktop.takeScreenshot || !m_desktop.canTakeScreenshot || !m_desktop.canTakeScreenshot())
            return Answer{QStringLiteral("I can't find a screenshot tool on this computer."), false};
        // Captures a copy of the function, so the later call does not read m_desktop again.
        later(0.9, [shot = m_desktop.takeScreenshot] { shot(); });
        return QStringLiteral("Taking a screenshot.");
    case Kind::sleep:
        if (!m_desktop.run)
            return Answer{QStringLiteral("I can't put this computer to sleep."), false};
        // logind's suspend, as the session's own menu does.
        later(1.8, [run = m_desktop.run] { run(QStringLiteral("systemctl"), {QStringLiteral("suspend")}); });
        return QStringLiteral("Putting your computer to sleep. Good night.");
    case Kind::missionControl:
        // The panel's apps page lists every running app's windows.
        if (!m_desktop.showPage)
            return Answer{QStringLiteral("I can't show your windows here."), false};
        // showPage also closes the voice view, so there is no spoken reply.
        showPage(QStringLiteral("apps"));
        return std::nullopt;
    case Kind::weather:
        // May return nothing and keep polling until a fresh reading arrives.
        return weatherReport(text);
    case Kind::agenda: {
        if (!m_targets.calendar)
            break;
        VoiceActions::Agenda agenda;
        // Without calendar access nothing else is gathered.
        agenda.calendarAllowed = m_targets.calendar->allowed();
        // Without calendar access the agenda is only the request to allow it: a refusal.
        if (!agenda.calendarAllowed)
            return Answer{VoiceActions::agendaLine(agenda, timePoint(now())), false};
        agenda.events = m_targets.calendar->events();
        // Missing planner or tasks targets count as zero; reminders are counted even when not
        // allowed, and agendaLine gets both facts.
        agenda.plannerToday = m_targets.planner ? int(m_targets.planner->today().size()) : 0;
        agenda.remindersAllowed = m_targets.tasks && m_targets.tasks->allowed();
        agenda.reminders = m_targets.tasks ? int(m_targets.tasks->items().size()) : 0;
        return VoiceActions::agendaLine(agenda, timePoint(now()));
    }
    case Kind::joinMeeting:
        return joinMeeting();
    case Kind::brief:
        // The brief prompt is followed by the user's own words.
        startAgent(briefPrompt + text);
        return std::nullopt;
    default:
        break;
    }
    // Nothing here can carry it out: handed on, as the parser's fallback is.
    startGoal(text, Source::voice);
    return std::nullopt;
}

// Parses the words with QuickAdd at the current time and the planner's calendar, adds the task,
// and returns an answer tied to the pending save. The spoken phrase names the due day: today,
// tomorrow or a weekday.
std::optional<VoiceState::Answer> VoiceState::addTask(const QString& words)
{
    const QString trimmed = words.trimmed();
    // A missing planner gets the same reply as empty words.
    if (trimmed.isEmpty() || !m_targets.planner)
        return Answer{QStringLiteral("What should the task say?"), false};
    PlannerStore& planner = *m_targets.planner;
    const corvel::SysTime at = timePoint(now());
    const corvel::Calendar calendar = planner.calendar();
    const corvel::QuickTask parsed = corvel::QuickAdd::parse(trimmed.toStdString(), at, calendar);
    const QString title = QString::fromStdString(parsed.title).trimmed();
    // Words that were all date or tags leave nothing to keep.
    if (title.isEmpty())
        return Answer{QStringLiteral("What should the task say?"), false};
    PlannerStore::Task task;
    task.title = title;
    task.due = parsed.due;
    task.hasTime = parsed.hasTime;
    task.priority = parsed.priority;
    for (const std::string& tag : parsed.tags)
        task.tags.append(QString::fromStdString(tag));
    task.recurrence = parsed.recurrence;
    // The creation time is the same instant the words were parsed against.
    task.created = at;
    // Added before the reply is built; the answer then follows this save's outcome through
    // lastSave().
    planner.add(task);

    const QString quoted = QStringLiteral("Added “%1”").arg(title);
    // Said as added once the task is on disk.
    const auto onceSaved = [&planner, quoted](QString text) {
        Answer answer{std::move(text)};
        answer.saved = planner.lastSave();
        answer.slow = quoted + QStringLiteral("; your disk is slow, so it is still being saved.");
        answer.unsaved = [quoted](const std::error_code& error) {
            return quoted + QStringLiteral(", but it is kept only until Quelby quits: %1.")
                                .arg(VoiceActions::unsavedReason(QStringLiteral("tasks"), error));
        };
        return answer;
    };
    // Without a due date the task is reported as going to the inbox.
    if (!task.due)
        return onceSaved(quoted + QStringLiteral(" to your inbox."));
    const QDateTime due = local(*task.due);
    const QDate today = local(at).date();
    QString phrase;
    if (due.date() == today || due.date() == today.addDays(1)) {
        phrase = due.date() == today ? QStringLiteral("today") : QStringLiteral("tomorrow");
        // Said the way the user reads times elsewhere: a 24-hour locale hears "15:30".
        if (task.hasTime)
            phrase += QStringLiteral(" at ") + QLocale().toString(due.time(), QLocale::ShortFormat);
    } else {
        // Other days are named only by weekday, as English words: a timed task reads "Friday at
        // 9:00 AM".
        phrase = english(due, task.hasTime ? QStringLiteral("dddd 'at' h:mm AP") : QStringLiteral("dddd"));
    }
    return onceSaved(quoted + QStringLiteral(", for ") + phrase + QStringLiteral("."));
}

// Picks the meeting in order: calendar->soon(now), else the first event under way that has a link,
// else the first event in the list with any link. A chosen event without a link opens the calendar
// application instead.
std::optional<VoiceState::Answer> VoiceState::joinMeeting()
{
    CalendarNext* calendar = m_targets.calendar;
    // A missing calendar gets the same reply as one not allowed.
    if (!calendar)
        return Answer{QStringLiteral("I can't see your calendar yet. Click Connect Calendar on Today."),
                      false};
    const auto at = timePoint(now());
    std::optional<CalendarNext::Event> event = calendar->soon(at);
    const QList<CalendarNext::Event> events = calendar->events();
    if (!event) {
        for (const CalendarNext::Event& e : events)
            if (e.start <= at && e.end > at && e.link) {
                event = e;
                break;
            }
    }
    if (!event) {
        for (const CalendarNext::Event& e : events)
            if (e.link) {
                event = e;
                break;
            }
    }
    if (!event) {
        // With access and no candidate, the reply is a plain answer rather than a refusal.
        if (calendar->allowed())
            return QStringLiteral("There's no meeting to join right now.");
        return Answer{QStringLiteral("I can't see your calendar yet. Click Connect Calendar on Today."),
                      false};
    }
    if (event->link) {
        // openLink also applies the scheme filter, so a link of another kind counts as a failure.
        if (!openLink(*event->link))
            return Answer{QStringLiteral("I couldn't open the link of %1.").arg(event->title), false};
    } else if (!m_desktop.openCalendar || !m_desktop.openCalendar()) {
        return Answer{QStringLiteral("I couldn't open your calendar."), false};
    }
    return QStringLiteral("Joining %1.").arg(event->title);
}

std::optional<VoiceState::Answer> VoiceState::weatherReport(const QString& text)
{
    WeatherState* weather = m_targets.weather;
    if (!weather)
        return Answer{QStringLiteral("I can't check the weather here."), false};
    // A reading counts only if it is under an hour old and spoken() gives a sentence; otherwise
    // the request waits.
    const auto fresh = [this, weather]() -> std::optional<QString> {
        const auto& reading = weather->now();
        if (!reading)
            return std::nullopt;
        const double age = std::chrono::duration<double>(timePoint(now()) - reading->fetched).count();
        if (age >= freshWeatherSeconds)
            return std::nullopt;
        return weather->spoken();
    };
    if (const auto sentence = fresh())
        return *sentence;
    setPhase(Phase::thinking);
    setDoing(QStringLiteral("Checking the weather"));
    // On already, or switched on now (which asks for the position when needed).
    weather->enable();
    // The first poll runs a quarter second later with count 1 and carries the original text for
    // the agent fallback.
    m_weatherTask = m_services.delays->after(weatherPollSeconds, [this, text] { pollWeather(1, text); });
    return std::nullopt;
}

// Checks once per step for a fresh sentence, a denied location or the poll limit, and otherwise
// schedules itself again with the count raised.
void VoiceState::pollWeather(int polls, const QString& text)
{
    WeatherState* weather = m_targets.weather;
    // Anything that moved the phase away from thinking ends the wait.
    if (m_phase != Phase::thinking || !weather)
        return; // closed or replaced: the wait ends without a word
    if (const auto& reading = weather->now()) {
        const double age = std::chrono::duration<double>(timePoint(now()) - reading->fetched).count();
        if (age < freshWeatherSeconds) {
            if (const auto sentence = weather->spoken()) {
                finish(*sentence, true);
                return;
            }
        }
    }
    // A denied location ends the wait at once instead of polling to the limit.
    if (weather->status() == WeatherState::Status::denied) {
        finish(QStringLiteral("I need your location for the weather. Allow location in Quelby, Settings, "
                              "Permissions."),
               false);
        return;
    }
    // The 40th check comes about ten seconds in; after it the original text goes to the agent.
    if (polls >= weatherPolls) {
        startAgent(text);
        return;
    }
    m_weatherTask =
        m_services.delays->after(weatherPollSeconds, [this, polls, text] { pollWeather(polls + 1, text); });
}
