#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

class Defaults;

// An OAuth client's settings. Never built into a build from source: they are
// found at run time (see load) or given as build settings.
struct OAuthClientConfig {
    QString id; // never empty when made by load()
    std::optional<QString> secret;
    bool operator==(const OAuthClientConfig&) const = default;

    // Where load() looks, first match wins.
    struct Sources {
        // Environment variable by name; nothing when unset.
        std::function<std::optional<QString>(const QString& name)> environment;
        const Defaults* defaults = nullptr;                  // "oauth.<name>.id" / ".secret"
        std::optional<std::filesystem::path> catalogFolder;  // its "oauth.json"
        // The build's own settings (empty in a build from source), last.
        std::function<std::optional<OAuthClientConfig>(const QString& name)> built;
    };
    // `prefix` + "_ID" / "_SECRET" in the environment; then the defaults; then
    // {"<name>": {"clientId", "clientSecret"}} in the catalog folder's
    // "oauth.json"; then the build settings.
    static std::optional<OAuthClientConfig> load(const QString& name, const QString& prefix, const Sources& sources);
    // The process environment, `defaults`, the catalog's folder and this build's settings.
    static Sources standardSources(const Defaults* defaults);
    // This build's settings for "google" (the CMake cache values
    // QUELBY_GOOGLE_CLIENT_ID and QUELBY_GOOGLE_CLIENT_SECRET; empty by default).
    static std::optional<OAuthClientConfig> builtIn(const QString& name);
};

struct OAuthTokens {
    QString access;
    std::optional<QString> refresh;
    std::chrono::system_clock::time_point expiresAt;
    QStringList scopes;
    bool operator==(const OAuthTokens&) const = default;
};

// Why a Google sign-in or token request failed. Only `failed` carries a
// ready sentence; `listener` carries the system's reason the loopback
// listener could not start (for the log, never shown as it is).
struct OAuthFailure {
    enum class Kind { failed, notConfigured, cancelled, timeout, denied, offline, revoked, listener };
    Kind kind = Kind::failed;
    QString text;

    static OAuthFailure failed(QString sentence) { return {Kind::failed, std::move(sentence)}; }
    static OAuthFailure notConfigured() { return {Kind::notConfigured, {}}; }
    static OAuthFailure cancelled() { return {Kind::cancelled, {}}; }
    static OAuthFailure timeout() { return {Kind::timeout, {}}; }
    static OAuthFailure denied() { return {Kind::denied, {}}; }
    static OAuthFailure offline() { return {Kind::offline, {}}; }
    static OAuthFailure revoked() { return {Kind::revoked, {}}; }
    static OAuthFailure listener(QString reason) { return {Kind::listener, std::move(reason)}; }
    bool operator==(const OAuthFailure&) const = default;

    // The sentence the account and the integrations show for it.
    QString sentence() const;
};

// Proof Key for Code Exchange, S256.
namespace OAuthPKCE {
// Fills `count` bytes from a cryptographically secure source; false on failure.
using RandomFill = std::function<bool(unsigned char* bytes, int count)>;
RandomFill systemRandom();
// 48 random bytes as unpadded URL-safe Base64: 64 characters. Nothing when
// the random source fails: a predictable verifier is never used.
std::optional<QString> verifier(const RandomFill& random = systemRandom());
// Base64url(SHA-256(verifier)): 43 characters.
QString challenge(const QString& verifier);
} // namespace OAuthPKCE

// A device-flow client for GitHub: only its settings exist, no flow uses it yet.
struct GitHubDevice {
    struct Code {
        QString deviceCode;
        QString userCode;
        int interval = 0;
        int expiresIn = 0;
        bool operator==(const Code&) const = default;
    };
    std::function<std::optional<OAuthClientConfig>()> config;
};
