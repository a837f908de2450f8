#include "Modules/Agents/HookReceiver.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

HookReceiver::HookReceiver(std::string path, Messages messages, corvel::UnixSocketLimits limits,
                           QObject* parent)
    : QObject(parent), m_messages(std::move(messages)),
      m_server(
          std::move(path),
          [this](std::string bytes) {
              std::vector<corvel::HookEnvelope::Message> decoded = corvel::HookEnvelope::decode(bytes);
              if (!decoded.empty() && m_messages)
                  m_messages(std::move(decoded));
          },
          limits)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &HookReceiver::serve);
}

HookReceiver::~HookReceiver()
{
    stop();
}

std::optional<corvel::UnixSocketServer::StartError> HookReceiver::start()
{
    stop();
    if (auto error = m_server.start())
        return error;
    m_notifier = std::make_unique<QSocketNotifier>(m_server.descriptor(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &HookReceiver::serve);
    return std::nullopt;
}

void HookReceiver::stop()
{
    m_notifier.reset();
    m_deadline.stop();
    m_server.stop();
}

void HookReceiver::serve()
{
    m_server.serve();
    armDeadline();
}

void HookReceiver::armDeadline()
{
    const auto due = m_server.nextDeadline();
    if (!due) {
        m_deadline.stop();
        return;
    }
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(*due - corvel::UnixSocketServer::Clock::now());
    m_deadline.start(std::max<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0)));
}

QString HookReceiver::describe(const corvel::UnixSocketServer::StartError& error, const std::string& path)
{
    const QString where = QString::fromStdString(path);
    switch (error.code) {
    case EADDRINUSE: {
        struct stat found {};
        if (::lstat(path.c_str(), &found) == 0 && !S_ISSOCK(found.st_mode))
            return QStringLiteral("%1 is a file, not a socket; it was left alone").arg(where);
        return QStringLiteral("another copy of the app already receives them at %1").arg(where);
    }
    case ENOENT:
        return QStringLiteral("the runtime folder ($XDG_RUNTIME_DIR) of %1 does not exist").arg(where);
    case ENAMETOOLONG:
        return QStringLiteral("the socket path %1 is too long").arg(where);
    case EPERM:
        return QStringLiteral("the folder of %1 is another user's or shared").arg(where);
    default:
        return QStringLiteral("%1: %2").arg(where, QString::fromLocal8Bit(std::strerror(error.code)));
    }
}
