#pragma once

#include "Base/CorvelPage.h"
#include "Panel/CorvelAlert.h"
#include "Panel/Presentation.h"

#include <QColor>

#include <optional>

// The panel's accent colour: the tint of what it presents, which the hub
// header, the activities and the banners pick their colours from.
namespace PanelAccent {

// What the colour rules read of the feature states and the alert queue.
struct Inputs {
    std::optional<CorvelAlert> shownAlert; // the presented alert while it is queued
    QColor agents;                         // the coding agents' accent
    bool mediaKnown = false;               // something is playing or paused with a title
    QColor media;                          // the playing media's accent
    QColor voice;                          // the assistant's colour
    std::optional<QColor> meeting;         // the colour of the meeting that is soon
    bool focusPhase = false;               // the focus session is in its focus phase (not a break)
    bool cameraOn = false;
};

// The accent of a live activity.
QColor activity(CompactActivityKind kind, const Inputs& in);
// The accent of a whole presentation: clear when idle.
QColor of(const Presentation& presentation, const Inputs& in);

} // namespace PanelAccent
