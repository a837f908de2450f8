#pragma once

#include "Base/CorvelPage.h"
#include "Base/LaunchOptions.h"
#include "Panel/CorvelConfig.h"
#include "Panel/CompactActivity.h"
#include "Panel/CorvelLayout.h"
#include "Panel/CorvelModel.h"
#include "Panel/LiveActivities.h"
#include "Panel/NotchGeometry.h"
#include "Panel/Presentation.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

// The panel controller's decisions as plain functions of their inputs, in the
// platform's screen coordinates (origin bottom-left, y up) unless a function
// says otherwise.
namespace ControllerRules {

// Compact and idle: the panel rests and lets every click through.
bool isResting(Presentation::Kind kind);

// Whether the usage ledger counts the time as time with the panel open: an
// opened activity, an alert or a page; not the closed panel, nor the palette,
// the voice view or the sign-in view.
bool countsAsPanelTime(Presentation::Kind kind);

// The rectangle around the notch that counts as "on the panel" for the
// current shape: the body with its shoulders and a margin, hanging from the
// top edge and reaching 4 points above it.
QRectF hotRect(const NotchGeometry& geometry, const CorvelLayout& layout, bool resting);

// The side bubble on screen, grown by 4 points: `bubble` is in panel-view
// coordinates (origin at the window's top-left, y down), `panelFrame` is the
// window in screen coordinates.
QRectF bubbleRect(const QRectF& panelFrame, const QRectF& bubble);

// The pass-through rule: a resting panel ignores the mouse; an open one only
// outside its hot rectangle.
bool ignoresMouse(bool resting, bool inside);

// The panel's own right-click menu opens for a right press on the panel that
// the panel window does not receive itself (a resting panel lets it through).
// A press the open panel receives belongs to the view under the pointer,
// which has its own menu or none. Never in a pinned run.
bool opensPanelMenu(bool pinned, bool inside, bool panelTakesPress);

// The activity on the pointer's side of the notch centre, or the other side's
// when that side is empty.
std::optional<CompactActivity> activityUnderPointer(const WingSides& sides, double pointerX, double centerX);

// What a closed-panel activity opens: a page of the hub (none: the preferred
// page) or the activity itself, in place.
struct OpenPage {
    std::optional<CorvelPage> page;
    bool operator==(const OpenPage&) const = default;
};
struct OpenInPlace {
    CompactActivity activity;
    bool operator==(const OpenInPlace&) const = default;
};
using OpenTarget = std::variant<OpenPage, OpenInPlace>;
OpenTarget openTarget(const std::optional<CompactActivity>& activity);

// The page a short press on an activity opens; none for the preferred page.
std::optional<CorvelPage> pressPage(const std::optional<CompactActivity>& activity);

// The change kind that animates a resting refresh from one presentation to another.
CorvelModel::Change restingChange(Presentation::Kind before, Presentation::Kind after);

// The rubber band of a page swipe: the offset for `x` points of finger travel,
// stiffer (0.3) where no page lies in the swipe's direction than toward a
// neighbour (0.55); never 400 points or more.
double resisted(double x, bool neighbourAhead);
// Whether a tab lies in the direction of `x` (previous for x > 0, next for
// x < 0; x = 0 counts as toward one) from `index` among `count` tabs.
bool hasNeighbour(double x, std::optional<int> index, int count);
// The tab a finished swipe of `total` points opens from `index`: the next for
// a swipe to the left, the previous to the right, beyond 44 points; none
// otherwise or past either end.
std::optional<int> swipeTarget(double total, std::optional<int> index, int count);

// A finished swipe over the closed panel hides the activity when it went more
// than 60 points toward the notch.
bool compactSwipeHides(double total, bool leftOfCentre);

// A finished swipe on a shown alert dismisses it: more than 30 points up or
// more than 60 sideways. On an opened activity it closes the panel: more
// than 30 up and more up than sideways.
bool swipeDismissesAlert(double up, double side);
bool swipeClosesActivity(double up, double side);

// Where a file dragged from elsewhere opens the tray: the notch grown by 160
// points to the sides and downward and by 4 upward.
QRectF dropZone(const NotchGeometry& geometry);

// The live activity a launch option or the trigger script names:
// "focus"/"break", "media"/"music", "meeting", "agent"; none otherwise.
std::optional<CompactActivity> activityNamed(std::string_view name);

// Speakers of the computer itself raise no audio moment.
bool isBuiltInOutput(const QString& name);

// The low-battery warning, given once per discharge: at 20 % or below (not
// 0), re-armed by charging or by a level above 25 %.
struct BatteryStep {
    bool warned = false; // the state after this reading
    bool post = false;   // post the warning now
    bool operator==(const BatteryStep&) const = default;
};
BatteryStep checkBattery(bool hasBattery, int percent, bool charging, bool warned);

// The banner of a launch that cannot use the user's data folder, settings
// folder or both: what it means, then `lines`, the log's lines about them,
// with the home folder `home` written "~".
struct FolderBanner {
    QString title;
    QString subtitle;
};
FolderBanner unusableFolders(bool data, bool settings, const QStringList& lines, const QString& home);
// The banner for the files of the data folder, the settings folder or both
// that something else replaced while the app ran, one a folder: the app keeps
// their changes only until it quits. `why` says what happened to one file;
// two are said to have been replaced.
FolderBanner heldFiles(const std::optional<QString>& dataFile, const std::optional<QString>& settingsFile,
                       const QString& why, const QString& home);

// The once-a-day marks kept under "alerts.fired": "<day>|<key>" entries. A
// mark is made for the day of what it marks (a meeting's start day), so a
// meeting around midnight is not announced again on the new day; writing a
// mark drops the entries of every day but `keep` (today and yesterday) and its own.
bool alreadyFired(const QStringList& marks, const QString& day, const QString& key);
QStringList markFired(const QStringList& marks, const QStringList& keep, const QString& day, const QString& key);
// "yyyy-MM-dd" of a local date.
QString dayKey(int year, int month, int day);

// The polled features that work while the open hub shows their page.
struct PageActivity {
    bool stats = false;    // the dashboard and system pages
    bool badges = false;   // the apps page
    bool calendar = false; // the dashboard
    bool weather = false;  // the dashboard
    bool mail = false;     // the plan page
    bool fastMail = false; // the plan page
    bool operator==(const PageActivity&) const = default;
};
PageActivity pageActivity(CorvelPage page, bool hubShown);

// The layout switches of one run applied to `config`, then normalized:
// "tabs" (page keys), "widgets" (kind or kind:size), "cl" and "cr" (slots),
// "priority" (sources) and "--click-open"; unknown names are skipped.
CorvelConfig applyLayoutSwitches(CorvelConfig config, const LaunchOptions::Layout& layout);

} // namespace ControllerRules
