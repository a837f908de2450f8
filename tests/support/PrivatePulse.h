#pragma once

#include "Patience.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>

#include <functional>

namespace corvel::test {

// A PulseAudio daemon of the test's own, in a private runtime folder: a null
// sink "speakers" as the default output, and a null sink "mic" whose monitor,
// remapped as the source "virtmic", is the default input: what is played into
// "mic" is what a program records from the microphone.
class PrivatePulse {
public:
    static bool installed()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("paplay")).isEmpty();
    }

    // False (and `log` says why) when the daemon did not come up.
    bool start(QString* log = nullptr)
    {
        const bool up = start({QStringLiteral("module-null-sink sink_name=speakers"),
                               QStringLiteral("module-null-sink sink_name=mic"),
                               QStringLiteral("module-remap-source master=mic.monitor source_name=virtmic")},
                              log);
        if (up) {
            run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("virtmic")});
            run(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("speakers")});
        }
        return up;
    }

    // The daemon with `modules` ("module-null-sink sink_name=desk") in place
    // of the speakers and the microphone above, and no defaults set.
    bool start(const QStringList& modules, QString* log = nullptr)
    {
        m_socket = QString::fromStdString((m_dir.path() / "native").string());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString dir = QString::fromStdString(m_dir.path().string());
        environment.insert(QStringLiteral("HOME"), dir);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir);
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_daemon.setProcessEnvironment(environment);
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{QStringLiteral("--daemonize=no"),
                              QStringLiteral("-n"),
                              QStringLiteral("--exit-idle-time=-1"),
                              QStringLiteral("--use-pid-file=no"),
                              QStringLiteral("--disable-shm=yes"),
                              QStringLiteral("--load=module-native-protocol-unix socket=") + m_socket +
                                  QStringLiteral(" auth-anonymous=1")};
        for (const QString& module : modules)
            arguments.push_back(QStringLiteral("--load=") + module);
        m_daemon.start(QStringLiteral("pulseaudio"), arguments);
        if (!m_daemon.waitForStarted(patienceMs)) {
            if (log)
                *log = m_daemon.errorString();
            return false;
        }
        const bool up = waitUntil([&] { return run(QStringLiteral("pactl"), {QStringLiteral("info")}); });
        if (!up && log)
            *log = QString::fromLocal8Bit(m_daemon.readAll());
        return up;
    }

    // Ends the daemon, as a sound server that goes away does.
    void stop()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000))
                m_daemon.kill();
            m_daemon.waitForFinished(2000);
        }
    }

    // What the daemon said so far.
    QByteArray daemonOutput() { return m_daemon.readAll(); }

    ~PrivatePulse() { stop(); }

    // The address a client is given in PULSE_SERVER.
    QString server() const { return QStringLiteral("unix:") + m_socket; }

    // Plays a sound file into the virtual microphone; true when it was played whole.
    bool playIntoMicrophone(const QString& file)
    {
        return run(QStringLiteral("paplay"), {QStringLiteral("--device=mic"), file}, 20000);
    }

    // pactl with `arguments`, run to its end; its standard output.
    QByteArray pactl(const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), server());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("pactl"), arguments);
        process.waitForFinished(patienceMs);
        return process.readAllStandardOutput();
    }

    // Runs the event loop until `done` holds or `ms` passed; whether it holds.
    static bool waitUntil(const std::function<bool()>& done, int ms = patienceMs)
    {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

private:
    // A client run to its end, the event loop kept turning.
    bool run(const QString& program, const QStringList& arguments, int ms = 5000)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), server());
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, ms))
            return false;
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    TempDir m_dir;
    QString m_socket;
    QProcess m_daemon;
};

} // namespace corvel::test
