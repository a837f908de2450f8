/*
 * Runs one spoken request through a command-line agent started as a child process, and turns its
 * JSON output into progress steps and a single reply. run finds the program, starts it in its own
 * session with the request on standard input, and arms a deadline. receive splits the output into
 * lines; handle turns tool uses into onStep calls and a result object into onDone through report.
 * m_finished keeps a run from reporting twice: stop and report set it, and later paths check it.
 * Stopping hands the process and its group to endGroup, which sends SIGTERM and keeps a Leaving
 * record until both the exit and a grace period have passed, sending SIGKILL to any survivors.
 */
#include "Modules/Voice/VoiceAgent.h"

#include "Base/Logging.h"

#include <CorvelCore/Json.h>

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <unistd.h>

using corvel::Json;

namespace {

// A missing key or a non-string value gives an empty string, so callers never check the JSON type.
QString textOf(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return {};
    return QString::fromStdString(found->get<std::string>());
}

// At most `limit` UTF-16 units without splitting a character.
QString firstCharacters(const QString& text, qsizetype limit)
{
    // Stepping back one unit keeps a surrogate pair whole: with limit 60 and a high surrogate at
    // index 59, only 59 units are returned.
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

// Unlike QString::trimmed, this removes only spaces and tabs; line breaks and other whitespace
// stay.
QString trimmedOfSpacesAndTabs(const QString& text)
{
    qsizetype start = 0, end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool groupAlive(qint64 group)
{
    // Signal 0 sent to the negated id probes the whole process group without affecting it. EPERM
    // means members exist but cannot be signalled, which still counts as alive. Ids of zero or
    // below are never alive.
    return group > 0 && (::kill(pid_t(-group), 0) == 0 || errno == EPERM);
}

} // namespace

// Keeps a stopped process until it has exited and its grace period is over; the kill field owns
// the pending grace timer.
struct VoiceAgent::Leaving {
    // Ends are often noticed inside the process's own signals: it goes later.
    ~Leaving()
    {
        if (process)
            process.release()->deleteLater();
    }
    std::unique_ptr<QProcess> process;
    // Process group id, equal to the child's pid because the child called setsid; 0 means there is
    // no group.
    qint64 group = 0;
    bool exited = false;
    // The record is erased from m_leaving only once both exited and graceOver are true.
    bool graceOver = false;
    std::unique_ptr<Delays::Pending> kill;
};

VoiceAgent::VoiceAgent(Setup setup, QObject* parent) : QObject(parent), m_setup(std::move(setup))
{
    // Without injected delays the agent owns a TimerDelays, and delays() returns whichever one
    // exists.
    if (!m_setup.delays)
        m_ownDelays = std::make_unique<TimerDelays>();
}

VoiceAgent::~VoiceAgent()
{
    // Quitting: nobody is left to wait out a grace, so the groups end at once.
    auto end = [this](QProcess* process, qint64 group) {
        // Disconnecting first stops the process's signals from reaching an agent that is being
        // destroyed.
        if (process)
            disconnect(process, nullptr, this, nullptr);
        if (group > 0) {
            ::kill(pid_t(-group), SIGTERM);
            ::kill(pid_t(-group), SIGKILL);
        }
    };
    end(m_process.get(), m_group);
    for (const auto& leaving : m_leaving)
        end(leaving->process.get(), leaving->group);
}

Delays& VoiceAgent::delays()
{
    return m_setup.delays ? *m_setup.delays : *m_ownDelays;
}

std::optional<QString> VoiceAgent::executable(const QString& path, const QString& home)
{
    QStringList candidates;
    // Candidates are tried in order: each PATH entry, then fixed per-user and system locations,
    // and the first executable regular file wins. Empty PATH segments are skipped, so "a::b" tries
    // only a and b.
    for (const QString& folder : path.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        candidates << folder + QStringLiteral("/claude");
    if (!home.isEmpty())
        candidates << home + QStringLiteral("/.local/bin/claude");
    candidates << QStringLiteral("/usr/local/bin/claude");
    if (!home.isEmpty())
        candidates << home + QStringLiteral("/.claude/local/claude")
                   << home + QStringLiteral("/.npm-global/bin/claude");
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

QString VoiceAgent::rules(const QString& name)
{
    return QStringLiteral("You are ") + name +
           QStringLiteral(", the voice assistant that lives in the panel at the top of this person's "
                          "computer (Linux). They "
                          "just spoke a request out loud. Do it on this computer now, quickly, in as few "
                          "steps as you can.\n"
                          "Act with the Bash tool: xdg-open to open files, folders and web addresses; "
                          "gtk-launch to start "
                          "apps; playerctl to control music; gsettings to read settings; locate and ls to "
                          "find files. Use "
                          "WebSearch and WebFetch for questions about the world (weather, news, facts).\n"
                          "Never delete, trash, move or overwrite files. Never send, post or reply to any "
                          "message, email or "
                          "social post. Never buy or pay for anything. Never change passwords, security or "
                          "privacy settings, "
                          "never shut down, restart or log out the computer, and never use sudo. If a "
                          "request needs one of "
                          "these, don't do it; say kindly that they can do that part themselves.\n"
                          "Finish with one or two short, friendly sentences that will be spoken aloud, 30 "
                          "words at most: the "
                          "answer itself, plain words, no markdown, no lists, no code, no sources or "
                          "caveats, no file paths "
                          "unless they asked for one.");
}

QStringList VoiceAgent::arguments(const QString& name)
{
    // rules(name) travels as a single argument, and QProcess uses no shell, so its line breaks and
    // quotes need no escaping.
    return {QStringLiteral("-p"),
            QStringLiteral("--safe-mode"),
            QStringLiteral("--model"),
            QStringLiteral("haiku"),
            QStringLiteral("--output-format"),
            QStringLiteral("stream-json"),
            QStringLiteral("--verbose"),
            QStringLiteral("--no-session-persistence"),
            QStringLiteral("--permission-mode"),
            QStringLiteral("dontAsk"),
            QStringLiteral("--system-prompt"),
            rules(name),
            QStringLiteral("--tools"),
            QStringLiteral("Bash,WebSearch,WebFetch"),
            QStringLiteral("--allowedTools"),
            QStringLiteral(
                "Bash(xdg-open *),Bash(gtk-launch *),Bash(playerctl *),Bash(locate *),Bash(ls *),"
                "Bash(date*),Bash(upower -i *),Bash(gsettings get *),Bash(sleep *),WebSearch,WebFetch")};
}

QString VoiceAgent::childPath(const QString& ownPath)
{
    // Standard system folders come first, so the child finds system tools even when the app itself
    // was started with a short PATH.
    return QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin:/usr/local/bin:") + ownPath;
}

std::optional<QString> VoiceAgent::appName(const QString& command)
{
    // Patterns are tried in order, and the first that yields a name wins. For 'tell application
    // "Music"', splitting on quotes and parentheses gives "tell application ", "Music" and an
    // empty piece; the first non-blank piece after the first one is the name.
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("tell application \"[^\"]+\"")),
        QRegularExpression(QStringLiteral("open -a \"[^\"]+\"")),
        QRegularExpression(QStringLiteral("open -a ([A-Za-z0-9.]+)")),
        QRegularExpression(QStringLiteral("Application\\(['\"][^'\"]+['\"]\\)")),
    };
    static const QRegularExpression separators(QStringLiteral("[\"'()]"));
    for (std::size_t i = 0; i < std::size(patterns); ++i) {
        const QRegularExpressionMatch match = patterns[i].match(command);
        if (!match.hasMatch())
            continue;
        const QString matched = match.captured(0);
        const QStringList pieces = matched.split(separators);
        std::optional<QString> candidate;
        for (qsizetype p = 1; p < pieces.size(); ++p) {
            const QString piece = trimmedOfSpacesAndTabs(pieces.at(p));
            if (!piece.isEmpty()) {
                candidate = piece;
                break;
            }
        }
        if (candidate) {
            // "System Events" is not an app the user asked for, so the search moves on to the
            // later patterns.
            if (*candidate == QStringLiteral("System Events"))
                continue;
            if (candidate->startsWith(QStringLiteral("open -a ")))
                candidate = candidate->mid(8);
            return candidate;
        }
        // The unquoted open -a form has nothing to split on, so its name is what follows the eight
        // characters of "open -a ": 'open -a Notes' gives "Notes".
        if (i == 2)
            return matched.mid(8);
    }
    return std::nullopt;
}

VoiceAgent::Step VoiceAgent::describe(const QString& tool, const Json& input)
{
    if (tool == QStringLiteral("Bash")) {
        // Drops a trailing clause naming the mechanism: "Open the folder using bash" becomes "Open
        // the folder".
        static const QRegularExpression ending(
            QStringLiteral("\\s+(via|using|with)\\s+(osascript|applescript|jxa|the open command|bash).*$"),
            QRegularExpression::CaseInsensitiveOption);
        const QString command = textOf(input, "command");
        QString description = trimmedOfSpacesAndTabs(textOf(input, "description"));
        const QRegularExpressionMatch match = ending.match(description);
        if (match.hasMatch())
            description.remove(match.capturedStart(0), match.capturedLength(0));
        // With no usable description, the first 60 characters of the command stand in for it.
        return {description.isEmpty() ? firstCharacters(command, 60) : description, appName(command)};
    }
    if (tool == QStringLiteral("WebSearch"))
        return {QStringLiteral("Searching the web for “") + textOf(input, "query") + QStringLiteral("”"),
                std::nullopt};
    if (tool == QStringLiteral("WebFetch")) {
        // StrictMode rejects malformed URLs, and the step then reads "Reading a page".
        const QUrl url(textOf(input, "url"), QUrl::StrictMode);
        const QString host = url.isValid() ? url.host() : QString();
        return {QStringLiteral("Reading ") + (host.isEmpty() ? QStringLiteral("a page") : host),
                std::nullopt};
    }
    return {tool, std::nullopt};
}

void VoiceAgent::run(const QString& request, const QString& context)
{
    // Any earlier run is stopped first, which also sets m_finished; m_finished is reset below only
    // once the new process is being wired up.
    stop();
    const std::optional<QString> program = executable(m_setup.path, m_setup.home);
    if (!program) {
        report(QStringLiteral("I need Claude Code on this computer for that one."), false);
        return;
    }
    auto process = std::make_unique<QProcess>();
    process->setProgram(*program);
    process->setArguments(arguments(m_setup.name ? m_setup.name() : QString()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Hooks of agent sessions run inside this child report nowhere: its own
    // session is no coding-agent activity of the user's.
    environment.insert(QStringLiteral("CORVEL_SOCKET"), QStringLiteral("/nonexistent/corvel.sock"));
    environment.insert(QStringLiteral("PATH"), childPath(m_setup.path));
    process->setProcessEnvironment(environment);
    // Errors creating the folder are ignored. The working directory is set only if the folder
    // exists afterwards; otherwise the child inherits the app's.
    if (!m_setup.workingFolder.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(m_setup.workingFolder, ignored);
        if (std::filesystem::is_directory(m_setup.workingFolder, ignored))
            process->setWorkingDirectory(QString::fromStdString(m_setup.workingFolder.string()));
    }
    // Standard error is discarded; only the JSON stream on standard output is read.
    process->setStandardErrorFile(QProcess::nullDevice());
    // A session and process group of its own, so that stopping the run reaches
    // everything the agent started.
    process->setChildProcessModifier([] { ::setsid(); });
    m_buffer.clear();
    m_finished = false;
    QProcess* raw = process.get();
    // Each handler compares raw with m_process, so signals from a process that was already handed
    // to endGroup or replaced are ignored.
    connect(raw, &QProcess::readyReadStandardOutput, this, [this, raw] {
        if (raw == m_process.get())
            receive(raw->readAllStandardOutput());
    });
    connect(raw, &QProcess::finished, this, [this, raw](int code, QProcess::ExitStatus status) {
        if (raw == m_process.get())
            ended(code, status == QProcess::CrashExit);
    });
    connect(raw, &QProcess::errorOccurred, this, [this, raw](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && raw == m_process.get())
            failedToStart();
    });
    m_process = std::move(process);
    raw->start(QIODevice::ReadWrite);
    // A synchronous FailedToStart inside start runs failedToStart, which empties m_process, so a
    // mismatch here means the failure was already handled.
    if (raw != m_process.get())
        return; // reported already
    if (raw->state() == QProcess::NotRunning || raw->processId() <= 0) {
        failedToStart();
        return;
    }
    // The pid doubles as the group id because the child called setsid before exec.
    m_group = raw->processId();
    raw->write((context + QStringLiteral("\n\nTheir request: ") + request).toUtf8());
    // Closing the write channel ends the input, so the agent gets the whole prompt at once.
    raw->closeWriteChannel();
    m_deadline = delays().after(m_setup.limitSeconds, [this] {
        // Moving the pending delay into self keeps it alive while its own callback runs, since
        // stop resets m_deadline.
        auto self = std::move(m_deadline);
        if (m_finished)
            return;
        stop();
        report(QStringLiteral("That was taking too long, so I stopped."), false);
    });
}

void VoiceAgent::failedToStart()
{
    qCDebug(lcVoice, "the coding agent did not start: %s", qPrintable(m_process->errorString()));
    // The deadline is dropped and the signals disconnected, so nothing from the failed process
    // reaches the agent afterwards.
    m_deadline.reset();
    disconnect(m_process.get(), nullptr, this, nullptr);
    // Nothing ran, but the object may still be inside its own signal.
    m_process.release()->deleteLater();
    m_group = 0;
    report(QStringLiteral("I couldn't start Claude Code."), false);
}

void VoiceAgent::stop()
{
    // With nothing running this still marks the run finished, so stray output or a late result is
    // dropped.
    m_deadline.reset();
    m_finished = true;
    if (!m_process)
        return;
    disconnect(m_process.get(), nullptr, this, nullptr);
    // m_group is cleared before the handover, so a later stop cannot signal the same group again.
    const qint64 group = std::exchange(m_group, 0);
    endGroup(std::move(m_process), group);
}

void VoiceAgent::endGroup(std::unique_ptr<QProcess> process, qint64 group)
{
    if (group > 0)
        ::kill(pid_t(-group), SIGTERM);
    // A null process counts as exited. A record is kept only if the process still runs or its
    // group still has members, such as tools the agent started in the background.
    const bool exited = !process || process->state() == QProcess::NotRunning;
    if (exited && !groupAlive(group)) {
        if (process)
            process.release()->deleteLater();
        return;
    }
    auto leaving = std::make_unique<Leaving>();
    Leaving* raw = leaving.get();
    raw->process = std::move(process);
    raw->group = group;
    raw->exited = exited;
    // done erases the record from m_leaving, which destroys it and defers deletion of the process.
    // It runs once both the exit and the end of the grace have been seen, whichever comes last.
    auto done = [this, raw] {
        std::erase_if(m_leaving, [raw](const auto& entry) { return entry.get() == raw; });
    };
    if (!exited)
        connect(raw->process.get(), &QProcess::finished, this, [raw, done] {
            raw->exited = true;
            if (raw->graceOver)
                done();
        });
    // After graceSeconds any member left in the group gets SIGKILL. The delay is moved into self,
    // so erasing the record inside done does not destroy the callback while it runs.
    raw->kill = delays().after(m_setup.graceSeconds, [raw, done] {
        auto self = std::move(raw->kill);
        if (groupAlive(raw->group))
            ::kill(pid_t(-raw->group), SIGKILL);
        raw->graceOver = true;
        if (raw->exited)
            done();
    });
    m_leaving.push_back(std::move(leaving));
}

void VoiceAgent::receive(const QByteArray& data)
{
    if (m_finished)
        return;
    // Output arrives in arbitrary chunks, so only complete lines are parsed, and the remainder
    // waits in m_buffer for the next chunk.
    m_buffer += data;
    for (;;) {
        const qsizetype newline = m_buffer.indexOf('\n');
        if (newline < 0)
            break;
        const QByteArray line = m_buffer.left(newline);
        m_buffer.remove(0, newline + 1);
        handleLine(line);
        // A result line ends the run, and any lines after it stay unparsed.
        if (m_finished)
            return;
    }
}

void VoiceAgent::handleLine(const QByteArray& line)
{
    // Lines that do not parse as a JSON object, blank ones included, are skipped.
    if (const std::optional<Json> object =
            corvel::JsonText::parseObject(std::string_view(line.constData(), std::size_t(line.size()))))
        handle(*object);
}

void VoiceAgent::handle(const Json& object)
{
    const auto type = object.find("type");
    if (type == object.end() || !type->is_string())
        return;
    // One assistant message may hold several tool_use items, and each produces one onStep call
    // with its description and any app name.
    if (*type == "assistant") {
        const auto message = object.find("message");
        if (message == object.end() || !message->is_object())
            return;
        const auto content = message->find("content");
        if (content == message->end() || !content->is_array())
            return;
        for (const Json& item : *content) {
            if (!item.is_object() || textOf(item, "type") != QStringLiteral("tool_use"))
                continue;
            const auto input = item.find("input");
            // A missing or non-object input becomes an empty object, so describe still runs and
            // reads empty fields.
            const Step step = describe(textOf(item, "name"),
                                       input != item.end() && input->is_object() ? *input : Json::object());
            if (onStep)
                onStep(step.text, step.app);
        }
        return;
    }
    if (*type == "result") {
        const QString reply = textOf(object, "result").trimmed();
        const auto isError = object.find("is_error");
        const auto subtype = object.find("subtype");
        const QString kind = subtype != object.end() && subtype->is_string()
                                 ? QString::fromStdString(subtype->get<std::string>())
                                 : QStringLiteral("success");
        // Success needs is_error to be not true and subtype to be absent or "success".
        const bool success = !(isError != object.end() && isError->is_boolean() && isError->get<bool>()) &&
                             kind == QStringLiteral("success");
        // A result that arrives after the run was stopped and its process released is ignored.
        if (m_finished && !m_process)
            return;
        stop();
        // An empty result text falls back to a stock reply chosen by success.
        report(reply.isEmpty()
                   ? (success ? QStringLiteral("Done.") : QStringLiteral("Sorry, I couldn't do that."))
                   : reply,
               success);
    }
}

void VoiceAgent::ended(int exitCode, bool crashed)
{
    // Whatever the child wrote before it ended is read first, its last line
    // too when no line break follows it: a result written just before the
    // exit is the answer, not "Done.".
    receive(m_process->readAllStandardOutput());
    // A last line without a trailing newline is parsed here; receive alone would leave it in the
    // buffer.
    if (!m_finished && !m_buffer.isEmpty()) {
        const QByteArray last = std::exchange(m_buffer, {});
        handleLine(last);
    }
    // If that output held the result, it was already reported and stop has already run.
    if (m_finished)
        return;
    stop();
    // The child exited without a result: exit code 0 without a crash reads as success, and
    // anything else as failure.
    if (exitCode == 0 && !crashed)
        report(QStringLiteral("Done."), true);
    else
        report(QStringLiteral("Sorry, something went wrong."), false);
}

void VoiceAgent::report(const QString& reply, bool success)
{
    // m_finished is set before onDone runs, so output still queued from the same process is
    // ignored.
    m_finished = true;
    if (onDone)
        onDone(reply, success);
}
