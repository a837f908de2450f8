#include "UI/Kit/Tokens/Typo.h"

#include <QGuiApplication>
#include <QScreen>

const std::array<Typo::Spec, 10>& Typo::specs()
{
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
    return {QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")};
}

QStringList Typo::roundedFamilies()
{
    return {QStringLiteral("M PLUS 1"), QStringLiteral("DejaVu Sans")};
}

QFont Typo::font(double points, QFont::Weight weight, bool rounded)
{
    QFont f;
    f.setFamilies(rounded ? roundedFamilies() : systemFamilies());
    // A point here is a device-independent pixel; QFont's pixel size is whole
    // numbers only, so the fractional sizes (12.5, 10.5) go through the point
    // size at the screen's logical resolution.
    double dpi = 96.0;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY();
    f.setPointSizeF(points * 72.0 / dpi);
    f.setWeight(weight);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont Typo::font(Style style)
{
    const Spec& s = spec(style);
    return font(s.size, s.weight, s.rounded);
}

QFont Typo::make(double points, int weight, bool rounded)
{
    return font(points, static_cast<QFont::Weight>(qBound(100, weight, 900)), rounded);
}
