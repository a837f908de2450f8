#pragma once

#include "Panel/BehaviorConfig.h"
#include "Panel/CompactConfig.h"
#include "Base/CorvelPage.h"
#include "Panel/WidgetPlacement.h"

#include <CorvelCore/Json.h>

#include <cstdint>
#include <optional>
#include <vector>

// The user's layout of the panel: tabs, dashboard widgets, wings and hover behaviour.
struct CorvelConfig {
    static constexpr std::int64_t currentVersion = 2;

    std::int64_t version = currentVersion;
    std::vector<CorvelPage> tabs = defaultTabs();
    std::vector<WidgetPlacement> widgets = defaultWidgets();
    CompactConfig compact;
    BehaviorConfig behavior;

    static CorvelConfig defaultConfig() { return {}; }
    static std::vector<CorvelPage> defaultTabs();
    // calendar large, tasks large, focus medium, music small, agents small.
    static std::vector<WidgetPlacement> defaultWidgets();

    // Tabs: first occurrences without agents, dashboard alone when empty.
    // Widgets: first placement of each kind, sizes fitted. Priority: completed.
    void normalize();

    // Every page in declaration order that is not a tab, agents left out.
    std::vector<CorvelPage> hiddenPages() const;
    // False without change when the page is no tab or the only one.
    bool hideTab(CorvelPage page);
    // Moves or inserts the page at `index` clamped to the tabs' bounds; appends without one.
    void showTab(CorvelPage page, std::optional<int> index = std::nullopt);
    // False when the page is no tab or the target lies outside the tabs.
    bool nudgeTab(CorvelPage page, int offset);
    bool nudgePriority(CompactSource source, int offset);

    // Reads a stored document tolerantly: absent or null keys take their
    // defaults and unknown names are skipped, but a value of the wrong JSON
    // type anywhere makes the document unreadable (nothing). Normalizes.
    static std::optional<CorvelConfig> fromJson(const corvel::Json& document);
    // The stored form: five keys, every field written.
    corvel::Json toJson() const;

    bool operator==(const CorvelConfig&) const = default;
};
