/*
 * Reads, repairs and writes the user's panel layout. fromJson walks a parsed document key by key
 * through the small readers in the anonymous namespace, each of which fails only on a value of the
 * wrong JSON type, then calls normalize so duplicate entries and the agents page never survive a
 * load. toJson writes every field back under the same key names. The tab and priority editors
 * below work on the same vectors that normalize cleans, and the nudge template serves both lists.
 */
#include "Panel/CorvelConfig.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using corvel::Json;

namespace {

// Each reader answers false on a value of the wrong JSON type, which makes the
// whole document unreadable; absent and null both mean "not given".

const Json* member(const Json& object, const char* key)
{
    // A key that is present with a null value is treated exactly like an absent one, so callers
    // only ever see nullptr or a real value.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

bool readString(const Json& value, std::string& out)
{
    if (!value.is_string())
        return false;
    out = value.get<std::string>();
    return true;
}

bool readStrings(const Json& value, std::vector<std::string>& out)
{
    if (!value.is_array())
        return false;
    out.clear();
    for (const Json& item : value) {
        std::string text;
        if (!readString(item, text))
            return false;
        out.push_back(std::move(text));
    }
    return true;
}

bool readInteger(const Json& value, std::int64_t& out)
{
    // Signed integers pass straight through; unsigned ones are checked against the int64 maximum
    // below, so a huge unsigned number fails the whole document instead of being cast.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        out = value.get<std::int64_t>();
        return true;
    }
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return false;
        out = static_cast<std::int64_t>(u);
        return true;
    }
    if (value.is_number_float()) {
        // A whole number written with a fraction ("2.0") still names an integer.
        const double d = value.get<double>();
        // Rejects any fraction, so 2.5 fails while 2.0 gives 2, and any magnitude at or above
        // 9.2e18, so the cast below stays within the range of std::int64_t.
        if (d != std::trunc(d) || std::abs(d) >= 9.2e18)
            return false;
        out = static_cast<std::int64_t>(d);
        return true;
    }
    return false;
}

bool readSwitch(const Json& object, const char* key, bool& out)
{
    const Json* value = member(object, key);
    // A switch that is absent or null turns on; only a real boolean can turn it off.
    if (!value) {
        out = true;
        return true;
    }
    if (!value->is_boolean())
        return false;
    out = value->get<bool>();
    return true;
}

bool readDelay(const Json& object, const char* key, double fallback, double low, double high, double& out)
{
    const Json* value = member(object, key);
    // An absent delay takes the caller's fallback, and every delay, given or not, is then clamped
    // to [low, high]; e.g. if high were 1.0, a stored 5 would read as 1.0.
    double seconds = fallback;
    if (value) {
        if (!value->is_number())
            return false;
        seconds = value->get<double>();
    }
    out = std::clamp(seconds, low, high);
    return true;
}

bool readWidget(const Json& entry, std::optional<WidgetPlacement>& out)
{
    // Reset first so a rejected or skipped entry never leaves a stale placement behind for the
    // caller.
    out.reset();
    if (!entry.is_object())
        return false;
    const Json* kindValue = member(entry, "kind");
    std::string kindText;
    if (!kindValue || !readString(*kindValue, kindText))
        return false;
    std::optional<WidgetSize> size;
    // A size that is given must be a string, but its text goes to widgetSizeFromRaw as it is;
    // whether the entry is kept depends only on the kind check below.
    if (const Json* sizeValue = member(entry, "size")) {
        std::string sizeText;
        if (!readString(*sizeValue, sizeText))
            return false;
        size = widgetSizeFromRaw(sizeText);
    }
    // An unknown kind name still returns true with out empty, so fromJson skips that entry instead
    // of rejecting the whole document.
    if (const auto kind = widgetKindFromRaw(kindText))
        out = WidgetPlacement(*kind, size);
    return true;
}

bool readSlot(const Json& object, const char* key, CompactSlot& out)
{
    const Json* value = member(object, key);
    if (!value) {
        // Absent or null slots become automatic rather than keeping whatever the caller's config
        // held; a non-string slot fails the document.
        out = CompactSlot::automatic();
        return true;
    }
    std::string text;
    if (!readString(*value, text))
        return false;
    out = CompactSlot::fromRaw(text);
    return true;
}

bool readCompact(const Json& value, CompactConfig& out)
{
    if (!value.is_object())
        return false;
    // Short-circuits: a bad left slot stops the read before the right slot is looked at.
    if (!readSlot(value, "left", out.left) || !readSlot(value, "right", out.right))
        return false;
    std::vector<CompactSource> priority;
    if (const Json* list = member(value, "priority")) {
        std::vector<std::string> texts;
        if (!readStrings(*list, texts))
            return false;
        // Unknown source names are dropped; the surviving list, or an empty one when priority is
        // absent, still goes through CompactConfig::normalized.
        for (const std::string& text : texts)
            if (auto source = compactSourceFromRaw(text))
                priority.push_back(*source);
    }
    out.priority = CompactConfig::normalized(priority);
    return true;
}

bool readBehavior(const Json& value, BehaviorConfig& out)
{
    if (!value.is_object())
        return false;
    // The && chain stops at the first switch or delay of the wrong type, leaving later fields as
    // they were; fromJson then discards the whole config.
    return readSwitch(value, "openOnHover", out.openOnHover) &&
           readSwitch(value, "peekOnHover", out.peekOnHover) && readSwitch(value, "sounds", out.sounds) &&
           readSwitch(value, "momentCharging", out.momentCharging) &&
           readSwitch(value, "momentAudio", out.momentAudio) &&
           readSwitch(value, "welcomeBack", out.welcomeBack) &&
           readSwitch(value, "momentDevices", out.momentDevices) &&
           readDelay(value, "openDelay", 0.22, BehaviorConfig::minOpenDelay, BehaviorConfig::maxOpenDelay,
                     out.openDelay) &&
           readDelay(value, "closeDelay", 0.3, BehaviorConfig::minCloseDelay, BehaviorConfig::maxCloseDelay,
                     out.closeDelay);
}

// Keeps the first item of each group that `same` treats as equal, in the original order, with a
// quadratic scan; e.g. kinds [tasks, focus, tasks] give [tasks, focus].
template <typename T, typename Same> std::vector<T> firstOccurrences(const std::vector<T>& list, Same same)
{
    std::vector<T> out;
    for (const T& item : list)
        if (std::none_of(out.begin(), out.end(), [&](const T& kept) { return same(kept, item); }))
            out.push_back(item);
    return out;
}

// Removes `item` from its first index and puts it back `offset` places away.
template <typename T> bool nudge(std::vector<T>& list, const T& item, int offset)
{
    const auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end())
        return false;
    const auto from = static_cast<std::ptrdiff_t>(it - list.begin());
    // E.g. [a, b, c] with a and offset 2: from is 0, target 2, erasing gives [b, c] and inserting
    // at 2 gives [b, c, a]. A target outside the current bounds changes nothing.
    const auto target = from + offset;
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(list.size()))
        return false;
    list.erase(it);
    list.insert(list.begin() + target, item);
    return true;
}

} // namespace

std::vector<CorvelPage> CorvelConfig::defaultTabs()
{
    return {CorvelPage::dashboard, CorvelPage::plan,  CorvelPage::timer,
            CorvelPage::notes,     CorvelPage::shelf, CorvelPage::media};
}

std::vector<WidgetPlacement> CorvelConfig::defaultWidgets()
{
    return {WidgetPlacement(WidgetKind::calendar, WidgetSize::large),
            WidgetPlacement(WidgetKind::tasks, WidgetSize::large),
            WidgetPlacement(WidgetKind::focus, WidgetSize::medium),
            WidgetPlacement(WidgetKind::music, WidgetSize::small),
            WidgetPlacement(WidgetKind::agents, WidgetSize::small)};
}

void CorvelConfig::normalize()
{
    std::vector<CorvelPage> pages;
    // Keeps the first occurrence of each page and drops agents, e.g. [plan, agents, plan, timer]
    // becomes [plan, timer].
    for (CorvelPage page : tabs)
        if (page != CorvelPage::agents && std::find(pages.begin(), pages.end(), page) == pages.end())
            pages.push_back(page);
    // The tab list never ends up empty; dashboard stands in when every listed page was dropped.
    if (pages.empty())
        pages.push_back(CorvelPage::dashboard);
    tabs = std::move(pages);

    auto kept = firstOccurrences(
        widgets, [](const WidgetPlacement& a, const WidgetPlacement& b) { return a.kind == b.kind; });
    widgets.clear();
    // Each placement is rebuilt through the constructor from its kind and size instead of being
    // copied as stored.
    for (const WidgetPlacement& placement : kept)
        widgets.push_back(WidgetPlacement(placement.kind, placement.size));

    compact.priority = CompactConfig::normalized(compact.priority);
}

std::vector<CorvelPage> CorvelConfig::hiddenPages() const
{
    std::vector<CorvelPage> hidden;
    // Walks allCorvelPages, so hidden pages come out in that array's order rather than in tab
    // order.
    for (CorvelPage page : allCorvelPages)
        if (page != CorvelPage::agents && std::find(tabs.begin(), tabs.end(), page) == tabs.end())
            hidden.push_back(page);
    return hidden;
}

bool CorvelConfig::hideTab(CorvelPage page)
{
    // Refuses whenever only one tab is left, whichever page is asked for, so hideTab can never
    // empty the list.
    if (tabs.size() == 1 || std::find(tabs.begin(), tabs.end(), page) == tabs.end())
        return false;
    std::erase(tabs, page);
    return true;
}

void CorvelConfig::showTab(CorvelPage page, std::optional<int> index)
{
    // Erasing first turns showing an existing tab into a move. E.g. tabs [a, b, c] and showTab(b,
    // 5): erase gives [a, c], the index clamps to 2, and the result is [a, c, b]; a negative index
    // clamps to 0.
    std::erase(tabs, page);
    const auto count = static_cast<std::ptrdiff_t>(tabs.size());
    const auto at = index ? std::clamp(static_cast<std::ptrdiff_t>(*index), std::ptrdiff_t{0}, count) : count;
    tabs.insert(tabs.begin() + at, page);
}

bool CorvelConfig::nudgeTab(CorvelPage page, int offset)
{
    return nudge(tabs, page, offset);
}

bool CorvelConfig::nudgePriority(CompactSource source, int offset)
{
    // Priority sources move under the same rules as tabs: a missing source or an out-of-range
    // target leaves the list as it was.
    return nudge(compact.priority, source, offset);
}

std::optional<CorvelConfig> CorvelConfig::fromJson(const Json& document)
{
    if (!document.is_object())
        return std::nullopt;
    CorvelConfig config;

    // A document without a version reads as version 0 rather than as the current version a default
    // config carries.
    config.version = 0;
    if (const Json* version = member(document, "version"))
        if (!readInteger(*version, config.version))
            return std::nullopt;

    if (const Json* tabs = member(document, "tabs")) {
        std::vector<std::string> keys;
        if (!readStrings(*tabs, keys))
            return std::nullopt;
        // A given tab list replaces the defaults entirely; unknown keys are skipped, and if none
        // survive, normalize puts dashboard back.
        config.tabs.clear();
        for (const std::string& key : keys)
            if (auto page = corvelPageFromKey(key))
                config.tabs.push_back(*page);
    }

    if (const Json* widgets = member(document, "widgets")) {
        if (!widgets->is_array())
            return std::nullopt;
        // A given widget array, even an empty one, replaces the default widgets; entries of an
        // unknown kind are skipped.
        config.widgets.clear();
        for (const Json& entry : *widgets) {
            std::optional<WidgetPlacement> placement;
            if (!readWidget(entry, placement))
                return std::nullopt;
            if (placement)
                config.widgets.push_back(*placement);
        }
    }

    if (const Json* compact = member(document, "compact"))
        if (!readCompact(*compact, config.compact))
            return std::nullopt;

    if (const Json* behavior = member(document, "behavior"))
        if (!readBehavior(*behavior, config.behavior))
            return std::nullopt;

    // Normalizing after all reads means a loaded layout already keeps the same rules as one edited
    // in place.
    config.normalize();
    return config;
}

Json CorvelConfig::toJson() const
{
    Json tabList = Json::array();
    for (CorvelPage page : tabs)
        tabList.push_back(std::string(corvelPageKey(page)));

    Json widgetList = Json::array();
    for (const WidgetPlacement& placement : widgets)
        widgetList.push_back({{"kind", std::string(rawValue(placement.kind))},
                              {"size", std::string(rawValue(placement.size))}});

    Json priority = Json::array();
    for (CompactSource source : compact.priority)
        priority.push_back(std::string(rawValue(source)));

    // The version is written back exactly as the config holds it, and both delays are written as
    // plain numbers.
    return {
        {"version", version},
        {"tabs", std::move(tabList)},
        {"widgets", std::move(widgetList)},
        {"compact",
         {{"left", compact.left.raw()}, {"right", compact.right.raw()}, {"priority", std::move(priority)}}},
        {"behavior",
         {{"openOnHover", behavior.openOnHover},
          {"peekOnHover", behavior.peekOnHover},
          {"sounds", behavior.sounds},
          {"momentCharging", behavior.momentCharging},
          {"momentAudio", behavior.momentAudio},
          {"welcomeBack", behavior.welcomeBack},
          {"momentDevices", behavior.momentDevices},
          {"openDelay", behavior.openDelay},
          {"closeDelay", behavior.closeDelay}}},
    };
}
