#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The moving row of a scrolling marquee: two copies of the text `gap` apart,
// shifted by `shift`, faded out over the trailing 12 % and, while
// `leadingFade`, in over the leading 6 %. Painted, so it needs no shaders.
// The text is shaped once per text and font, not in every frame it moves.
class MarqueeStrip : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed FINAL)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY changed FINAL)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed FINAL)
    Q_PROPERTY(double textWidth READ textWidth WRITE setTextWidth NOTIFY changed FINAL)
    Q_PROPERTY(double gap READ gap WRITE setGap NOTIFY changed FINAL)
    Q_PROPERTY(double shift READ shift WRITE setShift NOTIFY changed FINAL)
    Q_PROPERTY(bool leadingFade READ leadingFade WRITE setLeadingFade NOTIFY changed FINAL)
public:
    explicit MarqueeStrip(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    double textWidth() const { return m_textWidth; }
    void setTextWidth(double width);
    double gap() const { return m_gap; }
    void setGap(double gap);
    double shift() const { return m_shift; }
    void setShift(double shift);
    bool leadingFade() const { return m_leadingFade; }
    void setLeadingFade(bool fade);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    template <typename T> void assign(T& member, const T& value);
    void shape();

    QString m_text;
    QFont m_font;
    QColor m_color = Qt::white;
    double m_textWidth = 0;
    double m_gap = 36;
    double m_shift = 0;
    bool m_leadingFade = false;
    bool m_shaped = false;
    QList<QGlyphRun> m_runs; // the text's glyphs, the baseline at y = m_ascent
    double m_ascent = 0;
};
