/*
 * Stateless rules for the panel controller: hit rectangles around the notch and side bubble, what
 * a pointer or press on an activity opens, swipe thresholds and rubber banding, the low-battery
 * warning, folder banner texts, once-a-day alert marks, and a run's layout switches. Each returns
 * a value from its arguments alone, so callers keep state such as the warned flag and the mark
 * list and pass results back in.
 */
#include "Panel/ControllerRules.h"

#include <cmath>
#include <string>

namespace ControllerRules {

bool isResting(Presentation::Kind kind)
{
    return kind == Presentation::Kind::compact || kind == Presentation::Kind::idle;
}

bool countsAsPanelTime(Presentation::Kind kind)
{
    return kind == Presentation::Kind::activity || kind == Presentation::Kind::alert ||
           kind == Presentation::Kind::hub;
}

QRectF hotRect(const NotchGeometry& geometry, const CorvelLayout& layout, bool resting)
{
    // Example: width 200 and shoulder 10 give 240 points resting and 248 open, where the margins
    // are 28 and 16 instead of 20 and 6.
    const double w = layout.width + 2 * layout.shoulder + (resting ? 20 : 28);
    const double h = layout.height + (resting ? 6 : 16);
    return QRectF(geometry.centerX - w / 2, geometry.topY - h, w, h + 4);
}

QRectF bubbleRect(const QRectF& panelFrame, const QRectF& bubble)
{
    // Flips y: the window's bottom plus its height is its top edge, and subtracting the bubble's
    // lower edge in y-down view coordinates gives that edge on screen. Example: window at y 800
    // with height 100 and a bubble of height 30 with bottom 40 spans y 860 to 890.
    const QRectF onScreen(panelFrame.left() + bubble.left(), panelFrame.top() + panelFrame.height() - bubble.bottom(),
                          bubble.width(), bubble.height());
    return onScreen.adjusted(-4, -4, 4, 4);
}

bool ignoresMouse(bool resting, bool inside)
{
    return resting || !inside;
}

bool opensPanelMenu(bool pinned, bool inside, bool panelTakesPress)
{
    return !pinned && inside && !panelTakesPress;
}

std::optional<CompactActivity> activityUnderPointer(const WingSides& sides, double pointerX, double centerX)
{
    if (pointerX < centerX)
        return sides.left ? sides.left : sides.right;
    return sides.right ? sides.right : sides.left;
}

OpenTarget openTarget(const std::optional<CompactActivity>& activity)
{
    if (!activity)
        return OpenPage{std::nullopt};
    switch (activity->kind()) {
    case CompactActivityKind::meeting:
    case CompactActivityKind::agent:
    case CompactActivityKind::focus:
    case CompactActivityKind::media:
        // These kinds expand in place instead of opening a hub page; pressPage sends the same
        // kinds to pages, with meeting going to the dashboard.
        return OpenInPlace{*activity};
    case CompactActivityKind::timer:
        return OpenPage{CorvelPage::timer};
    case CompactActivityKind::app:
        return OpenPage{CorvelPage::apps};
    case CompactActivityKind::audio:
    case CompactActivityKind::charging:
    case CompactActivityKind::privacy:
        return OpenPage{CorvelPage::dashboard};
    }
    return OpenPage{std::nullopt};
}

std::optional<CorvelPage> pressPage(const std::optional<CompactActivity>& activity)
{
    if (!activity)
        return std::nullopt;
    switch (activity->kind()) {
    case CompactActivityKind::app:
        return CorvelPage::apps;
    case CompactActivityKind::agent:
        return CorvelPage::agents;
    case CompactActivityKind::focus:
    case CompactActivityKind::timer:
        return CorvelPage::timer;
    case CompactActivityKind::media:
        return CorvelPage::media;
    case CompactActivityKind::audio:
    case CompactActivityKind::charging:
    case CompactActivityKind::meeting:
    case CompactActivityKind::privacy:
        return CorvelPage::dashboard;
    }
    return std::nullopt;
}

CorvelModel::Change restingChange(Presentation::Kind before, Presentation::Kind after)
{
    using Kind = Presentation::Kind;
    using Change = CorvelModel::Change;
    // Staying compact or idle is snappy, idle to compact morphs, every other move into a resting
    // kind collapses, and leaving a resting kind opens; open to open is snappy.
    if (after == Kind::compact)
        return before == Kind::compact ? Change::snappy : before == Kind::idle ? Change::morph : Change::collapse;
    if (after == Kind::idle)
        return before == Kind::idle ? Change::snappy : Change::collapse;
    return isResting(before) ? Change::open : Change::snappy;
}

bool hasNeighbour(double x, std::optional<int> index, int count)
{
    if (!index)
        return false;
    // Example: index 0 of 3 with x = 10 has no previous tab and returns false; with x = -10 the
    // next, index 1, exists.
    return x > 0 ? *index - 1 >= 0 : *index + 1 < count;
}

double resisted(double x, bool neighbourAhead)
{
    const double k = neighbourAhead ? 0.55 : 0.3;
    // Example: x = 100 gives about 48.4 toward a neighbour (22000 / 455) and about 27.9 otherwise
    // (12000 / 430); the sign follows x and the magnitude nears 400 as travel grows.
    return x * 400 * k / (std::abs(x) * k + 400);
}

std::optional<int> swipeTarget(double total, std::optional<int> index, int count)
{
    // The negated comparison also rejects a NaN total, which would pass a plain total <= 44 test.
    if (!(std::abs(total) > 44) || !index)
        return std::nullopt;
    const int j = total < 0 ? *index + 1 : *index - 1;
    if (j < 0 || j >= count)
        return std::nullopt;
    return j;
}

bool compactSwipeHides(double total, bool leftOfCentre)
{
    if (!(std::abs(total) > 60))
        return false;
    // Toward the notch means rightward (positive) for a left-wing activity and leftward (negative)
    // for a right-wing one.
    return leftOfCentre ? total > 0 : total < 0;
}

bool swipeDismissesAlert(double up, double side)
{
    return up > 30 || std::abs(side) > 60;
}

bool swipeClosesActivity(double up, double side)
{
    // Both must hold: up = 40 with side = 50 does not close, since it went more sideways than up.
    return up > 30 && std::abs(side) < up;
}

QRectF dropZone(const NotchGeometry& g)
{
    // Example: a 200 by 30 notch gives a zone 520 points wide, from 190 below the top edge to 4
    // above it.
    return QRectF(g.centerX - g.notchSize.width() / 2 - 160, g.topY - g.notchSize.height() - 160,
                  g.notchSize.width() + 320, g.notchSize.height() + 164);
}

std::optional<CompactActivity> activityNamed(std::string_view name)
{
    // Aliases map to the same activity, "break" to focus and "music" to media; matching is exact
    // and case-sensitive.
    if (name == "focus" || name == "break")
        return CompactActivity::focus();
    if (name == "media" || name == "music")
        return CompactActivity::media();
    if (name == "meeting")
        return CompactActivity::meeting();
    if (name == "agent")
        return CompactActivity::agent();
    return std::nullopt;
}

bool isBuiltInOutput(const QString& name)
{
    const QString lower = name.toLower();
    // Substring test on the lower-cased name, so any device name containing one of the words
    // counts as built in.
    for (const char* word : {"macbook", "built-in", "display", "imac", "mac mini", "mac studio"})
        if (lower.contains(QLatin1String(word)))
            return true;
    return false;
}

BatteryStep checkBattery(bool hasBattery, int percent, bool charging, bool warned)
{
    if (!hasBattery)
        return {warned, false};
    // Charging or above 25 % re-arms; between 21 and 25 % the next test keeps the earlier state,
    // so a level hovering near 20 % does not re-arm and post again.
    if (charging || percent > 25)
        return {false, false};
    if (warned || percent < 1 || percent > 20)
        return {warned, false};
    // Example: unwarned at 18 % posts and returns warned; the next reading at 17 % returns warned
    // without posting.
    return {true, true};
}

FolderBanner unusableFolders(bool data, bool settings, const QStringList& lines, const QString& home)
{
    const QString which = data && settings ? QStringLiteral("data and settings folders")
                          : data           ? QStringLiteral("data folder")
                                           : QStringLiteral("settings folder");
    QStringList said;
    for (QString line : lines) {
        // An empty or root home is left alone; otherwise every occurrence of home followed by a
        // slash becomes "~/", anywhere in the line.
        if (!home.isEmpty() && home != QLatin1String("/"))
            line.replace(home + QLatin1Char('/'), QStringLiteral("~/"));
        said.append(line + QLatin1Char('.'));
    }
    // What it means first: the banner has room for two lines of it. Notes
    // and the rest of the data are kept when only the settings folder is refused.
    const QString meaning = data ? QStringLiteral("Nothing you say or change now is kept after Quelby quits. ")
                                 : QStringLiteral("Settings you change now are not kept after Quelby quits. ");
    return {QStringLiteral("Quelby can't use your ") + which, meaning + said.join(QLatin1Char(' '))};
}

FolderBanner heldFiles(const std::optional<QString>& dataFile, const std::optional<QString>& settingsFile,
                       const QString& why, const QString& home)
{
    const auto shown = [&home](QString file) {
        if (!home.isEmpty() && home != QLatin1String("/") && file.startsWith(home + QLatin1Char('/')))
            file.replace(0, home.size(), QStringLiteral("~"));
        return file;
    };
    QStringList files;
    if (dataFile)
        files.append(shown(*dataFile));
    if (settingsFile)
        files.append(shown(*settingsFile));
    if (dataFile && settingsFile) {
        // What it means first: the banner has room for two lines, and two
        // paths would push it out of them.
        return {QStringLiteral("Quelby can't use your data and settings folders"),
                QStringLiteral("Changes to files in both are kept only until Quelby quits: %1 and %2 were changed or "
                               "replaced by something else since they were read.")
                    .arg(files.at(0), files.at(1))};
    }
    // With one file, `why` follows the path with its first letter lower-cased, so "Replaced by
    // ..." reads "replaced by ..." mid-sentence.
    return {QStringLiteral("Quelby can't use your ") +
                (dataFile ? QStringLiteral("data folder") : QStringLiteral("settings folder")),
            QStringLiteral("Changes to %1 are kept only until Quelby quits: %2.")
                .arg(files.join(QString()), why.left(1).toLower() + why.mid(1))};
}

bool alreadyFired(const QStringList& marks, const QString& day, const QString& key)
{
    return marks.contains(day + QLatin1Char('|') + key);
}

QStringList markFired(const QStringList& marks, const QStringList& keep, const QString& day, const QString& key)
{
    QStringList kept;
    for (const QString& mark : marks) {
        // The day is the text before the first '|'; a mark without one counts whole as its day.
        const QString markDay = mark.section(QLatin1Char('|'), 0, 0);
        if (markDay == day || keep.contains(markDay))
            kept.append(mark);
    }
    kept.append(day + QLatin1Char('|') + key);
    return kept;
}

QString dayKey(int year, int month, int day)
{
    // Pads the year to four digits and month and day to two with zeros, so four-digit-year keys
    // sort as text in date order.
    return QStringLiteral("%1-%2-%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

namespace {

std::vector<std::string> pieces(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // Splits on commas and drops empty pieces, so "a,,b," yields a and b; pieces are not trimmed,
    // so " b" keeps its space.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

} // namespace

CorvelConfig applyLayoutSwitches(CorvelConfig config, const LaunchOptions::Layout& layout)
{
    if (layout.tabs) {
        config.tabs.clear();
        for (const std::string& key : pieces(*layout.tabs))
            if (const std::optional<CorvelPage> page = corvelPageFromKey(key))
                config.tabs.push_back(*page);
    }
    if (layout.widgets) {
        config.widgets.clear();
        for (const std::string& entry : pieces(*layout.widgets)) {
            // Without a colon the whole entry is the kind and the size is left unset; an unknown
            // size also keeps the widget, unsized.
            const std::size_t colon = entry.find(':');
            const std::optional<WidgetKind> kind = widgetKindFromRaw(entry.substr(0, colon));
            if (!kind)
                continue;
            const std::optional<WidgetSize> size =
                colon == std::string::npos ? std::nullopt : widgetSizeFromRaw(entry.substr(colon + 1));
            config.widgets.emplace_back(*kind, size);
        }
    }
    if (layout.left)
        config.compact.left = CompactSlot::fromRaw(*layout.left);
    if (layout.right)
        config.compact.right = CompactSlot::fromRaw(*layout.right);
    if (layout.priority) {
        std::vector<CompactSource> sources;
        for (const std::string& name : pieces(*layout.priority))
            if (const std::optional<CompactSource> source = compactSourceFromRaw(name))
                sources.push_back(*source);
        config.compact.priority = CompactConfig::normalized(sources);
    }
    if (layout.clickOpen)
        config.behavior.openOnHover = false;
    config.normalize();
    return config;
}

PageActivity pageActivity(CorvelPage page, bool hubShown)
{
    if (!hubShown)
        return {};
    const bool dashboard = page == CorvelPage::dashboard;
    const bool plan = page == CorvelPage::plan;
    // Positional in field order (stats, badges, calendar, weather, mail, fastMail): the dashboard
    // turns on stats, calendar and weather, the system page only stats, the plan page both mail
    // fields.
    return {dashboard || page == CorvelPage::system, page == CorvelPage::apps, dashboard, dashboard, plan, plan};
}

} // namespace ControllerRules
