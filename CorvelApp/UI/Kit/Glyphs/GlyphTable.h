#pragma once

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

// The one table from the system glyph names the views use ("bell.fill",
// "timer", ...) to the icons shipped in Resources/icons (Tabler Icons).
namespace GlyphTable {

struct Entry {
    std::string_view file; // "outline/bell" or "filled/bell"
    bool filled = false;   // filled shapes; otherwise stroked outlines
};

// The icon for a glyph name, matched exactly (case-sensitive); nothing for an unknown name.
std::optional<Entry> lookup(std::string_view name);
std::vector<std::string_view> names();
// ":/icons/tabler/<file>.svg"
QString resourcePath(const Entry& entry);
// Outline stroke width (on the icons' 24-unit grid) for a font weight 100 ... 900.
double strokeWidth(int weight);

} // namespace GlyphTable
