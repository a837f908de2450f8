/*
 * Keeps the type scale as one table of size, weight and rounded design per style, and builds each
 * QFont from it through PanelText, so the views use the same fonts the panel measures with.
 */
#include "UI/Kit/Tokens/Typo.h"

#include "Panel/PanelText.h"

const std::array<Typo::Spec, 10>& Typo::specs()
{
    // The entries follow the order of Style because spec indexes the table by the enum's value;
    // reordering either one breaks the lookup.
    static const std::array<Spec, 10> table{{
        {Style::title, "title", 15, QFont::DemiBold, false},
        {Style::row, "row", 13, QFont::DemiBold, false},
        {Style::body, "body", 13, QFont::Medium, false},
        {Style::small, "small", 12, QFont::Medium, false},
        {Style::footnote, "footnote", 11, QFont::DemiBold, false},
        {Style::titleLarge, "titleLarge", 17, QFont::DemiBold, false},
        {Style::time, "time", 17, QFont::Bold, true},
        {Style::data, "data", 13, QFont::DemiBold, true},
        {Style::dataLarge, "dataLarge", 15, QFont::DemiBold, true},
        {Style::caption, "caption", 11, QFont::DemiBold, true},
    }};
    return table;
}

const Typo::Spec& Typo::spec(Style style)
{
    return specs()[static_cast<std::size_t>(style)];
}

QStringList Typo::systemFamilies()
{
    // false selects the system family list and true the rounded one.
    return PanelText::families(false);
}

QStringList Typo::roundedFamilies()
{
    return PanelText::families(true);
}

QFont Typo::font(double points, QFont::Weight weight, bool rounded)
{
    return PanelText::font(points, weight, rounded);
}

QFont Typo::font(Style style)
{
    const Spec& s = spec(style);
    return font(s.size, s.weight, s.rounded);
}

QFont Typo::make(double points, int weight, bool rounded)
{
    // Weights outside 100–900 are clamped before the cast, so 1000 becomes 900; numbers in between
    // pass through unchanged.
    return font(points, static_cast<QFont::Weight>(qBound(100, weight, 900)), rounded);
}
