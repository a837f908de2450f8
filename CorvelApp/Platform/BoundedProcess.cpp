/*
 * Runs a helper program with standard input on the null device and its output and error kept
 * apart, either as a coroutine that waits on the event loop or blocking on the calling thread.
 * Both paths share prepare() for setup and finish() for turning the end state into an Outcome; a
 * failed start returns a default Outcome with started false.
 */
#include "Platform/BoundedProcess.h"

#include <QCoroProcess>
#include <QProcess>

namespace BoundedProcess {

namespace {

void prepare(QProcess& process, const QString& program, const QStringList& arguments)
{
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
}

// A process still running at the limit is killed and given up to a second to be reaped before its
// buffered output is read; code stays -1 after a timeout or a crash.
Outcome finish(QProcess& process, bool finished)
{
    Outcome outcome;
    outcome.started = true;
    if (!finished) {
        outcome.timedOut = true;
        process.kill();
        process.waitForFinished(1000);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        outcome.code = process.exitCode();
    }
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

} // namespace

QCoro::Task<Outcome> run(QString program, QStringList arguments, std::chrono::milliseconds limit)
{
    QProcess process;
    prepare(process, program, arguments);
    const bool started = co_await qCoro(process).start(QIODevice::ReadWrite, limit);
    if (!started)
        co_return Outcome{};
    // QProcess drains both pipes into memory as data arrives while we wait.
    const bool finished = co_await qCoro(process).waitForFinished(limit);
    co_return finish(process, finished);
}

Outcome runNow(const QString& program, const QStringList& arguments, std::chrono::milliseconds limit)
{
    QProcess process;
    prepare(process, program, arguments);
    process.start();
    // The same limit bounds the start and then the finish, so this call can block for up to twice
    // `limit`, plus the second finish() allows after a kill.
    if (!process.waitForStarted(int(limit.count())))
        return Outcome{};
    return finish(process, process.waitForFinished(int(limit.count())));
}

} // namespace BoundedProcess
