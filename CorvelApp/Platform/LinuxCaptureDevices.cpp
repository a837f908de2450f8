#include "Platform/LinuxCaptureDevices.h"

#include <CorvelCore/Json.h>

#include <QFutureWatcher>
#include <QProcess>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using corvel::Json;

namespace {

bool allDigits(const std::string& name)
{
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool isMonitor(const Json& source)
{
    if (const auto name = corvel::JsonText::string(source, "name"); name && name->ends_with(".monitor"))
        return true;
    if (const auto it = source.find("properties"); it != source.end())
        if (const auto cls = corvel::JsonText::string(*it, "device.class"); cls && *cls == "monitor")
            return true;
    const auto it = source.find("monitor_of_sink");
    if (it == source.end() || it->is_null())
        return false;
    // pactl versions write "n/a", an index, or the invalid index for "not a monitor".
    if (it->is_string())
        return !it->get_ref<const std::string&>().empty() && *it != "n/a";
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>() != 0xFFFFFFFFu;
    if (it->is_number_integer())
        return it->get<std::int64_t>() >= 0;
    return false;
}

} // namespace

LinuxCaptureDevices::LinuxCaptureDevices(QObject* parent) : LinuxCaptureDevices(Options{}, parent) {}

LinuxCaptureDevices::LinuxCaptureDevices(Options options, QObject* parent)
    : CaptureDevices(parent), m_options(std::move(options)), m_cameraWatcher(new QFutureWatcher<bool>(this)),
      m_pactlTimer(new QTimer(this))
{
    m_pactlTimer->setSingleShot(true);
    connect(m_cameraWatcher, &QFutureWatcher<bool>::finished, this, [this] {
        const QFuture<bool> future = m_cameraWatcher->future();
        m_use.camera = future.resultCount() > 0 && future.result();
        m_cameraDone = true;
        finishIfDone();
    });
    connect(m_pactlTimer, &QTimer::timeout, this, [this] {
        // A sound server that does not answer counts as "not recording"; the
        // process is ended so it cannot pile up behind later probes.
        if (m_pactl)
            m_pactl->kill();
        finishPactl(false);
    });
}

LinuxCaptureDevices::~LinuxCaptureDevices()
{
    // A running pactl is killed by its own destructor; its last signals must not reach a half-destroyed
    // probe.
    if (m_pactl)
        m_pactl->disconnect(this);
}

void LinuxCaptureDevices::probe(bool microphone)
{
    if (m_probing)
        return;
    m_probing = true;
    m_use = {};
    m_cameraDone = false;
    m_microphoneDone = !microphone;

    // The scan reads a few thousand /proc links, too slow for the GUI thread.
    auto promise = std::make_shared<QPromise<bool>>();
    m_cameraWatcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, root = m_options.procRoot, uid = ::getuid()] {
        promise->addResult(videoDeviceOpen(root, uid));
        promise->finish();
    });

    if (microphone)
        startPactl();
}

void LinuxCaptureDevices::startPactl()
{
    m_pactl = new QProcess(this);
    m_pactl->setProgram(m_options.pactl);
    m_pactl->setArguments(
        {QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("list"), QStringLiteral("sources")});
    m_pactl->setStandardInputFile(QProcess::nullDevice());
    m_pactl->setProcessChannelMode(QProcess::SeparateChannels);
    QProcess* process = m_pactl;
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        if (process != m_pactl)
            return;
        const bool ok = status == QProcess::NormalExit && code == 0;
        finishPactl(ok && captureSourceRunning(process->readAllStandardOutput()));
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Only a failed start comes without a finished signal.
        if (process == m_pactl && error == QProcess::FailedToStart)
            finishPactl(false);
    });
    m_pactlTimer->start(m_options.pactlTimeout);
    m_pactl->start();
}

void LinuxCaptureDevices::finishPactl(bool recording)
{
    m_pactlTimer->stop();
    if (m_pactl) {
        QProcess* done = m_pactl;
        m_pactl = nullptr;
        done->disconnect(this);
        if (done->state() == QProcess::NotRunning) {
            done->deleteLater();
        } else {
            connect(done, &QProcess::finished, done, &QObject::deleteLater);
        }
    }
    if (m_microphoneDone)
        return;
    m_use.microphone = recording;
    m_microphoneDone = true;
    finishIfDone();
}

void LinuxCaptureDevices::finishIfDone()
{
    if (!m_probing || !m_cameraDone || !m_microphoneDone)
        return;
    m_probing = false;
    Q_EMIT probed(m_use);
}

bool LinuxCaptureDevices::videoDeviceOpen(const std::filesystem::path& procRoot, uid_t uid)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator processes(procRoot, ec);
    if (ec)
        return false;
    for (const fs::directory_entry& process : processes) {
        const std::string pid = process.path().filename().string();
        if (!allDigits(pid))
            continue;
        struct stat info {};
        if (::stat(process.path().c_str(), &info) != 0 || info.st_uid != uid)
            continue;
        // Processes come and go during the scan; any error just skips one.
        fs::directory_iterator fds(process.path() / "fd", ec);
        if (ec) {
            ec.clear();
            continue;
        }
        for (const fs::directory_entry& fd : fds) {
            const fs::path target = fs::read_symlink(fd.path(), ec);
            if (ec) {
                ec.clear();
                continue;
            }
            const std::string text = target.string();
            if (text.starts_with("/dev/video") && text.size() > 10 &&
                std::isdigit(static_cast<unsigned char>(text[10])))
                return true;
        }
    }
    return false;
}

bool LinuxCaptureDevices::captureSourceRunning(const QByteArray& pactlSourcesJson)
{
    const auto document = corvel::JsonText::parse(
        std::string_view(pactlSourcesJson.constData(), static_cast<std::size_t>(pactlSourcesJson.size())));
    if (!document || !document->is_array())
        return false;
    for (const Json& source : *document) {
        if (!source.is_object() || isMonitor(source))
            continue;
        const auto state = corvel::JsonText::string(source, "state");
        if (state &&
            QString::fromStdString(*state).compare(QStringLiteral("RUNNING"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
