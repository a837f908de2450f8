/*
 * View model for the meeting activity. refresh() recomputes the shown meeting whenever the
 * calendar, `now` or the fallback `next` changes, and emits changed() only when the meeting
 * differs. The text, colour and start getters all read that one meeting. join() refreshes first
 * and then opens the link through the injected opener, or opens the calendar when there is no
 * link.
 */
#include "UI/PanelParts/Meeting/MeetingActivityModel.h"

#include "Base/Logging.h"
#include "UI/Kit/Tokens/Palette.h"
#include "UI/PanelParts/Meeting/DesktopCalendar.h"
#include "UI/PanelParts/Meeting/MeetingRules.h"

#include <QDateTime>
#include <QDesktopServices>

#include <cmath>
#include <limits>

namespace {

MeetingRules::TimePoint timeAt(double epochSeconds)
{
    // A non-finite time (NaN or infinity from QML) becomes the epoch instead of reaching the
    // duration cast.
    return MeetingRules::TimePoint(std::chrono::duration_cast<MeetingRules::TimePoint::duration>(
        std::chrono::duration<double>(std::isfinite(epochSeconds) ? epochSeconds : 0)));
}

} // namespace

MeetingActivityModel::MeetingActivityModel(QObject* parent)
    : QObject(parent), m_now(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0),
      m_openLink([](const QUrl& link) { return QDesktopServices::openUrl(link); }),
      m_openCalendar([] { DesktopCalendar::open(); })
{}

void MeetingActivityModel::setCalendar(CalendarNext* calendar)
{
    if (m_calendar == calendar)
        return;
    // The previous calendar's eventsChanged connection is cut before the new one is made, so only
    // one calendar drives refresh().
    disconnect(m_eventsChanged);
    m_calendar = calendar;
    if (calendar)
        m_eventsChanged =
            connect(calendar, &CalendarNext::eventsChanged, this, &MeetingActivityModel::refresh);
    Q_EMIT calendarChanged();
    refresh();
}

void MeetingActivityModel::setNow(double now)
{
    if (m_now == now)
        return;
    m_now = now;
    Q_EMIT nowChanged();
    refresh();
}

void MeetingActivityModel::setNext(std::optional<CalendarNext::Event> next)
{
    m_next = std::move(next);
    refresh();
}

void MeetingActivityModel::setOpeners(OpenLink openLink, OpenCalendar openCalendar)
{
    m_openLink = std::move(openLink);
    m_openCalendar = std::move(openCalendar);
}

void MeetingActivityModel::refresh()
{
    std::optional<CalendarNext::Event> event =
        m_calendar ? MeetingRules::pick(*m_calendar, m_next, timeAt(m_now)) : m_next;
    // An unchanged meeting emits nothing, so a `now` that ticks every second does not rebind every
    // property.
    if (event == m_event)
        return;
    m_event = std::move(event);
    Q_EMIT changed();
}

QString MeetingActivityModel::title() const
{
    return m_event ? m_event->title : QStringLiteral("No meeting");
}

QString MeetingActivityModel::range() const
{
    return m_event ? MeetingRules::range(*m_event) : QString();
}

QColor MeetingActivityModel::tint() const
{
    return m_event ? m_event->color : Palette::accent();
}

QString MeetingActivityModel::symbol() const
{
    return hasLink() ? QStringLiteral("video.fill") : QStringLiteral("calendar");
}

double MeetingActivityModel::startsAt() const
{
    if (!m_event)
        return std::numeric_limits<double>::quiet_NaN();
    return std::chrono::duration<double>(m_event->start.time_since_epoch()).count();
}

void MeetingActivityModel::join()
{
    // Refreshing first makes the tap act on the meeting at the current `now`, not the one from the
    // last tick.
    refresh();
    if (!m_event)
        return;
    if (!m_event->link) {
        // The openers may have been set to empty functions, so each one is checked before it is
        // called.
        if (m_openCalendar)
            m_openCalendar();
        return;
    }
    const QUrl link = *m_event->link;
    if (!CalendarNext::joinable(link)) {
        // A calendar entry can carry any text as its link; only web and meeting-app links open.
        qCWarning(lcViews) << "Refused to open a meeting link of scheme" << link.scheme();
        return;
    }
    // A false return from the opener is only logged; the model's state does not change.
    if (m_openLink && !m_openLink(link))
        qCWarning(lcViews) << "The desktop could not open the meeting link";
}
