#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The hub pages, with integer raw values 0-8 in this order.
enum class CorvelPage { dashboard, plan, timer, notes, agents, shelf, media, apps, system };

inline constexpr std::array<CorvelPage, 9> allCorvelPages{
    CorvelPage::dashboard, CorvelPage::plan,  CorvelPage::timer, CorvelPage::notes, CorvelPage::agents,
    CorvelPage::shelf,     CorvelPage::media, CorvelPage::apps,  CorvelPage::system};

inline std::optional<CorvelPage> corvelPageFromRaw(int raw)
{
    if (raw < 0 || raw >= static_cast<int>(allCorvelPages.size()))
        return std::nullopt;
    return static_cast<CorvelPage>(raw);
}

// A page's text key in the stored configuration: its case name.
inline constexpr std::string_view corvelPageKey(CorvelPage page)
{
    constexpr std::array<std::string_view, 9> keys{"dashboard", "plan",  "timer", "notes", "agents",
                                                   "shelf",     "media", "apps",  "system"};
    return keys[static_cast<std::size_t>(page)];
}

// The page whose key equals `key` exactly; nothing for any other text.
inline constexpr std::optional<CorvelPage> corvelPageFromKey(std::string_view key)
{
    for (CorvelPage page : allCorvelPages)
        if (corvelPageKey(page) == key)
            return page;
    return std::nullopt;
}

// The three broad panel states.
enum class CorvelMode { idle, compact, expanded };

// The kinds of live activity the closed panel can show.
enum class CompactActivityKind { audio, app, charging, meeting, agent, focus, timer, privacy, media };

// The agent alerts the panel can show for a coding agent.
enum class AgentAlertKind { finished, needsInput };
