#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The live sources that can win a wing of the closed panel; raw values are the case names.
enum class CompactSource { battery, event, agents, focus, timer, music, app };

// All seven sources in their declaration order.
inline constexpr std::array<CompactSource, 7> defaultCompactPriority{
    CompactSource::battery, CompactSource::event, CompactSource::agents, CompactSource::focus,
    CompactSource::timer,   CompactSource::music, CompactSource::app};

std::string_view rawValue(CompactSource source);
// The source whose raw value equals `raw` exactly, else nothing.
std::optional<CompactSource> compactSourceFromRaw(std::string_view raw);

// What one wing shows: a fixed source, whatever live source ranks first
// (text "auto"), or nothing (text "none").
struct CompactSlot {
    enum class Kind { source, automatic, none };

    Kind kind = Kind::automatic;
    CompactSource source = CompactSource::battery; // meaningful only for Kind::source

    static CompactSlot of(CompactSource source) { return {Kind::source, source}; }
    static CompactSlot automatic() { return {Kind::automatic}; }
    static CompactSlot none() { return {Kind::none}; }

    // "auto", "none" or a source's raw value; any other text reads as automatic.
    static CompactSlot fromRaw(std::string_view raw);
    std::string raw() const;

    bool operator==(const CompactSlot& other) const
    {
        return kind == other.kind && (kind != Kind::source || source == other.source);
    }
};

// The source each wing shows right now.
struct CompactSides {
    std::optional<CompactSource> left;
    std::optional<CompactSource> right;

    bool operator==(const CompactSides&) const = default;
};

// The closed panel's wings and the order in which live sources rank.
struct CompactConfig {
    CompactSlot left;
    CompactSlot right;
    std::vector<CompactSource> priority{defaultCompactPriority.begin(), defaultCompactPriority.end()};

    // First occurrences in order, then every missing source in the default
    // order: always all seven sources exactly once.
    static std::vector<CompactSource> normalized(const std::vector<CompactSource>& sources);

    // `liveOrdered` are the live sources in rank order.
    CompactSides resolve(const std::vector<CompactSource>& liveOrdered) const;

    bool operator==(const CompactConfig&) const = default;
};
