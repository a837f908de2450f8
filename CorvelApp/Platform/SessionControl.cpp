/*
 * Talks to logind on the system bus through QCoro coroutines that are started and left to run.
 * holdAwake() asks for an idle and sleep inhibitor and keeps a duplicate of its descriptor in
 * m_fd; releaseAwake() closes it and bumps m_generation so a reply still pending is thrown away;
 * callSession() looks up the session path before calling Lock or SetBrightness on it.
 * DemoSessionControl answers with `grants` on a later event loop turn.
 */
#include "Platform/SessionControl.h"

#include <QCoroDBusPendingCall>
#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QPointer>
#include <QTimer>

#include <unistd.h>

namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");

QString sessionId()
{
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    return id.isEmpty() ? QStringLiteral("auto") : id;
}

} // namespace

void DemoSessionControl::holdAwake(std::function<void(bool granted)> answer)
{
    QTimer::singleShot(0, this, [this, answer = std::move(answer)] {
        // The zero timer makes the answer come after holdAwake() has returned, never inside it.
        m_holds = grants;
        answer(grants);
    });
}

LogindSessionControl::LogindSessionControl(QObject* parent) : SessionControl(parent) {}

LogindSessionControl::~LogindSessionControl()
{
    releaseAwake();
}

void LogindSessionControl::holdAwake(std::function<void(bool granted)> answer)
{
    // self is a QPointer, so a control destroyed during the call makes the coroutine return
    // untouched; the generation is captured now to compare after the await.
    [](QPointer<LogindSessionControl> self, int generation, std::function<void(bool)> answer) -> QCoro::Task<> {
        QDBusMessage call = QDBusMessage::createMethodCall(login1, login1Path, managerInterface, QString::fromLatin1("Inhibit"));
        call << QString::fromLatin1("idle:sleep") << QString::fromLatin1("Quelby") << QString::fromLatin1("Keep awake is on")
             << QString::fromLatin1("block");
        // Ten-second timeout; on timeout or error the reply is no ReplyMessage, fd stays -1 and
        // the answer is false.
        const QDBusMessage reply = co_await QDBusConnection::systemBus().asyncCall(call, 10000);
        if (!self)
            co_return;
        int fd = -1;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const auto descriptor = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
            if (descriptor.isValid())
                fd = ::dup(descriptor.fileDescriptor());
        }
        // Released (or asked again) while waiting: this hold is not wanted.
        if (generation != self->m_generation || self->m_fd >= 0) {
            if (fd >= 0)
                ::close(fd);
            // A hold already in m_fd counts as granted; the new descriptor is closed so one
            // inhibitor at most is held.
            answer(self->m_fd >= 0);
            co_return;
        }
        self->m_fd = fd;
        answer(fd >= 0);
    }(this, m_generation, std::move(answer));
}

void LogindSessionControl::releaseAwake()
{
    // Bumped first, so a hold still awaiting its reply sees a new generation and closes its
    // descriptor when it arrives.
    ++m_generation;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void LogindSessionControl::callSession(const QString& method, const QVariantList& arguments)
{
    [](QString method, QVariantList arguments) -> QCoro::Task<> {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            co_return;
        QDBusMessage find = QDBusMessage::createMethodCall(login1, login1Path, managerInterface, QString::fromLatin1("GetSession"));
        find << sessionId();
        const QDBusMessage found = co_await bus.asyncCall(find, 5000);
        // No session found: the call is dropped without any notice to the caller.
        if (found.type() != QDBusMessage::ReplyMessage || found.arguments().isEmpty())
            co_return;
        const QString path = found.arguments().constFirst().value<QDBusObjectPath>().path();
        QDBusMessage call = QDBusMessage::createMethodCall(login1, path, sessionInterface, method);
        call.setArguments(arguments);
        // The reply is awaited and then ignored; failures go unreported.
        co_await bus.asyncCall(call, 5000);
    }(method, arguments);
}

void LogindSessionControl::lockScreen()
{
    callSession(QStringLiteral("Lock"), {});
}

void LogindSessionControl::setBrightness(const QString& name, quint32 level)
{
    // logind's SetBrightness takes the device subsystem, the device name and the level, here for
    // the backlight class.
    callSession(QStringLiteral("SetBrightness"),
                {QStringLiteral("backlight"), name, QVariant::fromValue(level)});
}
