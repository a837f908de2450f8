/*
 * Converts wing sources and slots to and from text, completes a priority list to all seven
 * sources, and picks each wing's source from the live sources in rank order. Both wings resolve
 * independently, so two automatic wings show the same top source.
 */
#include "Panel/CompactConfig.h"

#include <algorithm>
#include <cstddef>

namespace {

// Indexed by CompactSource's underlying value, so it follows the enum's declaration order.
constexpr std::array<std::string_view, 7> sourceNames{"battery", "event", "agents", "focus",
                                                      "timer",   "music", "app"};

bool contains(const std::vector<CompactSource>& list, CompactSource source)
{
    return std::find(list.begin(), list.end(), source) != list.end();
}

std::optional<CompactSource> resolveSide(const CompactSlot& slot, const std::vector<CompactSource>& live)
{
    switch (slot.kind) {
    case CompactSlot::Kind::none:
        return std::nullopt;
    case CompactSlot::Kind::automatic:
        return live.empty() ? std::nullopt : std::optional<CompactSource>(live.front());
    case CompactSlot::Kind::source:
        // A fixed source shows only while it is live; otherwise the wing stays empty rather than
        // falling back to the top source.
        return contains(live, slot.source) ? std::optional<CompactSource>(slot.source) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::string_view rawValue(CompactSource source)
{
    return sourceNames[static_cast<std::size_t>(source)];
}

std::optional<CompactSource> compactSourceFromRaw(std::string_view raw)
{
    for (CompactSource source : defaultCompactPriority)
        if (rawValue(source) == raw)
            return source;
    return std::nullopt;
}

CompactSlot CompactSlot::fromRaw(std::string_view raw)
{
    // "auto" needs no case of its own: it is not a source name, so it reaches the automatic
    // fallback.
    if (raw == "none")
        return none();
    if (auto source = compactSourceFromRaw(raw))
        return of(*source);
    return automatic();
}

std::string CompactSlot::raw() const
{
    switch (kind) {
    case Kind::source:
        return std::string(rawValue(source));
    case Kind::automatic:
        return "auto";
    case Kind::none:
        return "none";
    }
    return "auto";
}

std::vector<CompactSource> CompactConfig::normalized(const std::vector<CompactSource>& sources)
{
    std::vector<CompactSource> out;
    // Example: [music, battery, music] keeps music then battery, then appends event, agents,
    // focus, timer and app.
    for (CompactSource source : sources)
        if (!contains(out, source))
            out.push_back(source);
    for (CompactSource source : defaultCompactPriority)
        if (!contains(out, source))
            out.push_back(source);
    return out;
}

CompactSides CompactConfig::resolve(const std::vector<CompactSource>& liveOrdered) const
{
    return {resolveSide(left, liveOrdered), resolveSide(right, liveOrdered)};
}
