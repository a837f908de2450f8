#pragma once

#include "Modules/Planner/PlanTrigger.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The texts and decisions of the controller's planning, focus and clipboard
// banners, as plain functions of what they read.
namespace PromptRules {

// What the welcome-back digest is decided on.
struct WelcomeFacts {
    bool enabled = true;     // the panel setting
    bool signedIn = false;
    int remaining = 0;       // tasks left today
    std::optional<double> away; // seconds away; none when unknown
    bool focusing = false;   // a focus phase (not a break)
    bool blocking = false;   // a blocking rule is active
    int minutesNow = 0;      // local time, minutes after midnight
    std::optional<int> quietStart;
    std::optional<int> quietEnd;
    bool promptWaiting = false;       // a plan or review prompt is queued or held
    bool commandOrVoiceOpen = false;
    std::optional<int> shownAtWake;   // the wake count of this run's last digest
    int wakeCount = 0;
};

// Only after a launch, wake or unlock, at least five minutes away, with
// something left today, once per wake, and nothing else in the way.
bool welcomeBackDue(PlanEvent event, const WelcomeFacts& facts);

// Quiet hours apply when both ends are set and differ; a range whose start is
// after its end wraps midnight.
bool inQuietHours(int minutes, std::optional<int> start, std::optional<int> end);

// "Pick what matters today." or "<n> task(s) is/are waiting."
QString planWaiting(int count);
// "You finished <d> of <p>", then " and focused <duration>." or ".".
QString reviewSummary(int done, int planned, int minutes);
// "Your tree is grown." with its coins and the first new badge.
QString treeGrown(std::int64_t coins, const std::optional<QString>& badge);
// What was copied: "an image", a file's name or "<n> files".
QString copiedSubject(bool image, const QStringList& fileNames);

} // namespace PromptRules
