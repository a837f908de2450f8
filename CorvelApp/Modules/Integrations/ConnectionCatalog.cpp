/*
 * Decodes catalog.json into AppSpec entries and finds, loads and shares the resulting catalog.
 * Decoding is a tree of small readers (appSpec calls auth and action, which call required,
 * optional, text and texts) that throw Malformed on any missing or mistyped key, and parse catches
 * it once, so one bad entry empties the whole catalog. load reads the file from the folder chosen
 * by findDirectory over standardCandidates, and shared keeps that result for the process.
 * IntegrationCategories::of is a separate fixed lookup from app id to the account page's group.
 */
#include "Modules/Integrations/ConnectionCatalog.h"

#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/Json.h>

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <array>

namespace {

using corvel::Json;

// A required key that is missing or mistyped anywhere fails the whole file.
struct Malformed {};

// A null counts as missing, so "type": null fails the file just as an absent key does; the
// reference points into `object` and lives only as long as it.
const Json& required(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        throw Malformed{};
    return *it;
}

// Missing or null: absent. Present with another type: the file is malformed.
const Json* optional(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Every string reader ends here, so a number where text is expected, such as a host written as
// 443, throws.
QString text(const Json& value)
{
    if (!value.is_string())
        throw Malformed{};
    return QString::fromStdString(value.get<std::string>());
}

// An empty array passes and gives an empty list; parse later drops an app whose hosts are empty.
QStringList texts(const Json& value)
{
    if (!value.is_array())
        throw Malformed{};
    QStringList out;
    for (const Json& item : value)
        out.append(text(item));
    return out;
}

// Used both as a bare check with its result ignored and to get an object whose items can be
// iterated, as for params and headers.
const Json& object(const Json& value)
{
    if (!value.is_object())
        throw Malformed{};
    return value;
}

std::optional<QString> optionalText(const Json& parent, const char* key)
{
    const Json* value = optional(parent, key);
    return value ? std::optional(text(*value)) : std::nullopt;
}

std::optional<QStringList> optionalTexts(const Json& parent, const char* key)
{
    const Json* value = optional(parent, key);
    return value ? std::optional(texts(*value)) : std::nullopt;
}

// Only a real boolean counts; the string "true" or the number 1 throws.
std::optional<bool> optionalFlag(const Json& parent, const char* key)
{
    const Json* value = optional(parent, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        throw Malformed{};
    return value->get<bool>();
}

// Only `type` is required; header, prefix, help and both scope lists stay none when absent or
// null.
AppSpec::Auth auth(const Json& value)
{
    object(value);
    AppSpec::Auth a;
    a.type = text(required(value, "type"));
    a.header = optionalText(value, "header");
    a.prefix = optionalText(value, "prefix");
    a.help = optionalText(value, "help");
    a.scopeRead = optionalTexts(value, "scopeRead");
    a.scopeWrite = optionalTexts(value, "scopeWrite");
    return a;
}

AppSpec::Action action(const Json& value)
{
    object(value);
    AppSpec::Action a;
    a.id = text(required(value, "id"));
    a.title = text(required(value, "title"));
    a.behavior = text(required(value, "behavior"));
    a.method = text(required(value, "method"));
    a.path = text(required(value, "path"));
    // Each param must be an object with a string `in`; its name is the JSON key, and `type` and
    // `required` may be absent.
    if (const Json* params = optional(value, "params")) {
        QMap<QString, AppSpec::Param> map;
        for (const auto& [name, param] : object(*params).items()) {
            object(param);
            AppSpec::Param p;
            p.in = text(required(param, "in"));
            p.type = optionalText(param, "type");
            p.required = optionalFlag(param, "required");
            map.insert(QString::fromStdString(name), p);
        }
        a.params = map;
    }
    return a;
}

AppSpec appSpec(const Json& value)
{
    object(value);
    AppSpec a;
    a.id = text(required(value, "id"));
    a.name = text(required(value, "name"));
    a.group = text(required(value, "group"));
    a.hosts = texts(required(value, "hosts"));
    // Every header value must be a string; a nested object or a number fails the file.
    if (const Json* headers = optional(value, "headers")) {
        QMap<QString, QString> map;
        for (const auto& [name, header] : object(*headers).items())
            map.insert(QString::fromStdString(name), text(header));
        a.headers = map;
    }
    // auth and actions must be arrays, but empty ones pass here; an empty auth list is filtered
    // out later by parse.
    const Json& auths = required(value, "auth");
    if (!auths.is_array())
        throw Malformed{};
    for (const Json& entry : auths)
        a.auth.push_back(auth(entry));
    const Json& actions = required(value, "actions");
    if (!actions.is_array())
        throw Malformed{};
    for (const Json& entry : actions)
        a.actions.push_back(action(entry));
    // Stays none when absent; isSoon reads that as false.
    a.soon = optionalFlag(value, "soon");
    return a;
}

// A linear scan in preference order; the pointer refers into `entries` and is valid only while
// that vector is unchanged.
const AppSpec::Auth* firstOfType(const std::vector<AppSpec::Auth>& entries, QStringView type)
{
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const AppSpec::Auth& a) { return a.type == type; });
    return it == entries.end() ? nullptr : &*it;
}

} // namespace

const AppSpec::Auth* AppSpec::tokenAuth() const
{
    return firstOfType(auth, u"token");
}

const AppSpec::Auth* AppSpec::googleAuth() const
{
    return firstOfType(auth, u"google");
}

std::vector<AppSpec> ConnectionCatalog::parse(std::string_view bytes)
{
    const std::optional<Json> document = corvel::JsonText::parse(bytes);
    if (!document || !document->is_object())
        return {};
    std::vector<AppSpec> usable;
    try {
        // Only the version's type is checked, not its value.
        if (!required(*document, "version").is_number_integer())
            return {};
        const Json& apps = required(*document, "apps");
        if (!apps.is_array())
            return {};
        // All entries are decoded before any is kept, so a malformed last entry still empties the
        // result.
        std::vector<AppSpec> all;
        for (const Json& entry : apps)
            all.push_back(appSpec(entry));
        // An entry with no hosts or no auth entries is skipped without failing the file; kept
        // entries stay in file order.
        for (AppSpec& spec : all) {
            if (!spec.hosts.isEmpty() && !spec.auth.empty())
                usable.push_back(std::move(spec));
        }
    } catch (const Malformed&) {
        return {};
    }
    return usable;
}

std::optional<std::filesystem::path>
ConnectionCatalog::findDirectory(const std::vector<std::filesystem::path>& candidates)
{
    // The error_code overload keeps an unreadable folder from throwing: it just does not match,
    // and the next candidate is tried.
    for (const std::filesystem::path& folder : candidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(folder / "catalog.json", error))
            return folder;
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> ConnectionCatalog::standardCandidates()
{
    std::vector<std::filesystem::path> candidates;
    // applicationDirPath needs an application object, so without one only the compiled-in source
    // folder, if defined, is offered.
    if (QCoreApplication::instance()) {
        const QDir bin(QCoreApplication::applicationDirPath());
        candidates.emplace_back(
            QDir::cleanPath(bin.filePath(QStringLiteral("../share/quelby/integrations"))).toStdString());
    }
#ifdef CORVEL_SOURCE_RESOURCES
    candidates.emplace_back(std::filesystem::path(CORVEL_SOURCE_RESOURCES) / "integrations");
#endif
    return candidates;
}

// Without a folder the catalog is empty and has no directory; a file that parses to nothing still
// keeps its folder in the result.
ConnectionCatalog ConnectionCatalog::load(std::optional<std::filesystem::path> directory)
{
    if (!directory)
        return {};
    std::string bytes;
    if (corvel::AtomicFile::read(*directory / "catalog.json", bytes))
        return ConnectionCatalog({}, directory);
    return ConnectionCatalog(parse(bytes), directory);
}

const ConnectionCatalog& ConnectionCatalog::shared()
{
    // A function-local static, built once on the first call and never reloaded, so a catalog file
    // added later is seen only after a restart.
    static const ConnectionCatalog catalog = load(findDirectory(standardCandidates()));
    return catalog;
}

ConnectionCatalog::ConnectionCatalog(std::vector<AppSpec> apps, std::optional<std::filesystem::path> directory)
    : m_apps(std::move(apps)), m_directory(std::move(directory))
{}

const AppSpec* ConnectionCatalog::app(const QString& id) const
{
    // With duplicate ids only the first is reachable; the pointer refers into m_apps.
    const auto it = std::find_if(m_apps.begin(), m_apps.end(), [&](const AppSpec& a) { return a.id == id; });
    return it == m_apps.end() ? nullptr : &*it;
}

namespace IntegrationCategories {

// Google ids are matched by prefix before the table, so "google-drive" is google though no group
// lists it, and "gmail" has its own test. Every other id must equal a listed one exactly: "Slack"
// or "slack-bot" falls through to other.
IntegrationCategory of(const QString& appID)
{
    struct Group {
        IntegrationCategory category;
        std::vector<const char*> ids;
    };
    static const std::array<Group, 4> groups = {{
        {IntegrationCategory::communication, {"slack", "discord", "intercom", "resend", "sendgrid", "calendly"}},
        {IntegrationCategory::productivity,
         {"notion", "airtable", "asana", "clickup", "monday", "coda", "shortcut", "figma", "readwise", "raindrop",
          "typeform", "linear"}},
        {IntegrationCategory::business, {"stripe", "hubspot", "lemonsqueezy", "bitly", "posthog"}},
        {IntegrationCategory::ai,
         {"openai", "anthropic", "mistral", "groq", "elevenlabs", "deepgram", "tavily", "exa", "huggingface"}},
    }};
    if (appID.startsWith(QLatin1String("google-")) || appID == QLatin1String("gmail"))
        return IntegrationCategory::google;
    for (const Group& group : groups) {
        for (const char* id : group.ids) {
            if (appID == QLatin1String(id))
                return group.category;
        }
    }
    return IntegrationCategory::other;
}

} // namespace IntegrationCategories
