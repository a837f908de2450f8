#pragma once

#include "Base/Delays.h"

#include <CorvelCore/Json.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QProcess;

// Answers a request the app cannot handle itself by running the coding agent
// installed on this computer (`claude`) as a short non-interactive child: the
// context and the request go to its standard input, its stream of JSON lines
// is read as it arrives, each tool use is reported as a step and the final
// answer once. A run ends by exactly one of: a result line, the child's own
// end, the time limit or `stop()`; only the first three report.
//
// The child runs in a process group of its own, and the whole group is ended
// with it (SIGTERM, then SIGKILL after a grace), also after a normal end, so
// nothing the agent started outlives the run.
class VoiceAgent : public QObject {
    Q_OBJECT
public:
    struct Setup {
        Delays* delays = nullptr;            // the time limit and the kill grace; none: Qt timers
        std::filesystem::path workingFolder; // created when missing; empty: the app's own
        std::function<QString()> name;       // the assistant's name, read at each run
        QString home;                        // where the user's own folders are looked for
        QString path;                        // the app's PATH
        double limitSeconds = 120;
        double graceSeconds = 2;
    };
    struct Step {
        QString text;
        std::optional<QString> app;
        bool operator==(const Step&) const = default;
    };

    explicit VoiceAgent(Setup setup, QObject* parent = nullptr);
    ~VoiceAgent() override;

    // Called once per tool use of the agent.
    std::function<void(const QString& text, const std::optional<QString>& app)> onStep;
    // Called at most once per run with the final reply.
    std::function<void(const QString& reply, bool success)> onDone;

    void run(const QString& request, const QString& context);
    // Ends the current run at once, without a report.
    void stop();
    bool running() const { return m_process != nullptr; }
    // The process group of the current run (0 when idle): for tests and diagnostics.
    qint64 group() const { return m_group; }

    // The agent command: the first executable `claude` on `path`, then in the
    // usual install folders under `home` and /usr/local/bin.
    static std::optional<QString> executable(const QString& path, const QString& home);
    // The system prompt for an assistant called `name`.
    static QString rules(const QString& name);
    static QStringList arguments(const QString& name);
    // The child's PATH: the system folders first, then the app's own.
    static QString childPath(const QString& ownPath);
    // The app a shell command works in, or none.
    static std::optional<QString> appName(const QString& command);
    // One tool use as a step line (and the app it works in).
    static Step describe(const QString& tool, const corvel::Json& input);

private:
    struct Leaving;
    void receive(const QByteArray& data);
    void handleLine(const QByteArray& line);
    void handle(const corvel::Json& object);
    void ended(int exitCode, bool crashed);
    void report(const QString& reply, bool success);
    void failedToStart();
    // Ends the group of a finished or abandoned child: SIGTERM now, SIGKILL after the grace.
    void endGroup(std::unique_ptr<QProcess> process, qint64 group);
    Delays& delays();

    Setup m_setup;
    std::unique_ptr<Delays> m_ownDelays;
    std::unique_ptr<QProcess> m_process;
    qint64 m_group = 0;
    QByteArray m_buffer;
    bool m_finished = true;
    std::unique_ptr<Delays::Pending> m_deadline;
    std::vector<std::unique_ptr<Leaving>> m_leaving;
};
