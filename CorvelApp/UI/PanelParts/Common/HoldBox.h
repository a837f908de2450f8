#pragma once

#include "Base/Delays.h"
#include "UI/Kit/Tokens/MotionCurve.h"

#include <QAbstractAnimation>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

// The fill of a hold-to-confirm capsule. begin() empties it at once and fills
// it linearly in the hold time; held() fires when a hold lasts that long;
// release() lets it spring back to empty with the snappy curve. The fill is a
// function of the clock, recomputed on each frame of the window's animation
// clock while it moves. GUI thread.
class HoldBox : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged FINAL)
    Q_PROPERTY(bool holding READ holding NOTIFY holdingChanged FINAL)
public:
    using Clock = std::function<double()>; // seconds

    // The wall clock and Qt timers, with the kit's snappy curve of the engine it is made in.
    explicit HoldBox(QObject* parent = nullptr);
    ~HoldBox() override;

    // For tests: the clock, the delays the hold's end runs on (outliving
    // this), and the curve of the release.
    void setTime(Clock clock, Delays* delays);
    void setReleaseCurve(const MotionCurve& curve) { m_releaseCurve = curve; }

    double progress() const { return m_progress; }
    bool holding() const { return m_holdStart.has_value(); }

    // Starts a hold of `seconds`: the fill restarts from 0.
    Q_INVOKABLE void begin(double seconds);
    // Ends the hold (early or after held()); the fill springs back.
    Q_INVOKABLE void release();
    // Recomputes the fill for the clock now.
    void advance();

Q_SIGNALS:
    void progressChanged();
    void holdingChanged();
    // The hold lasted its whole time.
    void held();

private:
    class Frames;
    void setProgress(double progress);
    MotionCurve releaseCurve() const;

    Clock m_clock;
    Delays* m_delays = nullptr;
    std::unique_ptr<Delays> m_ownDelays;
    std::unique_ptr<Delays::Pending> m_end;
    std::unique_ptr<Frames> m_frames;
    std::optional<MotionCurve> m_releaseCurve;
    double m_progress = 0;
    double m_seconds = 0;
    std::optional<double> m_holdStart;
    std::optional<double> m_releaseStart;
    double m_releaseFrom = 0;
    MotionCurve m_curve;
};
