/*
 * Maps each section to its raw name, title, glyph name and tile colour through one static table
 * indexed by the enum value. Text is mapped back to a section by scanning that same table in
 * sidebar order.
 */
#include "UI/Main/Window/MainSection.h"

#include <cstddef>

namespace MainSection {

namespace {

struct Row {
    const char* raw;
    const char* title;
    const char* symbol;
    QColor tile;
};

const Row& row(Value section)
{
    // Rows must stay in the enum's order, because row() indexes the table by the enum value.
    static const std::array<Row, 6> rows{{
        {"home", "Home", "house.fill", QColor(48, 209, 88)},
        {"plan", "Plan", "checklist", QColor(255, 146, 48)},
        {"focus", "Focus", "leaf.circle.fill", QColor(0, 199, 174)},
        {"corvel", "Corvel", "capsule.fill", QColor(58, 58, 60)},
        {"account", "Account", "person.crop.circle.fill", QColor(142, 142, 147)},
        {"settings", "Settings", "gearshape.fill", QColor(142, 142, 147)},
    }};
    return rows[static_cast<std::size_t>(section)];
}

} // namespace

QString raw(Value section)
{
    return QString::fromLatin1(row(section).raw);
}

QString title(Value section)
{
    return QString::fromLatin1(row(section).title);
}

QString symbol(Value section)
{
    return QString::fromLatin1(row(section).symbol);
}

QColor tileColor(Value section)
{
    return row(section).tile;
}

std::optional<Value> fromRaw(QStringView text)
{
    // This is a linear, case-sensitive comparison against each raw name in the order of `all`.
    for (Value section : all)
        if (text == QLatin1String(row(section).raw))
            return section;
    return std::nullopt;
}

std::optional<Value> fromFlag(QStringView text)
{
    // Only the case is folded: "Plan" and "PLAN" give Plan, but " plan" with a space gives
    // nothing.
    return fromRaw(text.toString().toLower());
}

Value resolve(const std::optional<QString>& stored)
{
    // Missing and unknown values both fall back to Home: a stored "Corvel" gives Corvel, and
    // "garden" gives Home.
    if (!stored)
        return Home;
    return fromFlag(*stored).value_or(Home);
}

} // namespace MainSection
