#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// The short plain-text picture of the user's situation that goes with a
// request to the coding agent: the time, the computer, the app in front, what
// plays, the day's meetings, reminders and tasks, unread mail, focus time and
// the previous exchange. Missing information leaves its sentence out; the
// first two sentences are always there. Times are local.
namespace VoiceContext {

struct Meeting {
    QString title;
    QDateTime start;
    QDateTime end;
};

struct Dated {
    QString title;
    std::optional<QDateTime> due; // the start of a day unless hasTime
    bool hasTime = false;
    bool done = false;
    int priority = 0;
};

struct Facts {
    QString computer; // "host, running Debian GNU/Linux 12 (bookworm)"
    std::optional<QString> frontApp;
    struct Playing {
        QString title;
        QString artist;
        bool playing = false;
    };
    std::optional<Playing> media;                 // none or an empty title: nothing plays
    std::optional<std::vector<Meeting>> meetings; // none: calendar not allowed
    std::optional<std::vector<Dated>> reminders;  // none: reminders not allowed
    int doneToday = 0;
    std::vector<Dated> planner;
    std::vector<std::pair<QString, QString>> unread; // sender, subject
    int focusMinutes = 0;
    std::optional<std::pair<QString, QString>> lastExchange; // request, reply
};

QString text(const Facts& facts, const QDateTime& now);

// The operating system's name from the text of /etc/os-release: its pretty
// name, else its name and version, else "Linux".
QString osName(const QString& osRelease);

} // namespace VoiceContext
