#pragma once

#include "Base/Outcome.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

class Defaults;
class Delays;
class QNetworkAccessManager;
class QUrl;

// The one conversation with the language model: an OpenAI-compatible
// chat-completions service. It keeps no state of its own: the switch, the
// key, the address and the model are read afresh at every use from the user
// defaults ("ai.enabled", "ai.key", "ai.base", "ai.model"), the environment
// (QB_AI_KEY) and the key file (~/.hermes/.env). The key goes only over HTTPS,
// or in plain HTTP to this machine's loopback address, and never into a log
// line, an error text or a file the app writes. GUI thread only.
class AIClient : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the AI client.")
    // "ai.enabled": true when absent or not a Boolean.
    Q_PROPERTY(bool enabled READ enabled NOTIFY settingsChanged FINAL)
    // Switched on and a key is found: the AI controls are offered.
    Q_PROPERTY(bool ready READ ready NOTIFY settingsChanged FINAL)
public:
    static constexpr std::string_view defaultModel = "zai.glm-5";
    static constexpr std::string_view fallbackModel = "qwen.qwen3-next-80b-a3b-instruct";
    static constexpr std::string_view endpointPath = "/chat/completions";
    static constexpr std::string_view keyLinePrefix = "HERMES_CUSTOM_BEDROCK_MANTLE_API_KEY=";
    static constexpr double standardTimeout = 60;
    static constexpr double temperature = 0.3;
    // A longer answer is cut off and counts as unusable.
    static constexpr qint64 maxAnswerBytes = 1 << 20;

    // Why a request gave no text. The user sees only the sentence of each.
    struct Failure {
        enum class Kind { refused, noKey, off, network, badAnswer };
        Kind kind = Kind::network;
        // refused: the HTTP status; 0 when nothing was sent because the key
        // would have gone to another machine without encryption (insecure).
        int status = 0;
        bool insecure = false;

        static Failure refused(int status) { return {Kind::refused, status, false}; }
        static Failure insecureBase() { return {Kind::refused, 0, true}; }
        static Failure noKey() { return {Kind::noKey, 0, false}; }
        static Failure off() { return {Kind::off, 0, false}; }
        static Failure network() { return {Kind::network, 0, false}; }
        static Failure badAnswer() { return {Kind::badAnswer, 0, false}; }
        bool isRefused(int code) const { return kind == Kind::refused && !insecure && status == code; }
        bool operator==(const Failure&) const = default;
    };
    // The cleaned answer, never empty, or why there is none.
    using Result = Outcome<QString, Failure>;

    struct Setup {
        Defaults* defaults = nullptr;             // none: a store in memory
        QNetworkAccessManager* network = nullptr; // the process's shared one; none: one of its own
        Delays* delays = nullptr;                 // the request's time limit; none: Qt timers
        std::filesystem::path keyFile;            // empty: ".hermes/.env" in the home folder
        std::optional<QString> builtInBase;       // none: the build's (QUELBY_AI_BASE)
        double timeoutSeconds = standardTimeout;
    };

    explicit AIClient(Setup setup, QObject* parent = nullptr);
    ~AIClient() override;

    // The address used when "ai.base" is absent, fixed when the app is built.
    static QString buildBase();

    bool enabled() const;
    // QB_AI_KEY, else "ai.key", else the key file's line; none when all are empty.
    std::optional<QString> key() const;
    bool ready() const { return enabled() && key().has_value(); }
    // "ai.model", or the default model.
    QString model() const;
    // "ai.base" when present (even empty), else the built-in address.
    QString base() const;
    Defaults& defaults() const { return *m_defaults; }

    // Tells the views to read the switch and the key again (the key file and
    // the environment are not watched).
    Q_INVOKABLE void recheck() { Q_EMIT settingsChanged(); }

    // One request for `model`, no retry. The job's `ticket` names the request:
    // destroying it aborts the request, and the call then ends as a network
    // failure without touching this object again. The ticket must be given.
    QCoro::Task<Result> send(QString model, QString system, QString user, int maxTokens, QObject* ticket);
    // What every job does: refuses while switched off, sends with "ai.model",
    // and when that model is refused with 400 or 404 tries the fallback model
    // once (unless it already was the fallback).
    QCoro::Task<Result> complete(QString system, QString user, int maxTokens, QObject* ticket);

    // The one sentence a user reads for a failure.
    static QString sentence(const Failure& failure);

    // The parts of the conversation, for the tests.
    static std::optional<QString> keyInFile(const QByteArray& bytes);
    static QByteArray requestBody(const QString& model, const QString& system, const QString& user,
                                  int maxTokens);
    // Whether the key may go to this address: none when it may; else the failure
    // (an address that is not an absolute http or https one: network; plain
    // HTTP to a machine other than this one: insecure).
    static std::optional<Failure> refusal(const QUrl& url);
    // The answer of a response with this status and body.
    static Result readAnswer(int status, const QByteArray& body);

Q_SIGNALS:
    void settingsChanged();

private:
    std::unique_ptr<Defaults> m_ownDefaults;
    Defaults* m_defaults;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QNetworkAccessManager* m_network;
    std::unique_ptr<Delays> m_ownDelays;
    Delays* m_delays;
    std::filesystem::path m_keyFile;
    QString m_builtInBase;
    double m_timeout;
};
