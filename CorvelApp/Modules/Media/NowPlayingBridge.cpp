#include "Modules/Media/NowPlayingBridge.h"

#include "Platform/MediaPlayers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QProcessEnvironment>

#include <sys/prctl.h>

#include <algorithm>
#include <csignal>
#include <limits>

namespace {

// A child never outlives the app, also when the app is killed.
void endWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

QProcess* makeChild(const NowPlayingBridge::Paths& paths, const QProcessEnvironment& environment, QObject* parent)
{
    auto* child = new QProcess(parent);
    child->setProgram(paths.interpreter);
    child->setArguments({paths.script, paths.library});
    child->setProcessEnvironment(environment);
    child->setStandardErrorFile(QProcess::nullDevice());
    child->setChildProcessModifier(endWithParent);
    return child;
}

QProcessEnvironment childEnvironment(const QString& mode)
{
    // Nothing of the app's environment but the session bus, which the
    // library needs to reach the players.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("CORVEL_NP_MODE"), mode);
    const QString bus = NowPlayingBridge::busAddress();
    if (!bus.isEmpty())
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    return environment;
}

} // namespace

NowPlayingBridge::Paths NowPlayingBridge::Paths::standard()
{
    const QDir bin(QCoreApplication::applicationDirPath());
    Paths paths;
    paths.library = QDir::cleanPath(bin.filePath(QStringLiteral("../lib/quelby/libCorvelNowPlaying.so")));
    paths.script = QDir::cleanPath(bin.filePath(QStringLiteral("../share/quelby/nowplaying.pl")));
    return paths;
}

QString NowPlayingBridge::busAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
        return QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
    return {};
}

NowPlayingBridge::NowPlayingBridge(Paths paths, Delays& delays, Clock clock, QObject* parent)
    : QObject(parent), m_paths(std::move(paths)), m_delays(delays), m_clock(std::move(clock))
{
    if (!m_clock) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_clock = [timer] { return double(timer->nsecsElapsed()) / 1e9; };
    }
}

NowPlayingBridge::~NowPlayingBridge()
{
    m_restart.reset();
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

void NowPlayingBridge::start()
{
    if (m_available || !QFileInfo::exists(m_paths.library))
        return;
    m_available = true;
    launch();
}

void NowPlayingBridge::launch()
{
    QProcess* child = makeChild(m_paths, childEnvironment(QStringLiteral("stream")), this);
    connect(child, &QProcess::readyReadStandardOutput, this, [this, child] {
        const QByteArray chunk = child->readAllStandardOutput();
        if (!chunk.isEmpty())
            receive(chunk);
    });
    connect(child, &QProcess::finished, this, [this, child] {
        if (child != m_process)
            return;
        // What it printed last still counts.
        const QByteArray rest = child->readAllStandardOutput();
        if (!rest.isEmpty())
            receive(rest);
        m_process = nullptr;
        child->deleteLater();
        childEnded();
    });
    connect(child, &QProcess::errorOccurred, this, [this, child](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || child != m_process)
            return;
        // No interpreter, or not allowed to run it: the bridge stays stopped.
        m_process = nullptr;
        m_available = false;
        child->deleteLater();
    });
    m_process = child;
    m_buffer.clear();
    m_startedAt = m_clock();
    child->start();
}

void NowPlayingBridge::childEnded()
{
    // A child that keeps failing is started less and less often; one that
    // ran a while is started again soon.
    const double ran = m_clock() - m_startedAt;
    if (m_delay <= 0 || ran >= steadyRun)
        m_delay = firstDelay;
    else
        m_delay = std::min(m_delay * 2, longestDelay);
    m_restart = m_delays.after(m_delay, [this] {
        m_restart.reset();
        launch();
    });
}

void NowPlayingBridge::receive(const QByteArray& chunk)
{
    // Only the new bytes are searched: a long line comes in many chunks.
    qsizetype from = m_buffer.size();
    m_buffer.append(chunk);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', from);
        if (end < 0)
            break;
        const QByteArray line = m_buffer.sliced(start, end - start);
        start = from = end + 1;
        if (m_skipping) {
            m_skipping = false;
            continue;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error == QJsonParseError::NoError && document.isObject())
            handle(document.object());
    }
    m_buffer.remove(0, start);
    // No line the library writes is this long: drop it up to its end.
    if (m_buffer.size() > lineLimit) {
        m_buffer.clear();
        m_skipping = true;
    }
}

void NowPlayingBridge::handle(const QJsonObject& line)
{
    const QJsonValue title = line.value(QStringLiteral("title"));
    const QString text = title.isString() ? MediaText::capped(title.toString()) : QString();
    if (text.isEmpty()) {
        if (onUpdate)
            onUpdate(std::nullopt);
        return;
    }
    if (text != m_lastTitle) {
        m_lastArtwork = QImage();
        m_lastTitle = text;
    }
    const QJsonValue artwork = line.value(QStringLiteral("artwork"));
    if (artwork.isString()) {
        const auto decoded = QByteArray::fromBase64Encoding(artwork.toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        QImage image;
        if (decoded && image.loadFromData(*decoded))
            m_lastArtwork = image;
    }

    State state;
    state.title = text;
    const QJsonValue artist = line.value(QStringLiteral("artist"));
    state.artist = artist.isString() ? MediaText::capped(artist.toString()) : QString();
    const QJsonValue playing = line.value(QStringLiteral("playing"));
    state.playing = playing.isBool() && playing.toBool();
    const QJsonValue elapsed = line.value(QStringLiteral("elapsed"));
    state.elapsed = elapsed.isDouble() ? elapsed.toDouble() : 0;
    const QJsonValue duration = line.value(QStringLiteral("duration"));
    state.duration = duration.isDouble() ? duration.toDouble() : 0;
    // A pid outside 32 bits (which the library never writes) counts as unknown.
    const QJsonValue pid = line.value(QStringLiteral("pid"));
    const double p = pid.isDouble() ? pid.toDouble() : 0;
    state.pid = p == double(qint64(p)) && p >= 0 && p <= std::numeric_limits<qint32>::max() ? qint32(p) : 0;
    state.artwork = m_lastArtwork;
    const QJsonValue artworkURL = line.value(QStringLiteral("artworkURL"));
    if (artworkURL.isString() && artworkURL.toString().size() <= MediaText::textLimit * 4)
        state.artworkURL = artworkURL.toString();
    if (onUpdate)
        onUpdate(state);
}

void NowPlayingBridge::send(Command command, qint32 pid, const std::optional<QString>& title,
                            std::optional<double> position, std::function<void(bool)> done)
{
    const auto finish = [done](bool sent) {
        if (done)
            done(sent);
    };
    if (!m_available || !QFileInfo::exists(m_paths.library)) {
        finish(false);
        return;
    }
    QProcessEnvironment environment = childEnvironment(QStringLiteral("send"));
    environment.insert(QStringLiteral("CORVEL_NP_COMMAND"), QString::number(int(command)));
    if (pid > 0)
        environment.insert(QStringLiteral("CORVEL_NP_PID"), QString::number(pid));
    if (title)
        environment.insert(QStringLiteral("CORVEL_NP_TITLE"), *title);
    if (position)
        environment.insert(QStringLiteral("CORVEL_NP_POSITION"), QString::number(*position, 'g', 17));
    QProcess* child = makeChild(m_paths, environment, this);
    connect(child, &QProcess::finished, this, [child, finish] {
        const QJsonDocument answer = QJsonDocument::fromJson(child->readAllStandardOutput().trimmed());
        finish(answer.isObject() && answer.object().value(QStringLiteral("sent")).toBool());
        child->deleteLater();
    });
    connect(child, &QProcess::errorOccurred, this, [child, finish](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        finish(false);
        child->deleteLater();
    });
    child->start();
}
