/*
 * Drives a hold-to-confirm fill from a clock, not from per-frame steps, so missed frames don't
 * slow it. begin arms a delay that ends the hold with held() and starts a Frames animation. The
 * animation calls advance on each tick. advance derives the fill from the time held, or from the
 * release spring, and stops the animation once neither runs. setTime swaps the clock and delays
 * for tests.
 */
#include "UI/PanelParts/Common/HoldBox.h"

#include "UI/Kit/KitServices.h"
#include "UI/Kit/Tokens/Motion.h"

#include <QDateTime>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

// Recomputes the fill on each frame of the animation clock while it moves.
class HoldBox::Frames : public QAbstractAnimation {
public:
    explicit Frames(HoldBox& box) : m_box(box) {}
    // -1 keeps the animation running until it is stopped.
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int) override { m_box.advance(); }

private:
    HoldBox& m_box;
};

HoldBox::HoldBox(QObject* parent)
    : QObject(parent), m_clock([] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }),
      m_ownDelays(std::make_unique<TimerDelays>()), m_frames(std::make_unique<Frames>(*this))
{
    // The box's own timers serve until setTime supplies others.
    m_delays = m_ownDelays.get();
}

HoldBox::~HoldBox()
{
    // Stops the animation so no tick reaches advance while the box is torn down.
    m_frames->stop();
}

void HoldBox::setTime(Clock clock, Delays* delays)
{
    m_clock = std::move(clock);
    // A null delays pointer goes back to the box's own timers.
    m_delays = delays ? delays : m_ownDelays.get();
}

MotionCurve HoldBox::releaseCurve() const
{
    // A test curve wins, then the engine's snappy curve; without an engine, a snappy curve from
    // MotionRules.
    if (m_releaseCurve)
        return *m_releaseCurve;
    if (QQmlEngine* engine = qmlEngine(this))
        return KitServices::of(engine).motion().snappy();
    return MotionCurve::from(MotionRules::curve(MotionRules::Token::snappy, 1, false));
}

void HoldBox::begin(double seconds)
{
    // NaN or infinite hold times become 0, negative ones 0; a 0-second hold shows full on the next
    // frame.
    m_seconds = std::isfinite(seconds) ? std::max(0.0, seconds) : 0;
    // A press during the spring back drops the spring, so the fill restarts from 0.
    m_releaseStart.reset();
    const bool was = holding();
    m_holdStart = m_clock();
    setProgress(0);
    // The callback clears m_end before the fill reaches 1 and held() fires.
    m_end = m_delays->after(m_seconds, [this] {
        m_end.reset();
        setProgress(1);
        Q_EMIT held();
    });
    // Beginning again while already holding emits no holdingChanged.
    if (!was)
        Q_EMIT holdingChanged();
    if (m_frames->state() != QAbstractAnimation::Running)
        m_frames->start();
}

void HoldBox::release()
{
    m_end.reset();
    const bool was = holding();
    m_holdStart.reset();
    if (was)
        Q_EMIT holdingChanged();
    // An empty fill has nothing to spring back, so the frames stop at once.
    if (m_progress <= 0) {
        m_frames->stop();
        return;
    }
    // The curve and starting fill are captured at release, so the spring runs from that fill to 0.
    m_curve = releaseCurve();
    m_releaseFrom = m_progress;
    m_releaseStart = m_clock();
    if (m_frames->state() != QAbstractAnimation::Running)
        m_frames->start();
}

void HoldBox::advance()
{
    const double now = m_clock();
    if (m_holdStart) {
        // A 2-second hold 0.5 s in gives 0.25; a 0-second hold is full at once.
        const double fill = m_seconds > 0 ? (now - *m_holdStart) / m_seconds : 1;
        setProgress(std::clamp(fill, 0.0, 1.0));
        return;
    }
    if (m_releaseStart) {
        // The curve's duration is in milliseconds; t runs from 0 to 1 over it.
        const double seconds = m_curve.duration / 1000.0;
        const double t = seconds > 0 ? (now - *m_releaseStart) / seconds : 1;
        if (t >= 1) {
            m_releaseStart.reset();
            setProgress(0);
        } else {
            // The spring may swing a hair past empty; a fill is never negative.
            setProgress(std::max(0.0, m_releaseFrom * (1 - m_curve.easing.valueForProgress(std::clamp(t, 0.0, 1.0)))));
        }
    }
    // Neither holding nor springing back: the frames stop until the next begin or release.
    if (!m_holdStart && !m_releaseStart)
        m_frames->stop();
}

void HoldBox::setProgress(double progress)
{
    // An unchanged fill emits nothing.
    if (m_progress == progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
}
