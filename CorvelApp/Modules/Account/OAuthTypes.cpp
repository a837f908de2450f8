/*
 * Finds an OAuth client's id and secret, describes each failure kind in a sentence, and makes PKCE
 * verifiers and challenges. load() tries the environment, then the defaults, then the catalog
 * folder's "oauth.json", then the build's settings. Each source only counts when it yields a
 * non-empty id; otherwise the search falls through to the next one.
 */
#include "Modules/Account/OAuthTypes.h"

#include "Base/Defaults.h"
#include "Modules/Integrations/ConnectionCatalog.h"

#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/Base64URL.h>
#include <CorvelCore/Json.h>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <vector>

// The build's own client, from the CMake cache (empty unless the builder set one).
#ifndef CORVEL_GOOGLE_CLIENT_ID
#define CORVEL_GOOGLE_CLIENT_ID ""
#endif
#ifndef CORVEL_GOOGLE_CLIENT_SECRET
#define CORVEL_GOOGLE_CLIENT_SECRET ""
#endif

namespace {

std::optional<OAuthClientConfig> fromFile(const std::filesystem::path& file, const QString& name)
{
    std::string bytes;
    // A read that reports an error, including a file over 64 KiB, counts as no file.
    if (corvel::AtomicFile::read(file, bytes, 64 * 1024))
        return std::nullopt;
    const std::optional<corvel::Json> document = corvel::JsonText::parseObject(bytes);
    if (!document)
        return std::nullopt;
    // An object of objects of strings; any other shape counts as no file.
    for (const auto& [key, entry] : document->items()) {
        if (!entry.is_object())
            return std::nullopt;
        for (const auto& [field, value] : entry.items()) {
            if (!value.is_string())
                return std::nullopt;
        }
    }
    const auto entry = document->find(name.toStdString());
    if (entry == document->end())
        return std::nullopt;
    const std::optional<std::string> id = corvel::JsonText::string(*entry, "clientId");
    if (!id || id->empty())
        return std::nullopt;
    OAuthClientConfig config{QString::fromStdString(*id), std::nullopt};
    // An empty or absent secret is left unset rather than stored as an empty string.
    if (const std::optional<std::string> secret = corvel::JsonText::string(*entry, "clientSecret");
        secret && !secret->empty())
        config.secret = QString::fromStdString(*secret);
    return config;
}

} // namespace

std::optional<OAuthClientConfig> OAuthClientConfig::load(const QString& name, const QString& prefix,
                                                         const Sources& sources)
{
    if (sources.environment) {
        // For prefix "P" this reads "P_ID" and "P_SECRET". The secret is returned as the
        // environment gives it, so a set but empty "P_SECRET" yields an empty string, not nothing.
        const std::optional<QString> id = sources.environment(prefix + QLatin1String("_ID"));
        if (id && !id->isEmpty())
            return OAuthClientConfig{*id, sources.environment(prefix + QLatin1String("_SECRET"))};
    }
    if (sources.defaults) {
        // For name "google" the keys are "oauth.google.id" and "oauth.google.secret".
        const QString key = QLatin1String("oauth.") + name;
        const std::optional<QString> id = sources.defaults->string(key + QLatin1String(".id"));
        if (id && !id->isEmpty())
            return OAuthClientConfig{*id, sources.defaults->string(key + QLatin1String(".secret"))};
    }
    if (sources.catalogFolder) {
        // A file that exists but has no usable entry for `name` falls through to the build
        // settings.
        if (std::optional<OAuthClientConfig> config = fromFile(*sources.catalogFolder / "oauth.json", name))
            return config;
    }
    if (sources.built)
        return sources.built(name);
    return std::nullopt;
}

OAuthClientConfig::Sources OAuthClientConfig::standardSources(const Defaults* defaults)
{
    Sources sources;
    sources.environment = [](const QString& name) -> std::optional<QString> {
        const QByteArray key = name.toLatin1();
        // An unset variable is reported as nothing, while a variable set to an empty value gives
        // an empty string; load() then treats an empty id like a missing one.
        if (!qEnvironmentVariableIsSet(key.constData()))
            return std::nullopt;
        return qEnvironmentVariable(key.constData());
    };
    sources.defaults = defaults;
    sources.catalogFolder = ConnectionCatalog::shared().directory();
    sources.built = &OAuthClientConfig::builtIn;
    return sources;
}

std::optional<OAuthClientConfig> OAuthClientConfig::builtIn(const QString& name)
{
    // Only "google" has build settings, and an empty build id means none.
    if (name != QLatin1String("google"))
        return std::nullopt;
    const QString id = QStringLiteral(CORVEL_GOOGLE_CLIENT_ID);
    if (id.isEmpty())
        return std::nullopt;
    const QString secret = QStringLiteral(CORVEL_GOOGLE_CLIENT_SECRET);
    return OAuthClientConfig{id, secret.isEmpty() ? std::nullopt : std::optional(secret)};
}

QString OAuthFailure::sentence() const
{
    switch (kind) {
    case Kind::failed:
        return text;
    case Kind::notConfigured:
        return QStringLiteral("Sign-in is not set up in this build yet.");
    case Kind::cancelled:
        return QStringLiteral("Sign-in was cancelled.");
    case Kind::timeout:
        return QStringLiteral("Sign-in took too long. Try again.");
    case Kind::denied:
        return QStringLiteral("You did not allow access.");
    case Kind::offline:
        return QStringLiteral("Can't reach Google. Check your connection.");
    case Kind::revoked:
        return QStringLiteral("Google no longer accepts this sign-in. Remove the account and sign in again.");
    case Kind::listener:
        // `listener` carries a system reason meant for the log, so it gets the generic sentence
        // below.
        break;
    }
    return QStringLiteral("Sign-in did not finish.");
}

namespace OAuthPKCE {

RandomFill systemRandom()
{
    // RAND_bytes returns 1 on success and anything else on failure.
    return [](unsigned char* bytes, int count) { return RAND_bytes(bytes, count) == 1; };
}

std::optional<QString> verifier(const RandomFill& random)
{
    // 48 bytes encode to exactly 64 Base64url characters (48 × 4 / 3) with no padding.
    std::vector<unsigned char> bytes(48);
    // A source that reports success but left the buffer as it was is broken
    // too (48 zero bytes never come from a working one).
    if (!random || !random(bytes.data(), int(bytes.size())) ||
        std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b == 0; })) {
        // The raw bytes are wiped on failure and again after encoding, so only the encoded text
        // leaves this function.
        OPENSSL_cleanse(bytes.data(), bytes.size());
        return std::nullopt;
    }
    const std::string text = corvel::Base64URL::encode(corvel::Bytes(bytes.begin(), bytes.end()));
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return QString::fromStdString(text);
}

QString challenge(const QString& verifier)
{
    return QString::fromStdString(corvel::PKCE::challenge(verifier.toStdString()));
}

} // namespace OAuthPKCE
