#pragma once

#include <array>
#include <optional>
#include <string_view>

// The dashboard widgets, in their declaration order; raw values are the case names.
enum class WidgetKind { calendar, tasks, focus, music, agents, weather, battery, notes, clipboard, shelf };

inline constexpr std::array<WidgetKind, 10> allWidgetKinds{
    WidgetKind::calendar, WidgetKind::tasks,   WidgetKind::focus, WidgetKind::music,     WidgetKind::agents,
    WidgetKind::weather,  WidgetKind::battery, WidgetKind::notes, WidgetKind::clipboard, WidgetKind::shelf};

enum class WidgetSize { small, medium, large };

inline constexpr std::array<WidgetSize, 3> allWidgetSizes{WidgetSize::small, WidgetSize::medium,
                                                          WidgetSize::large};

std::string_view rawValue(WidgetKind kind);
std::string_view rawValue(WidgetSize size);
// The case whose raw value equals `raw` exactly, else nothing.
std::optional<WidgetKind> widgetKindFromRaw(std::string_view raw);
std::optional<WidgetSize> widgetSizeFromRaw(std::string_view raw);

bool allowsSize(WidgetKind kind, WidgetSize size);
WidgetSize defaultSize(WidgetKind kind);

// One dashboard widget and its size. The constructor fits the size: none, or
// one the kind does not allow, gives the kind's default size. The fields stay
// assignable; normalizing a configuration fits them again.
struct WidgetPlacement {
    WidgetKind kind;
    WidgetSize size;

    explicit WidgetPlacement(WidgetKind kind, std::optional<WidgetSize> size = std::nullopt);

    // A list holds at most one placement per id once normalized.
    std::string_view id() const { return rawValue(kind); }

    bool operator==(const WidgetPlacement&) const = default;
};
