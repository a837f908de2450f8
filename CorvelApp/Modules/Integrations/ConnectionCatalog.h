#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// One connectable web service of the catalog: the hosts requests may go to
// (the first is the host of every request), extra headers, the ways to
// authenticate in order of preference, and the actions it offers.
struct AppSpec {
    struct Auth {
        QString type; // "token" or "google"; other kinds are carried and unused
        std::optional<QString> header; // absent: "Authorization"
        std::optional<QString> prefix; // absent: "Bearer "
        std::optional<QString> help;
        std::optional<QStringList> scopeRead;
        std::optional<QStringList> scopeWrite;
        bool operator==(const Auth&) const = default;
    };
    struct Param {
        QString in; // "path", "query" or "body"; others are ignored
        std::optional<QString> type;
        std::optional<bool> required;
        bool operator==(const Param&) const = default;
    };
    struct Action {
        QString id;
        QString title;
        QString behavior; // "read" marks an action that only reads
        QString method;
        QString path; // starts with "/", "{name}" placeholders, an optional fixed query
        std::optional<QMap<QString, Param>> params;
        bool operator==(const Action&) const = default;
    };

    QString id;
    QString name;
    QString group;
    QStringList hosts;
    std::optional<QMap<QString, QString>> headers;
    std::vector<Auth> auth;
    std::vector<Action> actions;
    std::optional<bool> soon;

    bool operator==(const AppSpec&) const = default;

    // The first entry of that exact type, or none.
    const Auth* tokenAuth() const;
    const Auth* googleAuth() const;
    bool isSoon() const { return soon.value_or(false); }
};

// The catalog of connectable services, read from "catalog.json" in the
// integration resources folder. The services are data, not code: every part
// that talks to a service builds its requests from the catalog entry.
class ConnectionCatalog {
public:
    // The usable entries of a catalog file, in file order: empty when the file
    // does not decode (a missing or mistyped required key anywhere fails the
    // whole file); entries without hosts or without auth entries are left out.
    static std::vector<AppSpec> parse(std::string_view bytes);

    // The first candidate folder that holds "catalog.json".
    static std::optional<std::filesystem::path> findDirectory(const std::vector<std::filesystem::path>& candidates);
    // "share/quelby/integrations" beside the executable's folder (the build
    // tree and an install lay it out alike), then the source tree's
    // "CorvelApp/Resources/integrations" for development runs.
    static std::vector<std::filesystem::path> standardCandidates();

    // The catalog in `directory` ("catalog.json"); empty when it cannot be read.
    static ConnectionCatalog load(std::optional<std::filesystem::path> directory);
    // The app's catalog, read once per process from the standard folders.
    static const ConnectionCatalog& shared();

    ConnectionCatalog() = default;
    explicit ConnectionCatalog(std::vector<AppSpec> apps, std::optional<std::filesystem::path> directory = {});

    const std::vector<AppSpec>& apps() const { return m_apps; }
    // The first entry with exactly this id, or none.
    const AppSpec* app(const QString& id) const;
    // The folder it was read from, which also holds "oauth.json" when the
    // user configured a client there.
    const std::optional<std::filesystem::path>& directory() const { return m_directory; }

private:
    std::vector<AppSpec> m_apps;
    std::optional<std::filesystem::path> m_directory;
};

// The fixed groups of the account page.
enum class IntegrationCategory { google, other, communication, productivity, business, ai };

namespace IntegrationCategories {
// By exact, case-sensitive app id; the first matching group wins.
IntegrationCategory of(const QString& appID);
} // namespace IntegrationCategories
