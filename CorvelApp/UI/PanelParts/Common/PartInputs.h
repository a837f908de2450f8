#pragma once

#include "Modules/Focus/FocusSession.h"
#include "Modules/Integrations/CalendarNext.h"

#include <CorvelCore/AgentRegistry.h>
#include <CorvelCore/AgentSession.h>

#include <QColor>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

class CorvelModel;

// What the closed-panel pieces, the side bubble and the banner read of the
// feature states, taken at one moment so the rules run without the model.
struct PartInputs {
    using TimePoint = std::chrono::system_clock::time_point;

    // Media: the artwork and the playing application's icon are image
    // identifiers for the icon cache ("theme:<name>" or a file path for an
    // icon); empty when unknown.
    bool mediaPlaying = false;
    QColor mediaAccent;
    QString mediaTitle;
    QString mediaArtwork;
    QString mediaSourceIcon;

    // Coding agents.
    std::optional<corvel::AgentSession> primaryAgent;
    corvel::AgentKind primaryKind = corvel::AgentKind::claude;
    QString agentIcon; // the primary kind's application icon; empty when none is found
    QList<corvel::AgentSession> agentSessions;
    std::optional<QString> agentAlertSession; // the agents' alert's session, when it names one

    int batteryPercent = 100;

    // Countdown timer.
    std::optional<TimePoint> timerEnd;
    std::optional<double> timerPaused;
    double timerDuration = 0;

    bool cameraOn = false;
    bool micOn = false;

    // The meeting that is soon at the moment the inputs were taken.
    std::optional<CalendarNext::Event> soon;

    // Focus session.
    FocusSession::Phase focusPhase = FocusSession::Phase::idle;
    std::optional<TimePoint> focusEnd;
    std::optional<double> focusPaused;
    int plantStage = 3;  // sapling
    int treeSpecies = 0; // oak
};

namespace PartInputsReader {

// The model's feature states at `now`.
PartInputs read(const CorvelModel& model, PartInputs::TimePoint now);

} // namespace PartInputsReader

// Seconds since the epoch, as the views count time.
double epochSeconds(PartInputs::TimePoint time);
