/*
 * A static QML singleton over the activity layout, focus breathing and meeting rules. Most methods
 * forward unchanged. The rest convert between the rules' structs and units and QML-friendly
 * values: QPointF pairs, lists of maps, whole milliseconds.
 */
#include "UI/PanelParts/Common/ActivityKit.h"

#include "UI/PanelParts/Common/ActivityLayout.h"
#include "UI/PanelParts/Focus/FocusRules.h"
#include "UI/PanelParts/Meeting/MeetingRules.h"

#include "UI/Kit/Tokens/Motion.h"

#include <QQmlListReference>
#include <QVariantMap>

#include <cmath>
#include <vector>

double ActivityKit::width(const QSizeF& notch)
{
    return ActivityLayout::width(notch);
}

double ActivityKit::rowHeight(const QSizeF& notch, double leadingHeight)
{
    return ActivityLayout::rowHeight(notch, leadingHeight);
}

double ActivityKit::sideWidth(const QSizeF& notch)
{
    return ActivityLayout::sideWidth(notch);
}

double ActivityKit::trailingWidth(const QSizeF& notch, bool reservesHubButton)
{
    return ActivityLayout::trailingWidth(notch, reservesHubButton);
}

QPointF ActivityKit::blocks(const QSizeF& notch, double height, double leadingHeight, bool centered,
                            double centreHeight, double bottomHeight)
{
    const ActivityLayout::Blocks b =
        ActivityLayout::blocks(notch, height, leadingHeight, centered, centreHeight, bottomHeight);
    // x carries centreY, y carries bottomY.
    return {b.centreY, b.bottomY};
}

QVariantList ActivityKit::buttonSlots(double rowWidth, const QVariantList& idealWidths)
{
    std::vector<double> ideals;
    ideals.reserve(std::size_t(idealWidths.size()));
    // A value that can't convert to a number becomes 0.
    for (const QVariant& v : idealWidths)
        ideals.push_back(v.toDouble());
    QVariantList slots;
    for (const ActivityLayout::Slot& slot : ActivityLayout::buttonSlots(rowWidth, ideals))
        slots << QVariantMap{{QStringLiteral("x"), slot.x}, {QStringLiteral("width"), slot.width}};
    return slots;
}

QPointF ActivityKit::reveal(bool shown, bool scales, bool reduced)
{
    const ActivityLayout::Reveal r = ActivityLayout::reveal(shown, scales, reduced);
    return {r.scale, r.opacity};
}

int ActivityKit::revealWait(double delay, double factor, bool reduced)
{
    // Seconds become rounded milliseconds: delay 0.06 at factor 1 gives 60.
    return int(std::lround(ActivityLayout::revealWait(delay, factor, reduced) * 1000));
}

MotionCurve ActivityKit::revealCurve(double factor, bool reduced)
{
    return MotionCurve::from(ActivityLayout::revealCurve(factor, reduced));
}

QPointF ActivityKit::breathing(double seconds, double factor, bool reduced)
{
    const FocusRules::Breath breath = FocusRules::breathing(seconds, factor, reduced);
    // x is the scale; y is 1 while breathing in, 0 while breathing out.
    return {breath.scale, breath.inhaling ? 1.0 : 0.0};
}

double ActivityKit::meetingMinutes(double startsAt, double now)
{
    // NaN or infinite times give 0 minutes instead of reaching the time-point conversion.
    if (!std::isfinite(startsAt) || !std::isfinite(now))
        return 0;
    using Seconds = std::chrono::duration<double>;
    // duration_cast truncates the seconds toward zero in the time point's own unit.
    const auto at = [](double s) {
        return MeetingRules::TimePoint(std::chrono::duration_cast<MeetingRules::TimePoint::duration>(Seconds(s)));
    };
    return double(MeetingRules::minutesUntil(at(startsAt), at(now)));
}

QString ActivityKit::meetingCountdown(double minutes)
{
    // The cast truncates toward zero, so 4.9 minutes counts as 4.
    return MeetingRules::countdown(static_cast<long long>(minutes));
}

void ActivityKit::setTransforms(QQuickItem* item, const QList<QObject*>& transforms)
{
    if (!item)
        return;
    // Clearing first replaces the whole transform list instead of adding to it; a null item is
    // ignored.
    QQmlListReference list(item, "transform");
    list.clear();
    for (QObject* transform : transforms)
        list.append(transform);
}
