#pragma once

#include "Base/Delays.h"
#include "Modules/Voice/VoiceState.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QScreen;

// The looks of the ring along the screen's edges: calm while listening,
// turning colours while thinking or working, green after a success, red
// after a failure. QML reaches only capitalised enumerators.
namespace GlowMode {
Q_NAMESPACE
QML_ELEMENT
enum Value { Calm, Thinking, Done, Error };
Q_ENUM_NS(Value)
} // namespace GlowMode

// The ring's pure rules.
namespace GlowRules {

// The look for the assistant's phase; none (hidden) while it is off.
std::optional<GlowMode::Value> forPhase(VoiceState::Phase phase);
// A look's strength at t (seconds since 2001-01-01): the new look rises from
// 0 to 1 and the old one falls over 0.6 s (a smooth step), from `modeAt`.
double weight(GlowMode::Value look, GlowMode::Value mode, GlowMode::Value previous, double modeAt, double t);
// The whole ring's breathing: 0.5 ... 0.95 over 3.6 s, a steady 0.725 under reduced motion.
double breath(double t, bool reduced);
// How long the ring takes to fade out: longer after an answer, so it is seen.
double fadeOutSeconds(GlowMode::Value mode);

} // namespace GlowRules

// The owner of the glow: the look shown or fading in (`mode`), the one fading
// out (`prevMode`), when the look last changed and whether the ring is drawn
// at all. `show` is all its callers use; the window itself is the surface the
// composition root installs (none: nothing is ever drawn, the looks are kept).
class GlowController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The panel controller owns the glow")
    Q_PROPERTY(GlowMode::Value mode READ mode NOTIFY modeChanged FINAL)
    Q_PROPERTY(GlowMode::Value prevMode READ prevMode NOTIFY modeChanged FINAL)
    Q_PROPERTY(double modeAt READ modeAt NOTIFY modeChanged FINAL)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged FINAL)
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged FINAL)
    Q_PROPERTY(double fadeOut READ fadeOut NOTIFY modeChanged FINAL)
public:
    // The glow's window: put on the screen (none: the primary screen) and
    // raised, false when there is no screen; taken off the screen.
    struct Surface {
        std::function<bool(QScreen*)> place;
        std::function<void()> remove;
    };
    // `now` gives seconds since 2001-01-01 00:00 UTC.
    GlowController(Delays& delays, std::function<double()> now, QObject* parent = nullptr);
    ~GlowController() override;

    Surface surface;

    // Shows `look` on `screen` (none: the primary screen), cross-fading from the
    // look before; no look fades the ring out.
    void show(std::optional<GlowMode::Value> look, QScreen* screen);

    GlowMode::Value mode() const { return m_mode; }
    GlowMode::Value prevMode() const { return m_prevMode; }
    double modeAt() const { return m_modeAt; }
    bool active() const { return m_active; }
    bool showing() const { return m_showing; }
    double fadeOut() const { return GlowRules::fadeOutSeconds(m_mode); }

Q_SIGNALS:
    void modeChanged();
    void activeChanged();
    void showingChanged();

private:
    void hide();

    Delays& m_delays;
    std::function<double()> m_now;
    GlowMode::Value m_mode = GlowMode::Calm;
    GlowMode::Value m_prevMode = GlowMode::Calm;
    double m_modeAt = -10; // long ago: the first look is at full strength at once
    bool m_active = false;
    bool m_showing = false;
    std::unique_ptr<Delays::Pending> m_fadeOut;
};
