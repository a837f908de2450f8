/*
 * Turns a connected service's reply into a one-line live summary such as "3 channels". plans() is
 * a fixed table from app id to the catalog action to call, the chain of keys that leads to the
 * list in its reply, and the plural and singular nouns. summary() walks that chain and counts the
 * list. Stripe is the one exception: its balance reply is read directly and shown as money through
 * ICU, using the currency's own number of minor digits.
 */
#include "Modules/Integrations/ConnectionLive.h"

#include <unicode/ucurr.h>
#include <unicode/unum.h>

#include <cmath>
#include <memory>

namespace ConnectionLive {

namespace {

// Deleter that closes the ICU formatter on every return path of money().
struct NumberFormatClose {
    void operator()(UNumberFormat* format) const { unum_close(format); }
};

} // namespace

const QHash<QString, Plan>& plans()
{
    // Built once, on first use, by a lambda called immediately; initialising a static local is
    // thread-safe.
    static const QHash<QString, Plan> table = [] {
        QHash<QString, Plan> t;
        const auto add = [&t](const char* app, const char* action, const char* key, const char* noun,
                              const char* singular) {
            Plan plan;
            plan.action = QLatin1String(action);
            // An empty key means the reply itself is the list, so plan.path stays empty and
            // summary counts the top-level array.
            if (*key)
                plan.path = QStringList{QLatin1String(key)};
            plan.noun = QLatin1String(noun);
            // A null singular leaves it unset, and summary then uses the plural noun even for one
            // item.
            if (singular)
                plan.singular = QLatin1String(singular);
            t.insert(QLatin1String(app), plan);
        };
        add("github", "notifications.list", "", "unread notifications", "unread notification");
        add("vercel", "projects.list", "projects", "projects", "project");
        add("slack", "channels.list", "channels", "channels", "channel");
        add("notion", "search", "results", "pages and databases", "page or database");
        add("netlify", "sites.list", "", "sites", "site");
        add("sentry", "orgs.list", "", "organizations", "organization");
        add("supabase", "projects.list", "", "projects", "project");
        add("discord", "guilds.list", "", "servers", "server");
        add("airtable", "bases.list", "bases", "bases", "base");
        add("asana", "workspaces.list", "data", "workspaces", "workspace");
        add("heroku", "apps.mine", "", "apps", "app");
        add("render", "services.list", "", "services", "service");
        add("cloudflare", "zones.list", "result", "sites", "site");
        add("digitalocean", "droplets.list", "droplets", "droplets", "droplet");
        add("pagerduty", "services.list", "services", "services", "service");
        add("openai", "models.list", "data", "models", "model");
        add("anthropic", "models.list", "data", "models", "model");
        add("mistral", "models.list", "data", "models", "model");
        add("groq", "models.list", "data", "models", "model");
        // stripe's plan only marks the app as known; summary answers for it before any path walk.
        add("stripe", "balance", "", "balance", nullptr);
        add("neon", "projects.list", "projects", "projects", "project");
        add("gmail", "labels.list", "labels", "labels", "label");
        add("google-calendar", "calendars.list", "items", "calendars", "calendar");
        add("google-drive", "files.list", "files", "recent files", "recent file");
        add("google-tasks", "lists.list", "items", "task lists", "task list");
        add("elevenlabs", "voices.list", "voices", "voices", "voice");
        return t;
    }();
    return table;
}

// amount is in the currency's minor units: "usd" with 1234 becomes code "USD", 2 digits, value
// 12.34; "JPY" with 1234 keeps 0 digits and value 1234.
QString money(qint64 amount, const QString& currency, const QLocale& locale)
{
    const std::u16string code = currency.toUpper().left(3).toStdU16String();
    UErrorCode status = U_ZERO_ERROR;
    // The currency's own minor unit: 2 for dollars, 0 for yen, 3 for dinars.
    int32_t digits = code.size() == 3 ? ucurr_getDefaultFractionDigits(code.c_str(), &status) : 2;
    // A failed lookup or an answer outside 0 to 6 falls back to 2 digits, as a code that is not
    // three units long already did.
    if (U_FAILURE(status) || digits < 0 || digits > 6)
        digits = 2;
    const double value = double(amount) / std::pow(10.0, digits);

    status = U_ZERO_ERROR;
    // The Qt locale name, such as "en_US", serves as the ICU locale, and UNUM_CURRENCY with no
    // pattern asks for that locale's usual currency style.
    const std::unique_ptr<UNumberFormat, NumberFormatClose> format(
        unum_open(UNUM_CURRENCY, nullptr, 0, locale.name().toLatin1().constData(), nullptr, &status));
    // Without a three-letter code ICU has no currency to print, so the plain number below is used.
    if (U_SUCCESS(status) && format && code.size() == 3) {
        UChar buffer[64];
        const int32_t length =
            unum_formatDoubleCurrency(format.get(), value, const_cast<UChar*>(code.c_str()), buffer, 64, nullptr,
                                      &status);
        // A result that would not fit in the 64 units is discarded rather than cut off.
        if (U_SUCCESS(status) && length > 0 && length < 64)
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
    }
    // Fallback: the bare number with the currency's digits and no symbol, for example "12.34".
    return QString::number(value, 'f', digits);
}

std::optional<QString> summary(const QString& appID, const std::optional<corvel::Json>& json, const QLocale& locale)
{
    // An app without a plan or a missing reply gives none.
    const auto found = plans().constFind(appID);
    if (found == plans().constEnd() || !json)
        return std::nullopt;
    if (appID == QLatin1String("stripe")) {
        if (!json->is_object())
            return std::nullopt;
        const auto available = json->find("available");
        // Only the first entry of `available` is shown; an empty array, a non-object entry, a
        // non-integer amount or a non-string currency gives none.
        if (available == json->end() || !available->is_array() || available->empty() ||
            !available->front().is_object())
            return std::nullopt;
        const corvel::Json& first = available->front();
        const auto amount = first.find("amount");
        const auto currency = first.find("currency");
        if (amount == first.end() || !amount->is_number_integer() || currency == first.end() ||
            !currency->is_string())
            return std::nullopt;
        return QLatin1String("Balance ") +
               money(amount->get<qint64>(), QString::fromStdString(currency->get<std::string>()), locale);
    }
    // For slack, {"channels":[a,b,c]} walks one key to an array of 3 and gives "3 channels"; with
    // one element it gives "1 channel".
    const corvel::Json* current = &*json;
    for (const QString& key : found->path) {
        if (!current->is_object())
            return std::nullopt;
        const auto it = current->find(key.toStdString());
        if (it == current->end())
            return std::nullopt;
        current = &*it;
    }
    // A walk through a non-object or a missing key, or one that ends on anything but an array,
    // gives none rather than a count of zero.
    if (!current->is_array())
        return std::nullopt;
    const std::size_t n = current->size();
    // Zero takes the plural, as in "0 projects".
    const QString word = n == 1 ? found->singular.value_or(found->noun) : found->noun;
    return QString::number(n) + QLatin1Char(' ') + word;
}

} // namespace ConnectionLive
