#pragma once

#include "Base/CorvelPage.h"
#include "Panel/CompactConfig.h"
#include "Panel/CorvelConfig.h"
#include "Panel/NotchGeometry.h"

#include <QRectF>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pure rules of the panel-customization editor: the dragged items and
// their tokens, the texts and symbols of pages and slots, the section resets,
// the previews' wings, the speed choice and the development launch options.
namespace CustomizeRules {

// The editor's sections, in the order of its segments.
enum class Section { tabs, closed, behavior };
inline constexpr std::array<Section, 3> allSections{Section::tabs, Section::closed, Section::behavior};
// "Pages", "Closed corvel", "Behavior".
QString sectionTitle(Section section);

// What is being dragged: a page tile, a closed-panel slot chip or a source of
// the priority list.
struct DragItem {
    enum class Kind { tab, slot, priority };
    Kind kind = Kind::tab;
    CorvelPage page = CorvelPage::dashboard;
    CompactSlot slot;
    CompactSource source = CompactSource::battery;

    static DragItem tab(CorvelPage page) { return {Kind::tab, page, {}, {}}; }
    static DragItem ofSlot(CompactSlot slot) { return {Kind::slot, {}, slot, {}}; }
    static DragItem priority(CompactSource source) { return {Kind::priority, {}, {}, source}; }

    bool operator==(const DragItem& other) const;
};

// The payload a drag carries: "corvel.tab:<page>", "corvel.slot:<slot>" or
// "corvel.priority:<source>".
std::string token(const DragItem& item);
// The item of a token the editor's own views made; nothing for any other text.
std::optional<DragItem> fromToken(std::string_view token);

// The page's title on its tile: "Today", "Tasks", "Focus" ...
QString pageTitle(CorvelPage page);

// How a slot is shown: the chip's title and symbol, its tooltip, and the long
// name of the box actions and priority chips.
struct SlotLook {
    QString title;
    QString symbol;
    QString tooltip;
    QString longName;
};
SlotLook slotLook(CompactSlot slot);
// The chip row: Auto, the seven sources in declaration order, Empty.
std::vector<CompactSlot> chips();
// The nine actions of a slot box, in their order: Auto, Empty, Music, Timer,
// Focus, Agents, Next event, Battery, Current app.
std::vector<CompactSlot> boxActions();

// The configuration with the part that belongs to `section` set back to the
// defaults (Pages: the tabs only; Closed corvel: wings and priority; Behavior:
// every switch and both delays).
CorvelConfig resetSection(CorvelConfig config, Section section);

// The closed preview's wings: every source of the configured priority counts as live.
CompactSides previewSides(const CompactConfig& compact);
// "Left Auto, right Next event": the configured slots, not what they resolve to.
QString sideNote(const CompactConfig& compact);
// "6 pages" (also "1 pages").
QString pagesNote(std::size_t count);

// The speed choices of the Feel card: Quick 0.8, Standard 1.0, Relaxed 1.3.
struct SpeedChoice {
    QString label;
    double factor;
};
const std::vector<SpeedChoice>& speedChoices();
// The choice within 0.05 of the speed that a stored "corvel.speed" gives
// (absent or 0: 1.0; else clamped to 0.6 ... 1.6); -1 when none is.
int selectedSpeed(std::optional<double> stored);

// The panel's outline in platform coordinates (y up) for a body w x h hanging
// from the top of the notch's screen, grown by 10 on each side and 8 above
// and below: where a released page counts as still over the panel when there
// is no window to test against.
QRectF panelRect(const NotchGeometry& geometry, double width, double height);

// The development launch options "customize-section", "customize-drag",
// "customize-gap" and "customize-hover" (a still picture of the editor).
struct LaunchEdits {
    std::optional<Section> section;
    std::optional<DragItem> drag;
    std::optional<int> gap;
    std::optional<QString> hover;
    bool operator==(const LaunchEdits&) const = default;
};
LaunchEdits launchEdits(const std::vector<std::string>& arguments);

} // namespace CustomizeRules
