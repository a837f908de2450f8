#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>

// Runs a helper program to its end within a time limit: standard input is the
// null device, standard output and error are both read to their end (a
// chatty helper never fills a pipe and hangs), and one that outlives its
// limit is killed. The program is looked up on PATH and never run by a shell.
namespace BoundedProcess {

struct Outcome {
    bool started = false;
    bool timedOut = false;
    // The exit status; -1 when it did not start, was killed or crashed.
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Answers later, on the GUI thread's event loop.
QCoro::Task<Outcome> run(QString program, QStringList arguments, std::chrono::milliseconds limit);
// Waits on the calling thread: only for the bounded moments of quitting.
Outcome runNow(const QString& program, const QStringList& arguments, std::chrono::milliseconds limit);

} // namespace BoundedProcess
