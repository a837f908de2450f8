/*
 * Holds one row of rules per widget kind (its stored name, which sizes it allows, its default
 * size) and answers conversions and size checks from that table. Names convert both ways by linear
 * search over every kind or size. A WidgetPlacement takes the requested size only when the kind
 * allows it, and otherwise the kind's default.
 */
#include "Panel/WidgetPlacement.h"

#include <cstddef>

namespace {

struct PlacementRow {
    std::string_view raw;
    bool small;
    bool medium;
    bool large;
    WidgetSize standard;
};

// In the order of WidgetKind.
constexpr std::array<PlacementRow, 10> placementRows{{
    {"calendar", false, true, true, WidgetSize::large},
    {"tasks", false, true, true, WidgetSize::large},
    {"focus", true, true, true, WidgetSize::medium},
    {"music", true, true, false, WidgetSize::small},
    {"agents", true, true, false, WidgetSize::small},
    {"weather", true, true, false, WidgetSize::small},
    {"battery", true, true, false, WidgetSize::small},
    {"notes", false, true, true, WidgetSize::medium},
    {"clipboard", false, true, true, WidgetSize::medium},
    {"shelf", true, true, false, WidgetSize::small},
}};

// Indexed by WidgetSize's value, in the order small, medium, large.
constexpr std::array<std::string_view, 3> sizeNames{"small", "medium", "large"};

const PlacementRow& row(WidgetKind kind)
{
    return placementRows[static_cast<std::size_t>(kind)];
}

} // namespace

std::string_view rawValue(WidgetKind kind)
{
    return row(kind).raw;
}

std::string_view rawValue(WidgetSize size)
{
    return sizeNames[static_cast<std::size_t>(size)];
}

std::optional<WidgetKind> widgetKindFromRaw(std::string_view raw)
{
    // An unknown name gives none rather than a default kind.
    for (WidgetKind kind : allWidgetKinds)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

std::optional<WidgetSize> widgetSizeFromRaw(std::string_view raw)
{
    for (WidgetSize size : allWidgetSizes)
        if (rawValue(size) == raw)
            return size;
    return std::nullopt;
}

bool allowsSize(WidgetKind kind, WidgetSize size)
{
    const PlacementRow& r = row(kind);
    switch (size) {
    case WidgetSize::small:
        return r.small;
    case WidgetSize::medium:
        return r.medium;
    case WidgetSize::large:
        return r.large;
    }
    // Reached only by a value outside the three sizes.
    return false;
}

WidgetSize defaultSize(WidgetKind kind)
{
    return row(kind).standard;
}

// E.g. calendar asked for small keeps large, its default; music asked for large stays small.
WidgetPlacement::WidgetPlacement(WidgetKind kind, std::optional<WidgetSize> size)
    : kind(kind), size(defaultSize(kind))
{
    // No requested size means the kind's default, which every row allows.
    const WidgetSize wanted = size.value_or(defaultSize(kind));
    if (allowsSize(kind, wanted))
        this->size = wanted;
}
