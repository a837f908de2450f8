#pragma once

#include "Panel/CorvelAlert.h"

#include "UI/PanelParts/Common/PartInputs.h"
#include "UI/PanelParts/Common/PartPiece.h"

#include <CorvelCore/AgentRegistry.h>

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

// What the alert banner draws for one alert: its glyph, spoken text, tag
// style and buttons. The banner decides nothing about queueing or dwell.
namespace AlertBannerRules {

// At most this many action buttons are shown.
inline constexpr int maxActions = 2;

// Title, subtitle and tag, leaving out empty ones, joined with ". ".
QString spokenText(const CorvelAlert& alert);
// A tag of fewer than 8 characters (grapheme clusters) is set in the large
// time style, a longer one in the data style.
bool tagIsShort(const QString& tag);
// The buttons shown for `count` actions: the first two.
int shownActions(qsizetype count);

// The spoken name of a brand logo: "Google Calendar" for "googlecalendar",
// else the key with each word's first letter in upper case and the rest lower.
QString logoLabel(const QString& key);

// The raw plant stage and tree species of a tree glyph, out-of-range values
// giving a sapling and an oak.
int plantStage(int raw);
int treeSpecies(int raw);

// The agent of the session the agents' alert names; none when it names none
// or the session is unknown.
std::optional<corvel::AgentKind> alertAgentKind(const PartInputs& in);

// Finds an application's icon by its identifier; empty when there is none.
using AppIconLookup = std::function<QString(const QString& bundleID)>;

// The glyph for `glyph` in the alert's tint. Symbols are hidden from
// assistive technology; the others carry their label.
PartPiece glyph(const AlertGlyph& glyph, const QColor& tint, const PartInputs& in,
                const AppIconLookup& appIcon);

} // namespace AlertBannerRules
