/*
 * Holds the panel's alerts between posting and display. post stamps each alert and either sets it
 * aside while the user focuses or queues it; normalize keeps the queue sorted, unexpired and
 * within capacity. The owner reads head() and reports the displayed alert through setShown, which
 * arms a QTimer for its dwell. Pausing and resuming rescale what is left of the dwell by the
 * motion factor, and a finished dwell dismisses the alert. The shown alert is exempt from expiry
 * and trimming, and any step that removes it also clears its timing state.
 */
#include "Panel/AlertQueue.h"

#include "Base/MotionFactor.h"

#include "Base/PanelColors.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double secondsBetween(AlertQueue::TimePoint from, AlertQueue::TimePoint to)
{
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

AlertQueue::AlertQueue(const Defaults* defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_clock([] { return std::chrono::system_clock::now(); }),
      m_isFocusing([] { return false; })
{
    m_dwell.setSingleShot(true);
    connect(&m_dwell, &QTimer::timeout, this, &AlertQueue::dwellElapsed);
}

void AlertQueue::post(CorvelAlert alert)
{
    alert.created = m_clock();
    // Alerts without a dedupe key never merge with others.
    const auto sameKey = [&](const CorvelAlert& other) {
        return alert.dedupeKey && other.dedupeKey == alert.dedupeKey;
    };

    // A held alert only touches the held list, so changed() is not emitted and the owner shows
    // nothing new.
    if (m_isFocusing() && CorvelAlert::isHeldKind(alert.kind) && !alert.ignoresFocusHold) {
        if (auto it = std::find_if(m_held.begin(), m_held.end(), sameKey); it != m_held.end())
            *it = std::move(alert);
        else
            m_held.append(std::move(alert));
        Q_EMIT heldChanged();
        return;
    }

    if (auto it = std::find_if(m_items.begin(), m_items.end(), sameKey); it != m_items.end()) {
        // Replacing the shown alert clears it and its dwell, so the owner shows the new head on
        // changed().
        const bool wasShown = m_shownID == it->id;
        *it = std::move(alert);
        if (wasShown) {
            m_shownID.reset();
            stopTimer();
        }
    } else {
        m_items.append(std::move(alert));
    }
    normalize();
    Q_EMIT itemsChanged();
    notifyChanged();
}

bool AlertQueue::dropExpired(TimePoint now)
{
    const auto expired = [&](const CorvelAlert& alert) {
        // Example: with ttl 600, an alert created 601 s ago is dropped unless it is the one shown.
        return alert.id != m_shownID && secondsBetween(alert.created, now) > alert.ttl;
    };
    const auto removed = m_items.removeIf(expired);
    return removed > 0;
}

void AlertQueue::normalize()
{
    dropExpired(m_clock());
    // Higher priority comes first, and within one priority the older alert; the stable sort keeps
    // posting order for equal stamps.
    std::stable_sort(m_items.begin(), m_items.end(), [](const CorvelAlert& a, const CorvelAlert& b) {
        const int pa = CorvelAlert::priority(a.kind);
        const int pb = CorvelAlert::priority(b.kind);
        if (pa != pb)
            return pa > pb;
        return a.created < b.created;
    });
    while (m_items.size() > capacity) {
        // Trimming starts at the tail, which holds the lowest priority and newest alerts, and
        // passes over the shown alert. With 13 queued and the shown one last, index 11 goes
        // instead.
        qsizetype victim = m_items.size() - 1;
        while (victim >= 0 && m_items[victim].id == m_shownID)
            --victim;
        if (victim < 0)
            break;
        m_items.removeAt(victim);
    }
}

void AlertQueue::notifyChanged()
{
    // normalize may have trimmed the shown alert; its dwell must then stop.
    if (m_shownID && !item(*m_shownID)) {
        m_shownID.reset();
        stopTimer();
    }
    Q_EMIT changed();
}

void AlertQueue::dismiss(const QUuid& id)
{
    if (m_items.removeIf([&](const CorvelAlert& alert) { return alert.id == id; }) == 0)
        return;
    if (m_shownID == id) {
        m_shownID.reset();
        stopTimer();
    }
    Q_EMIT itemsChanged();
    notifyChanged();
}

void AlertQueue::remove(const QString& key)
{
    const auto matches = [&](const CorvelAlert& alert) { return alert.dedupeKey == key; };
    if (m_held.removeIf(matches) > 0)
        Q_EMIT heldChanged();
    // This is checked before the removal, since afterwards the shown alert can no longer be found.
    const bool shownMatched =
        m_shownID && std::any_of(m_items.begin(), m_items.end(),
                                 [&](const CorvelAlert& a) { return a.id == m_shownID && matches(a); });
    // A removal from the held list alone emits heldChanged but not changed.
    if (m_items.removeIf(matches) == 0)
        return;
    if (shownMatched) {
        m_shownID.reset();
        stopTimer();
    }
    Q_EMIT itemsChanged();
    notifyChanged();
}

void AlertQueue::releaseHeld()
{
    const qsizetype count = m_held.size();
    if (count == 0)
        return;
    m_held.clear();
    Q_EMIT heldChanged();

    CorvelAlert digest;
    digest.kind = CorvelAlert::Kind::digest;
    digest.title = QStringLiteral("While you focused");
    // Example: three held alerts give the subtitle "3 things waited for you." and the tag "3".
    digest.subtitle = count == 1 ? QStringLiteral("1 thing waited for you.")
                                 : QString::number(count) + QStringLiteral(" things waited for you.");
    digest.tag = QString::number(count);
    digest.glyph = AlertGlyph::symbol(QStringLiteral("leaf.fill"));
    digest.tint = PanelColors::accent();
    digest.dwell = 5;
    digest.sticky = false;
    digest.ttl = 600;
    // Goes through post, so it is stamped and placed by the same rules as any alert.
    post(std::move(digest));
}

void AlertQueue::setShown(const std::optional<QUuid>& id)
{
    if (id == m_shownID)
        return;
    stopTimer();
    m_shownID = id;
    m_paused = false;
    // An id not in the queue is still recorded but gets no timing.
    const std::optional<CorvelAlert> alert = id ? item(*id) : std::nullopt;
    if (!alert) {
        m_remaining.reset();
        return;
    }
    m_shownSince = m_clock();
    Q_EMIT shown(*alert);
    // The handler of shown() may have changed what is shown.
    if (m_shownID != id)
        return;
    // A sticky alert keeps no remaining time, so startTimer arms no dwell.
    m_remaining = alert->sticky ? std::nullopt : std::optional(alert->dwell);
    startTimer();
}

void AlertQueue::pauseTimer()
{
    if (!m_shownID || m_paused)
        return;
    if (m_shownAt && m_remaining) {
        // The dwell runs slower or faster by the motion factor; what has passed
        // of it is the wall time divided by that factor.
        const double elapsed = secondsBetween(*m_shownAt, m_clock()) / m_runFactor;
        m_remaining = std::max(0.0, *m_remaining - elapsed);
    }
    m_paused = true;
    cancelDwell();
    m_shownAt.reset();
}

void AlertQueue::resumeTimer()
{
    if (!m_shownID || !m_paused)
        return;
    m_paused = false;
    // Example: 0.4 s left resumes with 1.5 s.
    if (m_remaining)
        m_remaining = std::max(*m_remaining, minimumResume);
    startTimer();
}

std::optional<CorvelAlert> AlertQueue::head()
{
    // Expiry is checked here too, since nothing else runs it between posts.
    if (dropExpired(m_clock()))
        Q_EMIT itemsChanged();
    if (m_items.isEmpty())
        return std::nullopt;
    return m_items.first();
}

std::optional<CorvelAlert> AlertQueue::item(const QUuid& id) const
{
    for (const CorvelAlert& alert : m_items)
        if (alert.id == id)
            return alert;
    return std::nullopt;
}

std::optional<std::chrono::milliseconds> AlertQueue::dwellDelay() const
{
    if (!m_dwellDue)
        return std::nullopt;
    return std::chrono::milliseconds(m_dwell.interval());
}

void AlertQueue::dwellElapsed()
{
    // A timeout that arrives after cancelDwell finds the flag cleared and does nothing.
    if (!m_dwellDue)
        return;
    m_dwell.stop();
    m_dwellDue = false;
    if (m_shownID)
        dismiss(*m_shownID);
}

void AlertQueue::startTimer()
{
    cancelDwell();
    if (!m_autoDismiss || m_paused || !m_remaining)
        return;
    m_shownAt = m_clock();
    m_runFactor = MotionFactor::factor(m_slowMotion, m_defaults);
    // Example: 5 s left at factor 2 starts a 10000 ms timer. The length is capped at the largest
    // int, which is what QTimer takes.
    const double ms = std::max(0.0, *m_remaining * m_runFactor * 1000.0);
    m_dwell.start(static_cast<int>(std::min(ms, double(std::numeric_limits<int>::max()))));
    m_dwellDue = true;
}

void AlertQueue::cancelDwell()
{
    // The remaining dwell is kept so a pause can resume it; stopTimer below also forgets the shown
    // times and the remaining dwell.
    m_dwell.stop();
    m_dwellDue = false;
}

void AlertQueue::stopTimer()
{
    cancelDwell();
    m_shownSince.reset();
    m_shownAt.reset();
    m_remaining.reset();
    m_paused = false;
}
