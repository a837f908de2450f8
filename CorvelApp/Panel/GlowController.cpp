/*
 * Drives the screen-edge glow. GlowRules maps an assistant phase to a look and computes cross-fade
 * weights, breathing and fade-out times. GlowController keeps the current and previous look, when
 * the look changed, and whether the ring is showing or still fading. show records a new look and
 * places the surface only once. hide, reached through show with no look, clears showing at once
 * and, after the fade-out delay, removes the surface, clears active and resets both looks to Calm.
 */
#include "Panel/GlowController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace GlowRules {

std::optional<GlowMode::Value> forPhase(VoiceState::Phase phase)
{
    switch (phase) {
    case VoiceState::Phase::off:
        return std::nullopt;
    case VoiceState::Phase::listening:
        return GlowMode::Calm;
    case VoiceState::Phase::thinking:
    case VoiceState::Phase::working:
        return GlowMode::Thinking;
    case VoiceState::Phase::done:
        return GlowMode::Done;
    case VoiceState::Phase::error:
        return GlowMode::Error;
    }
    return std::nullopt;
}

// Progress s is the time since the change over the 0.6 s cross-fade, clamped to [0, 1] with NaN as
// 0, then eased as 3s² − 2s³. Example: 0.3 s after a change s is 0.5, and easing keeps 0.5, so the
// new and the old look each weigh 0.5. When look equals both mode and previous, the two parts add
// up to 1.
double weight(GlowMode::Value look, GlowMode::Value mode, GlowMode::Value previous, double modeAt, double t)
{
    double s = (t - modeAt) / 0.6;
    s = std::isnan(s) || s < 0 ? 0 : std::min(s, 1.0);
    s = s * s * (3 - 2 * s);
    return (look == mode ? s : 0) + (look == previous ? 1 - s : 0);
}

double breath(double t, bool reduced)
{
    if (reduced)
        return 0.725;
    // The sine is shifted and halved into [0, 1], then scaled into 0.5 … 0.95. At t = 0.9, a
    // quarter of the 3.6 s period, the sine is 1 and the result is 0.95.
    return 0.5 + 0.45 * (std::sin(2 * std::numbers::pi * t / 3.6) + 1) / 2;
}

double fadeOutSeconds(GlowMode::Value mode)
{
    return mode == GlowMode::Done || mode == GlowMode::Error ? 1.1 : 0.6;
}

} // namespace GlowRules

GlowController::GlowController(Delays& delays, std::function<double()> now, QObject* parent)
    : QObject(parent), m_delays(delays), m_now(std::move(now))
{}

GlowController::~GlowController() = default;

void GlowController::show(std::optional<GlowMode::Value> look, QScreen* screen)
{
    if (!look) {
        hide();
        return;
    }
    // Only a different look restarts the cross-fade. The same look shown again keeps modeAt, so
    // repeated calls do not replay the fade.
    if (*look != m_mode) {
        m_prevMode = m_mode;
        m_mode = *look;
        m_modeAt = m_now();
        Q_EMIT modeChanged();
    }
    // A ring on screen stays where it was first placed.
    if (m_showing)
        return;
    // No screen at all: the look is kept for a later show.
    if (!surface.place || !surface.place(screen))
        return;
    // A fade-out under way is taken over: the ring fades back in from where it is.
    m_fadeOut.reset();
    m_showing = true;
    Q_EMIT showingChanged();
    if (!m_active) {
        m_active = true;
        Q_EMIT activeChanged();
    }
}

void GlowController::hide()
{
    if (!m_showing)
        return;
    m_showing = false;
    Q_EMIT showingChanged();
    m_fadeOut = m_delays.after(GlowRules::fadeOutSeconds(m_mode), [this] {
        // The handle is moved into a local first, so m_fadeOut is already empty while the callback
        // runs and the handle lives until it returns.
        auto self = std::move(m_fadeOut);
        if (surface.remove)
            surface.remove();
        m_active = false;
        Q_EMIT activeChanged();
        // Both looks return to Calm, so the next show cross-fades from Calm. The signal is sent
        // only when something actually changed.
        if (m_mode != GlowMode::Calm || m_prevMode != GlowMode::Calm) {
            m_mode = GlowMode::Calm;
            m_prevMode = GlowMode::Calm;
            Q_EMIT modeChanged();
        }
    });
}
