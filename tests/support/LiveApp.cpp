/*
 * Starts test child processes and reads their standard output. read() takes what QProcess has
 * buffered, adds it to the full output, and splits complete lines off a byte buffer, keeping an
 * unfinished tail for the next call. waitFor() walks those lines from a cursor that it and
 * skipSeen() move forward, so a line is matched at most once, while count() scans every line read
 * so far. LiveApp only builds the arguments and environment before handing them to Child.
 */
#include "LiveApp.h"

#include "TempDir.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <thread>

namespace corvel::test {

using namespace std::chrono_literals;

// Polls every 20 ms, and checks once more after the deadline, so a timeout of zero still tests the
// condition once.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return condition();
}

QString python()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

Child::Child(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    m_process.setProcessEnvironment(env);
    // Separate channels keep standard error out of what read() splits into lines.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(program, arguments);
}

Child::~Child()
{
    // A child still running 5 s after SIGTERM is killed, and the destructor then waits up to 5 s
    // more.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool Child::started()
{
    return m_process.waitForStarted(patienceMs);
}

bool Child::terminateAndWait()
{
    m_process.terminate();
    // False when the child did not end within patience, ended by a signal or crash, or exited with
    // a non-zero code.
    return m_process.waitForFinished(patienceMs) && m_process.exitStatus() == QProcess::NormalExit &&
           m_process.exitCode() == 0;
}

std::optional<QString> Child::waitFor(const QString& pattern, std::chrono::milliseconds timeout)
{
    const QRegularExpression wanted(pattern);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // m_next passes every line it examines, matching or not, so the next waitFor starts after
        // this match.
        while (m_next < m_lines.size()) {
            const QString& line = m_lines.at(m_next++);
            const QRegularExpressionMatch m = wanted.match(line);
            // With a group, e.g. pattern "pid (\\d+)" on the line "pid 42", the result is "42".
            if (m.hasMatch())
                return m.lastCapturedIndex() >= 1 ? m.captured(1) : line;
        }
        if (std::chrono::steady_clock::now() > deadline || m_process.state() == QProcess::NotRunning)
            return std::nullopt;
        // Waits at most 50 ms for output; a line without its newline stays in the buffer and
        // cannot match yet.
        m_process.waitForReadyRead(50);
        read();
    }
}

int Child::count(const QString& pattern)
{
    read();
    const QRegularExpression wanted(pattern);
    int n = 0;
    for (const QString& line : m_lines)
        n += wanted.match(line).hasMatch();
    return n;
}

void Child::skipSeen()
{
    read();
    m_next = m_lines.size();
}

QString Child::output()
{
    m_process.waitForReadyRead(50);
    read();
    return m_output;
}

void Child::read()
{
    const QByteArray more = m_process.readAllStandardOutput();
    m_output += QString::fromUtf8(more);
    m_buffer += more;
    // E.g. the buffer "ab\ncd" gives the line "ab" and keeps "cd" until its newline arrives.
    for (qsizetype end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
        m_lines.push_back(QString::fromUtf8(m_buffer.left(end)));
        m_buffer.remove(0, end + 1);
    }
}

namespace {

QProcessEnvironment appEnvironment(const std::string& display, const TempDir& dir, const QString& bus,
                                   const QList<QPair<QString, QString>>& extra)
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("CORVEL_DEBUG"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((dir / "data").string()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((dir / "config").string()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((dir / "run").string()));
    // The inherited session bus is dropped, so without `bus` the app gets none rather than the
    // tester's.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    if (!bus.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    for (const auto& [name, value] : extra)
        env.insert(name, value);
    return env;
}

QStringList allowingSecond(QStringList arguments)
{
    arguments.prepend(QStringLiteral("--allow-second"));
    return arguments;
}

} // namespace

LiveApp::LiveApp(const QString& program, const std::string& display, const TempDir& dir,
                 QStringList arguments, const QString& bus, const QList<QPair<QString, QString>>& extra)
    : Child(program, allowingSecond(std::move(arguments)), appEnvironment(display, dir, bus, extra))
{}

} // namespace corvel::test
