/*
 * Gathers the customize editor's fixed rules. These are the display titles and looks of sections,
 * pages and compact slots; the order of the chips and the box actions; resetting one section to
 * its defaults; the speed presets; the panel rectangle at the notch; and the developer launch
 * arguments that preset the editor. Dragged items travel as text tokens made of a kind prefix and
 * a key, and fromToken parses them back.
 */
#include "UI/Main/Corvel/CustomizeRules.h"

#include "Base/DevArgs.h"
#include "Base/LaunchOptions.h"
#include "Base/MotionFactor.h"

#include <cmath>

namespace CustomizeRules {

namespace {

constexpr std::string_view tabPrefix = "corvel.tab:";
constexpr std::string_view slotPrefix = "corvel.slot:";
constexpr std::string_view priorityPrefix = "corvel.priority:";

} // namespace

QString sectionTitle(Section section)
{
    switch (section) {
    case Section::tabs:
        return QStringLiteral("Pages");
    case Section::closed:
        return QStringLiteral("Closed corvel");
    case Section::behavior:
        return QStringLiteral("Behavior");
    }
    // This point is reached only for a value outside the listed cases, and the result is then
    // empty. The same holds for the returns after the switches below.
    return {};
}

// Only the field that belongs to the kind is compared. Two tab items with the same page are equal
// whatever their slot or source fields hold.
bool DragItem::operator==(const DragItem& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::tab:
        return page == other.page;
    case Kind::slot:
        return slot == other.slot;
    case Kind::priority:
        return source == other.source;
    }
    return false;
}

std::string token(const DragItem& item)
{
    switch (item.kind) {
    case DragItem::Kind::tab:
        return std::string(tabPrefix) + std::string(corvelPageKey(item.page));
    case DragItem::Kind::slot:
        return std::string(slotPrefix) + item.slot.raw();
    case DragItem::Kind::priority:
        return std::string(priorityPrefix) + std::string(rawValue(item.source));
    }
    return {};
}

// An unknown prefix, page or source gives nullopt. A slot key must be "auto", "none" or a key
// compactSourceFromRaw accepts before CompactSlot::fromRaw is called. An unknown priority source
// falls through to the final nullopt.
std::optional<DragItem> fromToken(std::string_view text)
{
    if (text.starts_with(tabPrefix)) {
        if (const auto page = corvelPageFromKey(text.substr(tabPrefix.size())))
            return DragItem::tab(*page);
        return std::nullopt;
    }
    if (text.starts_with(slotPrefix)) {
        const std::string_view key = text.substr(slotPrefix.size());
        if (key != "auto" && key != "none" && !compactSourceFromRaw(key))
            return std::nullopt;
        return DragItem::ofSlot(CompactSlot::fromRaw(key));
    }
    if (text.starts_with(priorityPrefix)) {
        if (const auto source = compactSourceFromRaw(text.substr(priorityPrefix.size())))
            return DragItem::priority(*source);
    }
    return std::nullopt;
}

QString pageTitle(CorvelPage page)
{
    switch (page) {
    case CorvelPage::dashboard:
        return QStringLiteral("Today");
    case CorvelPage::plan:
        return QStringLiteral("Tasks");
    case CorvelPage::timer:
        return QStringLiteral("Focus");
    case CorvelPage::notes:
        return QStringLiteral("Notes");
    case CorvelPage::agents:
        return QStringLiteral("Agents");
    case CorvelPage::shelf:
        return QStringLiteral("Tray");
    case CorvelPage::media:
        return QStringLiteral("Music");
    case CorvelPage::apps:
        return QStringLiteral("Apps");
    case CorvelPage::system:
        return QStringLiteral("Controls");
    }
    return {};
}

// Each look holds four texts, the last of which is the longName that sideNote uses. The automatic
// and none kinds return at once; a source slot breaks out and is described by its source in the
// second switch.
SlotLook slotLook(CompactSlot slot)
{
    switch (slot.kind) {
    case CompactSlot::Kind::automatic:
        return {QStringLiteral("Auto"), QStringLiteral("wand.and.stars"),
                QStringLiteral("Follows the highest priority live activity"), QStringLiteral("Auto")};
    case CompactSlot::Kind::none:
        return {QStringLiteral("Empty"), QStringLiteral("circle.slash"),
                QStringLiteral("Shows nothing on this side"), QStringLiteral("Empty")};
    case CompactSlot::Kind::source:
        break;
    }
    switch (slot.source) {
    case CompactSource::battery:
        return {QStringLiteral("Battery"), QStringLiteral("battery.100percent.bolt"),
                QStringLiteral("While charging"), QStringLiteral("Battery")};
    case CompactSource::event:
        return {QStringLiteral("Event"), QStringLiteral("calendar"), QStringLiteral("Meeting countdown"),
                QStringLiteral("Next event")};
    case CompactSource::agents:
        return {QStringLiteral("Agents"), QStringLiteral("sparkle"), QStringLiteral("Session time"),
                QStringLiteral("Agents")};
    case CompactSource::focus:
        return {QStringLiteral("Focus"), QStringLiteral("scope"), QStringLiteral("Focus ring and time"),
                QStringLiteral("Focus")};
    case CompactSource::timer:
        return {QStringLiteral("Timer"), QStringLiteral("timer"), QStringLiteral("Countdown"),
                QStringLiteral("Timer")};
    case CompactSource::music:
        return {QStringLiteral("Music"), QStringLiteral("music.note"), QStringLiteral("Artwork and waves"),
                QStringLiteral("Music")};
    case CompactSource::app:
        return {QStringLiteral("App"), QStringLiteral("app.badge"), QStringLiteral("When you switch apps"),
                QStringLiteral("Current app")};
    }
    return {};
}

// The chip order is Auto, then each source in defaultCompactPriority order, then Empty. That gives
// two more entries than the priority list.
std::vector<CompactSlot> chips()
{
    std::vector<CompactSlot> slots{CompactSlot::automatic()};
    for (CompactSource source : defaultCompactPriority)
        slots.push_back(CompactSlot::of(source));
    slots.push_back(CompactSlot::none());
    return slots;
}

// This is a fixed order of nine actions that does not follow the default priority: Auto and Empty
// come first, then Music.
std::vector<CompactSlot> boxActions()
{
    return {CompactSlot::automatic(),
            CompactSlot::none(),
            CompactSlot::of(CompactSource::music),
            CompactSlot::of(CompactSource::timer),
            CompactSlot::of(CompactSource::focus),
            CompactSlot::of(CompactSource::agents),
            CompactSlot::of(CompactSource::event),
            CompactSlot::of(CompactSource::battery),
            CompactSlot::of(CompactSource::app)};
}

// The config is taken by value. Only the chosen section's member is replaced by the value from a
// default-constructed CorvelConfig, and the other sections keep their edits.
CorvelConfig resetSection(CorvelConfig config, Section section)
{
    const CorvelConfig defaults;
    switch (section) {
    case Section::tabs:
        config.tabs = defaults.tabs;
        break;
    case Section::closed:
        config.compact = defaults.compact;
        break;
    case Section::behavior:
        config.behavior = defaults.behavior;
        break;
    }
    return config;
}

// The config's own priority is used to resolve what each side shows.
CompactSides previewSides(const CompactConfig& compact)
{
    return compact.resolve(compact.priority);
}

QString sideNote(const CompactConfig& compact)
{
    return QStringLiteral("Left ") + slotLook(compact.left).longName + QStringLiteral(", right ") +
           slotLook(compact.right).longName;
}

// For example, 3 gives "3 pages".
QString pagesNote(std::size_t count)
{
    return QString::number(count) + QStringLiteral(" pages");
}

const std::vector<SpeedChoice>& speedChoices()
{
    static const std::vector<SpeedChoice> choices{
        {QStringLiteral("Quick"), 0.8}, {QStringLiteral("Standard"), 1.0}, {QStringLiteral("Relaxed"), 1.3}};
    return choices;
}

// A stored speed matches a preset when it is within 0.05 of that preset's factor. For example,
// 1.02 gives index 1 (Standard), while 1.1 gives -1, so no preset is selected.
int selectedSpeed(std::optional<double> stored)
{
    const double speed = MotionFactor::speed(stored);
    const auto& choices = speedChoices();
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (std::abs(speed - choices[i].factor) < 0.05)
            return int(i);
    return -1;
}

// The rectangle is 10 wider on each side and 8 taller at the top and the bottom. With centerX 500,
// topY 400, width 300 and height 100 it is (340, 292, 320, 116), so its bottom edge lies 8 below
// topY.
QRectF panelRect(const NotchGeometry& geometry, double width, double height)
{
    return {geometry.centerX - width / 2 - 10, geometry.topY - height - 8, width + 20, height + 16};
}

LaunchEdits launchEdits(const std::vector<std::string>& arguments)
{
    LaunchEdits edits;
    // The value matches the titles by case-insensitive prefix, in allSections order, and the first
    // match wins. For example, "beh" selects behavior.
    if (const auto value = DevArgs::value(arguments, "customize-section")) {
        const QString wanted = QString::fromStdString(*value).toLower();
        for (Section section : allSections)
            if (sectionTitle(section).toLower().startsWith(wanted)) {
                edits.section = section;
                break;
            }
    }
    // The value is split only at the first colon, and empty pieces are dropped. So "tab:" or ":x"
    // leaves one piece and is ignored, while "slot:a:b" gives the key "a:b". Slot keys go to
    // CompactSlot::fromRaw as they are.
    if (const auto value = DevArgs::value(arguments, "customize-drag")) {
        std::vector<std::string> pieces;
        const std::size_t colon = value->find(':');
        pieces.push_back(value->substr(0, colon));
        if (colon != std::string::npos)
            pieces.push_back(value->substr(colon + 1));
        std::erase_if(pieces, [](const std::string& piece) { return piece.empty(); });
        if (pieces.size() == 2) {
            const std::string& kind = pieces[0];
            const std::string& key = pieces[1];
            if (kind == "tab") {
                if (const auto page = corvelPageFromKey(key))
                    edits.drag = DragItem::tab(*page);
            } else if (kind == "slot") {
                edits.drag = DragItem::ofSlot(CompactSlot::fromRaw(key));
            } else if (kind == "priority") {
                if (const auto source = compactSourceFromRaw(key))
                    edits.drag = DragItem::priority(*source);
            }
        }
    }
    // The value is split at every comma and used only when there are exactly two pieces, of which
    // only the second is read here. For example, "3,40" parses "40", while "40" or "1,2,3" leave
    // gap unset.
    if (const auto value = DevArgs::value(arguments, "customize-gap")) {
        std::vector<std::string> pieces;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = value->find(',', start);
            pieces.push_back(
                value->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        if (pieces.size() == 2)
            edits.gap = LaunchOptions::integer(pieces[1]);
    }
    // The hover value is passed on as the raw text, without any check.
    if (const auto value = DevArgs::value(arguments, "customize-hover"))
        edits.hover = QString::fromStdString(*value);
    return edits;
}

} // namespace CustomizeRules
