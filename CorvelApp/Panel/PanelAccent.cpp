/*
 * Picks the panel's accent colour from a Presentation and an Inputs snapshot. `of` switches on the
 * presentation's kind: compact and activity go to `activity` by their activity's kind, alerts to
 * the shown alert's kind, and the hub to its page. Fixed colours come from PanelColors, while the
 * agents, voice, media and meeting colours are read from Inputs, so the caller fills those first.
 * Each switch ends in a white fallback for a value outside its cases.
 */
#include "Panel/PanelAccent.h"

#include "Base/PanelColors.h"

namespace PanelAccent {

namespace {

// White until a title is known, so a page or activity with nothing playing shows no stale tint.
QColor mediaAccent(const Inputs& in)
{
    return in.mediaKnown ? in.media : PanelColors::white();
}

QColor alertAccent(const Inputs& in)
{
    // Without a queued alert the banner has no colour of its own.
    if (!in.shownAlert)
        return PanelColors::white();
    // Both agent alerts share the live agents' accent, so a banner matches the agents page.
    switch (in.shownAlert->kind) {
    case CorvelAlert::Kind::agentInput:
    case CorvelAlert::Kind::agentDone:
        return in.agents;
    case CorvelAlert::Kind::timerDone:
        return PanelColors::orange();
    case CorvelAlert::Kind::unlock:
        return PanelColors::green();
    // Any other kind keeps the tint set when the alert was made.
    default:
        return in.shownAlert->tint;
    }
}

QColor pageAccent(CorvelPage page, const Inputs& in)
{
    switch (page) {
    case CorvelPage::dashboard:
        return PanelColors::sun();
    case CorvelPage::plan:
    case CorvelPage::shelf:
        return PanelColors::accent();
    case CorvelPage::timer:
        return PanelColors::focus();
    case CorvelPage::notes:
        return PanelColors::yellow();
    case CorvelPage::agents:
        return in.agents;
    case CorvelPage::media:
        return mediaAccent(in);
    case CorvelPage::apps:
        return PanelColors::white();
    case CorvelPage::system:
        return PanelColors::teal();
    }
    return PanelColors::white();
}

} // namespace

QColor activity(CompactActivityKind kind, const Inputs& in)
{
    switch (kind) {
    case CompactActivityKind::audio:
    case CompactActivityKind::charging:
        return PanelColors::green();
    case CompactActivityKind::app:
        return PanelColors::white();
    case CompactActivityKind::meeting:
        // The meeting's own colour when one is known, else the general accent.
        return in.meeting.value_or(PanelColors::accent());
    case CompactActivityKind::agent:
        return in.agents;
    case CompactActivityKind::focus:
        // The focus colour during a focus phase, the rest colour during a break.
        return in.focusPhase ? PanelColors::focus() : PanelColors::rest();
    case CompactActivityKind::timer:
        return PanelColors::orange();
    case CompactActivityKind::privacy:
        // Green while the camera is on, orange otherwise.
        return in.cameraOn ? PanelColors::green() : PanelColors::orange();
    case CompactActivityKind::media:
        return mediaAccent(in);
    }
    return PanelColors::white();
}

QColor of(const Presentation& presentation, const Inputs& in)
{
    switch (presentation.kind()) {
    case Presentation::Kind::compact:
    case Presentation::Kind::activity:
        // Dereferenced unchecked: the compact and activity factories always set the activity.
        return activity(presentation.compactActivity()->kind(), in);
    case Presentation::Kind::alert:
        return alertAccent(in);
    case Presentation::Kind::hub:
        // Only the hub factory sets the page, and this case is only hub.
        return pageAccent(*presentation.page(), in);
    case Presentation::Kind::idle:
        return PanelColors::clear();
    case Presentation::Kind::command:
        return PanelColors::white();
    case Presentation::Kind::voice:
        return in.voice;
    case Presentation::Kind::signIn:
        return PanelColors::accent();
    }
    return PanelColors::white();
}

} // namespace PanelAccent
