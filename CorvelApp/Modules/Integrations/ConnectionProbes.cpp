// The token checks: one cheap request per service, and where in its answer
// the account's name is.
#include "Modules/Integrations/ConnectionRunner.h"

#include <array>

namespace {

// Wraps a GraphQL query text as the JSON body {"query": ...} and returns it serialized; the table
// below uses it for its two POST probes.
QString graphQL(const char* query)
{
    corvel::Json body = corvel::Json::object();
    body["query"] = query;
    return QString::fromStdString(corvel::JsonText::dump(body));
}

// The first non-empty string among `keys` in `object`.
std::optional<QString> firstText(const corvel::Json& object, std::initializer_list<const char*> keys)
{
    // A non-object (array, string, null) has no keys, so nothing is found rather than looking up
    // into the wrong kind of value.
    if (!object.is_object())
        return std::nullopt;
    // Keys are tried in the given order, so the first listed key holding a non-empty string wins;
    // a key holding a number, a nested value or an empty string is passed over.
    for (const char* key : keys) {
        const auto it = object.find(key);
        if (it != object.end() && it->is_string() && !it->get<std::string>().empty())
            return QString::fromStdString(it->get<std::string>());
    }
    return std::nullopt;
}

// A pointer into `object` for `key`, or null when `object` is not an object or lacks the key; the
// pointer is only valid while `object` lives.
const corvel::Json* member(const corvel::Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

} // namespace

const QHash<QString, ConnectionRunner::Probe>& ConnectionRunner::probes()
{
    // Built once, on the first call, by a static initializer, and shared by every later call.
    static const QHash<QString, Probe> table = [] {
        QHash<QString, Probe> t;
        // Records a path with no body, which makes verify() send it as a GET.
        const auto get = [&t](const char* app, const char* path) {
            t.insert(QLatin1String(app), Probe{QLatin1String(path), std::nullopt});
        };
        get("github", "/user");
        get("notion", "/v1/users/me");
        get("slack", "/api/auth.test");
        get("vercel", "/v2/user");
        // These two services take a GraphQL POST; the query's root field ("viewer", "me") is the
        // key accountLabel looks for under "data".
        t.insert(QStringLiteral("linear"),
                 Probe{QStringLiteral("/graphql"), graphQL("{ viewer { id name email } }")});
        get("airtable", "/v0/meta/bases");
        get("asana", "/api/1.0/users/me");
        get("discord", "/api/v10/users/@me");
        get("hubspot", "/crm/v3/objects/contacts?limit=1");
        get("figma", "/v1/me");
        get("cloudflare", "/client/v4/user/tokens/verify");
        get("sentry", "/api/0/organizations/");
        get("netlify", "/api/v1/sites?per_page=1");
        get("supabase", "/v1/projects");
        get("stripe", "/v1/balance");
        get("huggingface", "/api/whoami-v2");
        get("gitlab", "/api/v4/user");
        get("pagerduty", "/services?limit=1");
        get("clickup", "/api/v2/team");
        t.insert(QStringLiteral("monday"), Probe{QStringLiteral("/v2"), graphQL("{ me { id name email } }")});
        get("calendly", "/users/me");
        get("typeform", "/me");
        get("render", "/v1/owners");
        get("digitalocean", "/v2/account");
        get("heroku", "/apps");
        get("openai", "/v1/models");
        get("anthropic", "/v1/models");
        get("mistral", "/v1/models");
        get("groq", "/openai/v1/models");
        get("bitbucket", "/2.0/user");
        get("circleci", "/api/v2/me");
        get("buildkite", "/v2/user");
        get("coda", "/apis/v1/whoami");
        get("shortcut", "/api/v3/member");
        get("neon", "/api/v2/projects?limit=1");
        get("bitly", "/v4/user");
        get("intercom", "/me");
        get("lemonsqueezy", "/v1/users/me");
        get("elevenlabs", "/v1/user");
        get("deepgram", "/v1/projects");
        get("readwise", "/api/v2/auth/");
        get("raindrop", "/rest/v1/user");
        get("posthog", "/api/projects/");
        get("resend", "/domains");
        get("sendgrid", "/v3/user/profile");
        return t;
    }();
    return table;
}

// Service-specific shapes are tried first; when one yields nothing, control falls through to the
// generic search below, so a partly matching answer can still give a label.
QString ConnectionRunner::accountLabel(const QString& appID, const std::optional<corvel::Json>& json)
{
    if (!json || !json->is_object())
        return {};
    const corvel::Json& object = *json;
    // Example: {"login": "octo"} gives "@octo"; "username" is used only when "login" is absent or
    // empty.
    if (appID == QLatin1String("github") || appID == QLatin1String("gitlab")) {
        if (const std::optional<QString> login = firstText(object, {"login", "username"}))
            return QLatin1Char('@') + *login;
    } else if (appID == QLatin1String("slack")) {
        // Both must be non-empty strings; with only one of them the generic search below decides.
        const std::optional<QString> user = firstText(object, {"user"});
        const std::optional<QString> team = firstText(object, {"team"});
        if (user && team)
            return *user + QLatin1String(" on ") + *team;
    } else if (appID == QLatin1String("notion")) {
        // The workspace name sits inside the "bot" object, so it is not found by a top-level
        // search.
        if (const corvel::Json* bot = member(object, "bot")) {
            if (const std::optional<QString> workspace = firstText(*bot, {"workspace_name"}))
                return *workspace;
        }
    } else if (appID == QLatin1String("linear") || appID == QLatin1String("monday")) {
        // Both answers wrap the result under "data"; the inner key matches the root field of the
        // probe's query.
        const char* inner = appID == QLatin1String("linear") ? "viewer" : "me";
        if (const corvel::Json* data = member(object, "data")) {
            if (const corvel::Json* who = member(*data, inner)) {
                if (const std::optional<QString> name = firstText(*who, {"name", "email"}))
                    return *name;
            }
        }
    }

    // The generic search: these top-level keys in this priority, then the same keys inside each
    // wrapper object below.
    static constexpr std::initializer_list<const char*> nameKeys = {"login", "username", "name", "email",
                                                                    "display_name", "handle", "slug"};
    if (const std::optional<QString> name = firstText(object, nameKeys))
        return *name;
    // Wrappers are searched in this order and the first one holding any name key wins. Example:
    // {"data": {"email": "a@b"}} yields "a@b" when no top-level key matched.
    static constexpr std::array containers = {"user", "data", "viewer", "me", "account", "authed_user"};
    for (const char* key : containers) {
        if (const corvel::Json* inner = member(object, key)) {
            if (const std::optional<QString> name = firstText(*inner, nameKeys))
                return *name;
        }
    }
    // Empty when nothing matched; verify() passes it on as the label, where empty means none was
    // found.
    return {};
}
