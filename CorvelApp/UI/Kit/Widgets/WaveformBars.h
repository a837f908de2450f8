#pragma once

#include "UI/Kit/Widgets/StepClock.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The waveform's five bars (Waveform.qml), drawn in one picture and stepped
// by a clock of their own, 30 times a second while they move (playing, not
// reduced, shown in a shown window): the window draws only when they move,
// and only their box. `time` is their phase in seconds divided by the motion
// factor; it is set from the wall clock when they start moving, so that
// waveforms shown together move together.
class WaveformBars : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed FINAL)
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY changed FINAL)
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY changed FINAL)
    Q_PROPERTY(double waveHeight READ waveHeight WRITE setWaveHeight NOTIFY changed FINAL)
    Q_PROPERTY(double factor READ factor WRITE setFactor NOTIFY changed FINAL)
    Q_PROPERTY(double time READ time WRITE setTime NOTIFY timeChanged FINAL)
    Q_PROPERTY(bool moving READ moving NOTIFY movingChanged FINAL)
public:
    explicit WaveformBars(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool playing() const { return m_playing; }
    void setPlaying(bool playing);
    bool reduced() const { return m_reduced; }
    void setReduced(bool reduced);
    double waveHeight() const { return m_waveHeight; }
    void setWaveHeight(double height);
    double factor() const { return m_factor; }
    void setFactor(double factor);
    double time() const { return m_time; }
    void setTime(double time);
    // The clock is stepping the bars.
    bool moving() const { return m_clock.running(); }

    // Bar `bar`'s height as drawn now.
    Q_INVOKABLE double barHeight(int bar) const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();
    void timeChanged();
    void movingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    template <typename T> void assign(T& field, const T& value);
    void step(double elapsed);
    // Starts or stops the clock to match.
    void reconsider();

    StepClock m_clock;
    QMetaObject::Connection m_windowVisible;
    QColor m_color;
    bool m_playing = false;
    bool m_reduced = false;
    double m_waveHeight = 14;
    double m_factor = 1;
    double m_time = 0;
    // Clock time not yet turned into steps.
    double m_pending = 0;
    // A bar's picture by its height in pixels, in m_barsColor.
    QHash<int, QImage> m_bars;
    QColor m_barsColor;
};
