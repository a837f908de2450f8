#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>

// Says each kind of trouble once, then, when its minute is over, how many
// more times it came meanwhile: a program that keeps making the same trouble
// (files put in a socket's place in a loop) writes two lines a minute to the
// log, and on a desktop to the journal, not thousands. Trouble of a kind that
// comes after its minute is said again. Nothing runs while nothing is said.
// The thread it lives on.
class TroubleLog : public QObject {
    Q_OBJECT
public:
    // Where the lines go.
    using Sink = std::function<void(QtMsgType type, const QString& line)>;
    using Category = const QLoggingCategory& (*)();

    static constexpr std::chrono::milliseconds quietSpan{60'000};

    explicit TroubleLog(Sink sink, std::chrono::milliseconds span = quietSpan, QObject* parent = nullptr);

    // The lines as messages of `category`.
    static Sink into(Category category);

    void warn(const QString& kind, const QString& line) { say(QtWarningMsg, kind, line); }
    void info(const QString& kind, const QString& line) { say(QtInfoMsg, kind, line); }

private:
    struct Said {
        QtMsgType type = QtWarningMsg;
        QString latest;
        int more = 0;
    };
    void say(QtMsgType type, const QString& kind, const QString& line);
    void minuteOver(const QString& kind);

    const Sink m_sink;
    const std::chrono::milliseconds m_span;
    std::map<QString, Said> m_said; // the kinds said within their minute
};
