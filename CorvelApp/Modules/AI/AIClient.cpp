#include "Modules/AI/AIClient.h"

#include "Base/Defaults.h"
#include "Base/Delays.h"
#include "Modules/AI/AIText.h"

#include <CorvelCore/Json.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace {

const QString enabledKey = QStringLiteral("ai.enabled");
const QString keyKey = QStringLiteral("ai.key");
const QString baseKey = QStringLiteral("ai.base");
const QString modelKey = QStringLiteral("ai.model");

// The key file is another tool's small environment file; anything larger is not it.
constexpr qint64 maxKeyFileBytes = 1 << 20;

QString text(std::string_view view)
{
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

std::filesystem::path standardKeyFile()
{
    return std::filesystem::path(QDir::homePath().toStdString()) / ".hermes" / ".env";
}

std::optional<QByteArray> readSmallFile(const std::filesystem::path& path)
{
    std::error_code error;
    // Not a FIFO or a device: opening one could wait forever on the GUI thread.
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    QFile file(QString::fromStdString(path.string()));
    if (file.size() > maxKeyFileBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(maxKeyFileBytes);
}

// The request body, readable once. Qt's HTTP layer sends a request again on a
// fresh connection when the server closed the first one without answering; it
// rewinds the body to do so. Refusing the rewind makes that a failure
// (ContentReSendError) instead: a paid request is never sent twice unasked.
class BodyReadOnce : public QIODevice {
public:
    explicit BodyReadOnce(QByteArray bytes, QObject* parent) : QIODevice(parent), m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return m_bytes.size(); }
    bool reset() override { return !m_read && QIODevice::reset(); }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 n = std::min(max, m_bytes.size() - pos());
        if (n <= 0)
            return 0;
        std::memcpy(out, m_bytes.constData() + pos(), std::size_t(n));
        m_read = true;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    bool m_read = false;
};

// How much of the answer Qt hands over at a time: the cap is checked as the
// answer arrives, not once all of it has been buffered.
constexpr qint64 answerReadBytes = 64 * 1024;

} // namespace

AIClient::AIClient(Setup setup, QObject* parent)
    : QObject(parent), m_ownDefaults(setup.defaults ? nullptr : Defaults::inMemory()),
      m_defaults(setup.defaults ? setup.defaults : m_ownDefaults.get()),
      m_ownNetwork(setup.network ? nullptr : std::make_unique<QNetworkAccessManager>()),
      m_network(setup.network ? setup.network : m_ownNetwork.get()),
      m_ownDelays(setup.delays ? nullptr : std::make_unique<TimerDelays>()),
      m_delays(setup.delays ? setup.delays : m_ownDelays.get()),
      m_keyFile(setup.keyFile.empty() ? standardKeyFile() : setup.keyFile),
      m_builtInBase(setup.builtInBase.value_or(buildBase())), m_timeout(setup.timeoutSeconds)
{
    connect(m_defaults, &Defaults::changed, this, [this](const QString& key) {
        if (key == enabledKey || key == keyKey)
            Q_EMIT settingsChanged();
    });
}

AIClient::~AIClient() = default;

QString AIClient::buildBase()
{
    return QStringLiteral(CORVEL_AI_BASE);
}

bool AIClient::enabled() const
{
    return m_defaults->boolean(enabledKey).value_or(true);
}

std::optional<QString> AIClient::key() const
{
    if (const QString fromEnvironment = qEnvironmentVariable("QB_AI_KEY"); !fromEnvironment.isEmpty())
        return fromEnvironment;
    if (const std::optional<QString> stored = m_defaults->string(keyKey); stored && !stored->isEmpty())
        return stored;
    const std::optional<QByteArray> bytes = readSmallFile(m_keyFile);
    return bytes ? keyInFile(*bytes) : std::nullopt;
}

std::optional<QString> AIClient::keyInFile(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString content = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    const QString prefix = text(keyLinePrefix);
    const auto stripped = [](QChar c) {
        return c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char(' ') ||
               c == QLatin1Char('\t') || c == QLatin1Char('\r');
    };
    for (const QString& line : content.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(prefix))
            continue;
        QStringView value = QStringView(line).mid(prefix.size());
        while (!value.isEmpty() && stripped(value.front()))
            value = value.mid(1);
        while (!value.isEmpty() && stripped(value.back()))
            value.chop(1);
        if (!value.isEmpty())
            return value.toString();
    }
    return std::nullopt;
}

QString AIClient::model() const
{
    return m_defaults->string(modelKey).value_or(text(defaultModel));
}

QString AIClient::base() const
{
    return m_defaults->string(baseKey).value_or(m_builtInBase);
}

QByteArray AIClient::requestBody(const QString& model, const QString& system, const QString& user,
                                 int maxTokens)
{
    const corvel::Json body = {
        {"model", model.toStdString()},
        {"max_tokens", maxTokens},
        {"temperature", temperature},
        {"messages", corvel::Json::array({{{"role", "system"}, {"content", system.toStdString()}},
                                          {{"role", "user"}, {"content", user.toStdString()}}})},
    };
    return QByteArray::fromStdString(body.dump(-1, ' ', false, corvel::Json::error_handler_t::replace));
}

std::optional<AIClient::Failure> AIClient::refusal(const QUrl& url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return Failure::network();
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return std::nullopt;
    if (scheme != QLatin1String("http"))
        return Failure::network();
    // Plain HTTP carries the key readable by anyone on the way: only to a
    // service on this machine, named by its loopback address.
    const QHostAddress host(url.host());
    if (!host.isNull() && host.isLoopback())
        return std::nullopt;
    return Failure::insecureBase();
}

AIClient::Result AIClient::readAnswer(int status, const QByteArray& body)
{
    if (status != 200)
        return Failure::refused(status);
    const std::optional<corvel::Json> json =
        corvel::JsonText::parseObject(std::string_view(body.constData(), std::size_t(body.size())));
    if (!json)
        return Failure::badAnswer();
    const auto choices = json->find("choices");
    if (choices == json->end() || !choices->is_array() || choices->empty())
        return Failure::badAnswer();
    const corvel::Json& first = choices->front();
    if (!first.is_object())
        return Failure::badAnswer();
    const auto message = first.find("message");
    if (message == first.end() || !message->is_object())
        return Failure::badAnswer();
    const auto content = message->find("content");
    if (content == message->end() || !content->is_string())
        return Failure::badAnswer();
    const QString cleaned = AIText::clean(QString::fromStdString(content->get<std::string>()));
    if (cleaned.isEmpty())
        return Failure::badAnswer();
    return cleaned;
}

QCoro::Task<AIClient::Result> AIClient::send(QString model, QString system, QString user, int maxTokens,
                                             QObject* ticket)
{
    const std::optional<QString> apiKey = key();
    if (!apiKey)
        co_return Failure::noKey();
    const QUrl url(base() + text(endpointPath), QUrl::StrictMode);
    if (const std::optional<Failure> refused = refusal(url))
        co_return *refused;

    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + apiKey->toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    // A redirect would carry the key to wherever it points: it is not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    QPointer<QObject> job(ticket);
    const QByteArray body = requestBody(model, system, user, maxTokens);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    auto* upload = new BodyReadOnce(body, nullptr);
    QNetworkReply* reply = m_network->post(request, upload);
    upload->setParent(reply);
    QPointer<QNetworkReply> watched(reply);
    // The answer is taken as it arrives and the request stops once it passes
    // the cap, so an endless answer is never held whole.
    reply->setReadBufferSize(answerReadBytes);
    const auto answer = std::make_shared<QByteArray>();
    const auto cut = std::make_shared<bool>(false);
    const auto take = [reply, answer, cut] {
        if (*cut)
            return;
        *answer += reply->read(maxAnswerBytes + 1 - answer->size());
        if (answer->size() > maxAnswerBytes) {
            *cut = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::readyRead, reply, take);
    // The job was cancelled or its owner is gone: the request stops (after
    // the owner's own code has returned).
    if (ticket)
        connect(ticket, &QObject::destroyed, reply,
                [reply] { QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection); });
    std::unique_ptr<Delays::Pending> deadline = m_delays->after(m_timeout, [watched] {
        if (watched)
            watched->abort();
    });

    if (!reply->isFinished())
        co_await reply;
    // Nothing of this object is used from here on: it may be gone with the job.
    deadline.reset();
    if (!watched)
        co_return Failure::network();
    reply->deleteLater();
    if (!job)
        co_return Failure::network();
    take();
    if (*cut)
        co_return Failure::badAnswer();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Errors below ContentAccessDenied are the connection's; from there on
    // the server answered and its status tells the rest. A request the
    // server dropped unanswered, which Qt could only have sent again, has no
    // status either.
    if (!status.isValid() || (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied))
        co_return Failure::network();
    co_return readAnswer(status.toInt(), *answer);
}

QCoro::Task<AIClient::Result> AIClient::complete(QString system, QString user, int maxTokens, QObject* ticket)
{
    if (!enabled())
        co_return Failure::off();
    QPointer<AIClient> self(this);
    QPointer<QObject> job(ticket);
    Result first = co_await send(model(), system, user, maxTokens, ticket);
    if (first.ok() || !(first.failure().isRefused(400) || first.failure().isRefused(404)))
        co_return first;
    if (!self || !job || self->m_defaults->string(modelKey) == text(fallbackModel))
        co_return first;
    co_return co_await self->send(text(fallbackModel), system, user, maxTokens, ticket);
}

QString AIClient::sentence(const Failure& failure)
{
    switch (failure.kind) {
    case Failure::Kind::noKey:
        return QStringLiteral("The AI helper has no key on this computer yet.");
    case Failure::Kind::off:
        return QStringLiteral("The AI helper is switched off in Settings.");
    case Failure::Kind::badAnswer:
        return QStringLiteral("The AI helper gave an answer that could not be used. Try again.");
    case Failure::Kind::refused:
        if (failure.insecure)
            return QStringLiteral(
                "The AI helper's address must start with https:// so the key stays private.");
        break;
    case Failure::Kind::network:
        break;
    }
    return QStringLiteral("The AI helper is not reachable right now.");
}
