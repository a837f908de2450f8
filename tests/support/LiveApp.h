#pragma once

#include "Patience.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

namespace corvel::test {

class TempDir;

// Waits, without an event loop, until `condition` holds or `timeout` passes;
// whether it held. For tests that drive other processes rather than Qt objects.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = patience);

// Debian's own interpreter carries the D-Bus module; another python3 on the path may not.
QString python();

// A child process of the test (the app, a tray host, a stand-in server) whose
// standard output is read line by line; terminated, then killed, when it goes.
class Child {
public:
    Child(const QString& program, const QStringList& arguments, const QProcessEnvironment& env);
    virtual ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Whether it started.
    bool started();
    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    // Sends SIGTERM, as the end of a session does; whether the child then ended with status 0.
    bool terminateAndWait();

    // The first line matching `pattern` after those earlier waits took: its
    // first group when the pattern has one, else the whole line. Nothing when
    // `timeout` passed or the child ended first.
    std::optional<QString> waitFor(const QString& pattern, std::chrono::milliseconds timeout = patience);
    // How many of the lines read so far match.
    int count(const QString& pattern);
    // Later waits look only at lines that come after this.
    void skipSeen();
    // All its standard output so far.
    QString output();

private:
    void read();

    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
    QString m_output;
    qsizetype m_next = 0;
};

// The app (`program`) on an X server's `display`, as a user's session starts
// it, with the folders of the test's own under `dir` (data, config, run) and
// its diagnostics on. `bus`: the session bus address it gets; none without.
// `extra`: more environment.
class LiveApp : public Child {
public:
    LiveApp(const QString& program, const std::string& display, const TempDir& dir, QStringList arguments,
            const QString& bus = {}, const QList<QPair<QString, QString>>& extra = {});
};

} // namespace corvel::test
