/*
 * Holds the blocking book's starting content and its JSON reading and writing. starting builds a
 * first book with one list, made of the installed starting apps and the starting sites, and makes
 * that list the deep list; deepRule finds it again by id. The readers are lenient: each field goes
 * through LenientJson, and a missing or mistyped field takes its default. The only throw comes
 * when a value that must be an object is not one. Each reader fills a fresh value and assigns it
 * at the end, so a throw leaves the target as it was.
 */
#include "Modules/Shield/ShieldBook.h"

#include "Modules/Focus/LenientJson.h"

#include <algorithm>
#include <limits>

using corvel::Json;
namespace L = LenientJson;

namespace {

// A lenient integer outside int's range counts as missing instead of being cut down.
std::optional<int> smallInteger(const Json* value)
{
    const auto n = L::integer(value);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*n);
}

// An array of strings; nothing when the value is no array or an element is no string.
std::optional<QStringList> stringList(const Json* value)
{
    // One element that is not a string rejects the whole list; the rule reader then uses an empty
    // list.
    if (!value || !value->is_array())
        return std::nullopt;
    QStringList out;
    for (const Json& element : *value) {
        const auto text = L::string(&element);
        if (!text)
            return std::nullopt;
        out.push_back(*text);
    }
    return out;
}

Json strings(const QStringList& list)
{
    Json out = Json::array();
    for (const QString& s : list)
        out.push_back(s.toStdString());
    return out;
}

} // namespace

const ShieldRule* ShieldBook::deepRule() const
{
    // None when no deep id is set, or when no rule has that id.
    if (!prefs.deepRuleID)
        return nullptr;
    for (const ShieldRule& rule : rules) {
        if (rule.id == *prefs.deepRuleID)
            return &rule;
    }
    return nullptr;
}

const std::vector<StartingApp>& startingApps()
{
    // Slack, Discord, WhatsApp, Telegram and, for text messages, Signal.
    static const std::vector<StartingApp> apps{
        {QStringLiteral("Slack"), {QStringLiteral("slack"), QStringLiteral("com.slack.Slack"), QStringLiteral("slack_slack")}},
        {QStringLiteral("Discord"),
         {QStringLiteral("discord"), QStringLiteral("com.discordapp.Discord"), QStringLiteral("discord_discord")}},
        {QStringLiteral("WhatsApp"),
         {QStringLiteral("com.github.eneshecan.WhatsAppForLinux"), QStringLiteral("whatsapp-for-linux"),
          QStringLiteral("whatsapp-for-linux_whatsapp-for-linux")}},
        {QStringLiteral("Telegram"),
         {QStringLiteral("org.telegram.desktop"), QStringLiteral("telegram-desktop_telegram-desktop")}},
        {QStringLiteral("Signal"),
         {QStringLiteral("signal-desktop"), QStringLiteral("org.signal.Signal"),
          QStringLiteral("signal-desktop_signal-desktop")}},
    };
    // Built once on first use and kept for the program's life, so the returned reference stays
    // valid.
    return apps;
}

std::optional<QString> installedID(const StartingApp& app, const std::function<bool(const QString&)>& isInstalled)
{
    // Without an installed test, no id is reported.
    if (!isInstalled)
        return std::nullopt;
    // Ids are tried in the listed order and the first installed one wins, so an app enters the
    // list once even when several of its ids are installed.
    for (const QString& id : app.ids) {
        if (isInstalled(id))
            return id;
    }
    return std::nullopt;
}

const QStringList& startingSites()
{
    static const QStringList sites{
        QStringLiteral("x.com"),         QStringLiteral("twitter.com"),   QStringLiteral("youtube.com"),
        QStringLiteral("reddit.com"),    QStringLiteral("instagram.com"), QStringLiteral("facebook.com"),
        QStringLiteral("tiktok.com"),    QStringLiteral("news.ycombinator.com"),
    };
    return sites;
}

ShieldBook ShieldBook::starting(const std::function<bool(const QString& app)>& isInstalled)
{
    ShieldRule list;
    list.name = QStringLiteral("Distractions");
    for (const StartingApp& app : startingApps()) {
        if (const std::optional<QString> id = installedID(app, isInstalled))
            list.apps.push_back(*id);
    }
    list.sites = startingSites();
    ShieldBook book;
    // The deep id is taken from the list before the list is moved into the book, so both hold the
    // same id.
    book.prefs.deepRuleID = list.id;
    book.rules.push_back(std::move(list));
    return book;
}

// MARK: reading and writing

void to_json(Json& json, const ShieldSchedule& schedule)
{
    json = Json{{"weekdays", schedule.weekdays}, {"start", schedule.start}, {"end", schedule.end}};
}

void from_json(const Json& json, ShieldSchedule& schedule)
{
    if (!json.is_object())
        throw Json::type_error::create(302, "a schedule must be an object", &json);
    ShieldSchedule out;
    // A weekdays array holding any element that is not an int is ignored whole, and the default is
    // kept; integers outside 1 to 7 are dropped one by one. For example, [1, 9, 3] reads as [1,
    // 3], while [1, "x"] keeps the default.
    if (const Json* days = L::member(json, "weekdays"); days && days->is_array()) {
        bool readable = true;
        std::vector<int> read;
        for (const Json& element : *days) {
            const auto day = smallInteger(&element);
            if (!day) {
                readable = false;
                break;
            }
            if (*day >= 1 && *day <= 7)
                read.push_back(*day);
        }
        if (readable)
            out.weekdays = std::move(read);
    }
    // A missing or non-integer value keeps the default, and the result is clamped to 0 to 1439, so
    // 2000 reads as 1439 and -5 as 0.
    out.start = std::clamp(smallInteger(L::member(json, "start")).value_or(out.start), 0, 1439);
    out.end = std::clamp(smallInteger(L::member(json, "end")).value_or(out.end), 0, 1439);
    schedule = std::move(out);
}

void to_json(Json& json, const ShieldRule& rule)
{
    json = Json{
        {"id", L::uuidText(rule.id)},
        {"name", rule.name.toStdString()},
        {"mode", rule.mode == ShieldMode::allowOnly ? "allowOnly" : "block"},
        {"apps", strings(rule.apps)},
        {"sites", strings(rule.sites)},
        {"strict", rule.strict},
        {"appAction", rule.appAction == AppAction::quit ? "quit" : "hide"},
        {"enabled", rule.enabled},
    };
    if (rule.schedule)
        json["schedule"] = *rule.schedule;
}

void from_json(const Json& json, ShieldRule& rule)
{
    if (!json.is_object())
        throw Json::type_error::create(302, "a list must be an object", &json);
    ShieldRule out;
    // A missing or unreadable id leaves the id that a new ShieldRule starts with.
    if (const auto id = L::uuid(L::member(json, "id")))
        out.id = *id;
    out.name = L::string(L::member(json, "name")).value_or(out.name);
    // Any mode other than exactly "allowOnly", a missing one included, reads as block; likewise
    // only "quit" gives the quit action.
    out.mode = L::string(L::member(json, "mode")) == QLatin1String("allowOnly") ? ShieldMode::allowOnly
                                                                               : ShieldMode::block;
    out.apps = stringList(L::member(json, "apps")).value_or(QStringList());
    out.sites = stringList(L::member(json, "sites")).value_or(QStringList());
    // A schedule that is not an object is skipped rather than thrown on, so the list itself is
    // still read.
    if (const Json* schedule = L::member(json, "schedule"); schedule && schedule->is_object())
        out.schedule = schedule->get<ShieldSchedule>();
    out.strict = L::boolean(L::member(json, "strict")).value_or(false);
    out.appAction =
        L::string(L::member(json, "appAction")) == QLatin1String("quit") ? AppAction::quit : AppAction::hide;
    // enabled defaults to true when missing, unlike strict and the other flags, which default to
    // false.
    out.enabled = L::boolean(L::member(json, "enabled")).value_or(true);
    rule = std::move(out);
}

void to_json(Json& json, const ShieldPrefs& prefs)
{
    json = Json{
        {"silence", prefs.silence},           {"onName", prefs.onName.toStdString()},
        {"offName", prefs.offName.toStdString()}, {"dndOwned", prefs.dndOwned},
        {"reviewed", prefs.reviewed},         {"siteBlocking", prefs.siteBlocking},
        {"blockNow", prefs.blockNow},
    };
    // deepRuleID is written only when set; reading takes a missing or unreadable one as none.
    if (prefs.deepRuleID)
        json["deepRuleID"] = L::uuidText(*prefs.deepRuleID);
}

void from_json(const Json& json, ShieldPrefs& prefs)
{
    if (!json.is_object())
        throw Json::type_error::create(302, "the settings must be an object", &json);
    ShieldPrefs out;
    out.silence = L::boolean(L::member(json, "silence")).value_or(false);
    out.onName = L::string(L::member(json, "onName")).value_or(out.onName);
    out.offName = L::string(L::member(json, "offName")).value_or(out.offName);
    out.deepRuleID = L::uuid(L::member(json, "deepRuleID"));
    out.dndOwned = L::boolean(L::member(json, "dndOwned")).value_or(false);
    out.reviewed = L::boolean(L::member(json, "reviewed")).value_or(false);
    out.siteBlocking = L::boolean(L::member(json, "siteBlocking")).value_or(false);
    out.blockNow = L::boolean(L::member(json, "blockNow")).value_or(false);
    prefs = std::move(out);
}

void to_json(Json& json, const ShieldBook& book)
{
    Json blocks = Json::object();
    // Each block count is written under its day key; reading keeps only integer counts and drops
    // any other entry.
    for (const auto& [day, count] : book.blocks)
        blocks[day] = count;
    json = Json{{"rules", book.rules}, {"prefs", book.prefs}, {"blocks", blocks}};
}

void from_json(const Json& json, ShieldBook& book)
{
    if (!json.is_object())
        throw Json::type_error::create(302, "the blocking book must be an object", &json);
    ShieldBook out;
    if (const Json* rules = L::member(json, "rules"); rules && rules->is_array()) {
        for (const Json& element : *rules) {
            // Elements of rules that are not objects are skipped one by one, so the other lists
            // are still read.
            if (element.is_object())
                out.rules.push_back(element.get<ShieldRule>());
        }
    }
    if (const Json* prefs = L::member(json, "prefs"); prefs && prefs->is_object())
        out.prefs = prefs->get<ShieldPrefs>();
    if (const Json* blocks = L::member(json, "blocks"); blocks && blocks->is_object()) {
        for (auto it = blocks->begin(); it != blocks->end(); ++it) {
            if (const auto count = L::integer(&it.value()))
                out.blocks[it.key()] = *count;
        }
    }
    book = std::move(out);
}
