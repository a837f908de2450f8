#pragma once

#include "Modules/Integrations/CalendarNext.h"
#include "Modules/Planner/TodayTasks.h"
#include "Modules/Tasks/TaskRef.h"

#include <CorvelCore/Calendar.h>
#include <CorvelCore/Json.h>

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

// One proposed time block of the day.
struct DaySlot {
    int index = 0; // of the task in the list sent
    QString title; // that task's title, from the list sent (never the answer's)
    corvel::SysTime start;
    int minutes = 30; // 10 ... 180
    QString note;
    std::optional<TaskRef> ref; // filled by the job, not the parser
    bool operator==(const DaySlot&) const = default;
};

// One item of a plan built from what the user said.
struct VoicePlanItem {
    QUuid id = QUuid::createUuid();
    QString title; // an existing task's, or the model's new one (at most 120 characters)
    std::optional<corvel::SysTime> start;
    int minutes = 30;           // 10 ... 120
    std::optional<TaskRef> ref; // the existing task; none for a new one
    bool operator==(const VoicePlanItem&) const = default;
};

// The focus coach's suggestion.
struct FocusPick {
    int index = 0;
    QString title;
    int minutes = 25;     // 10 ... 90
    int breakMinutes = 5; // 1 ... 30
    QString why;
    std::optional<TaskRef> ref; // filled by the job
    bool operator==(const FocusPick&) const = default;
};

// The texts the planning jobs send and the readers of what comes back. Task
// lists go out numbered from 0 and every index in an answer is a position in
// the list sent. The readers are lenient about the answer's shape (prose
// around the JSON, numbers as strings, missing members) and strict about what
// they keep (indices in range, each task once, lengths clamped); none of
// them fails: no usable answer gives nothing. Pure: the clock and calendar
// (its zone and locale) are passed in.
namespace AIPlanning {

// "EEEE HH:mm" in the calendar's locale ("Friday 10:00").
QString clock(corvel::SysTime moment, const corvel::Calendar& calendar);
// The locale's short time ("10:00 AM").
QString shortTime(corvel::SysTime moment, const corvel::Calendar& calendar);
// "<title> <start> to <end>", short times.
QString meetingLine(const CalendarNext::Event& event, const corvel::Calendar& calendar);
QStringList meetingLines(const QList<CalendarNext::Event>& events, const corvel::Calendar& calendar);

// A task's line: its title, " (due …)" when it has a due text, and
// " (high priority)" from priority 3 on.
QString line(const TodayItem& item, corvel::SysTime now, const corvel::Calendar& calendar);
QStringList lines(const std::vector<TodayItem>& items, corvel::SysTime now, const corvel::Calendar& calendar);

// The user messages of the jobs.
QString schedulePrompt(const QStringList& tasks, const QStringList& meetings, corvel::SysTime now,
                       const corvel::Calendar& calendar);
QString voicePrompt(const QStringList& said, const QStringList& tasks, const QStringList& meetings,
                    corvel::SysTime now, const corvel::Calendar& calendar);
QString coachPrompt(const QStringList& tasks, const QStringList& meetings, int focusedMinutes,
                    int goalMinutes, corvel::SysTime now, const corvel::Calendar& calendar);
QString askPrompt(const QString& question, const QStringList& tasks, const QStringList& meetings,
                  corvel::SysTime now, const corvel::Calendar& calendar);

// A clock text from an answer on `day`: "9:30", " 14:05 ", "09:30:00", and
// with a 12-hour mark "9:30pm", "9 PM", "12am", "7:15 a.m." as the times
// they name; none for "24:00", a bare "9", "9.30", "9:5pm" or "13pm".
std::optional<corvel::SysTime> time(const QString& text, corvel::SysTime day,
                                    const corvel::Calendar& calendar);

// A whole number from an answer's member: a number with a whole value, or a
// text that is a decimal integer ("3", "-2"); none for anything else.
std::optional<qint64> number(const corvel::Json* value);

struct Schedule {
    std::vector<DaySlot> daySlots; // by start, earliest first ("slots" is a Qt keyword)
    QString tip;
};
// {"slots":[{"task","start","minutes","note"}],"tip"}
std::optional<Schedule> parseSchedule(const QString& answer, const QStringList& titles, corvel::SysTime now,
                                      const corvel::Calendar& calendar);

struct VoicePlan {
    std::vector<VoicePlanItem> items; // timed by start, then the untimed
    QString say;
};
// {"items":[{"existing","title","start","minutes"}],"say"}
std::optional<VoicePlan> parseVoicePlan(const QString& answer, const std::vector<TodayItem>& existing,
                                        corvel::SysTime now, const corvel::Calendar& calendar);

// {"task","minutes","break","why"}
std::optional<FocusPick> parseCoach(const QString& answer, const QStringList& titles);

// {"steps":[…]}: at most 6; {"tasks":[…]}: at most 12. Trimmed, non-empty strings.
QStringList parseSteps(const QString& answer);
QStringList parseTasks(const QString& answer);

} // namespace AIPlanning
