#include "UI/Kit/Widgets/MarqueeStrip.h"

#include "UI/Kit/Widgets/PaintCanvas.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>

MarqueeStrip::MarqueeStrip(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setFillColor(Qt::transparent);
}

template <typename T> void MarqueeStrip::assign(T& member, const T& value)
{
    if (member == value)
        return;
    member = value;
    update();
    Q_EMIT changed();
}

void MarqueeStrip::setText(const QString& text)
{
    assign(m_text, text);
}
void MarqueeStrip::setFont(const QFont& font)
{
    assign(m_font, font);
}
void MarqueeStrip::setColor(const QColor& color)
{
    assign(m_color, color);
}
void MarqueeStrip::setTextWidth(double width)
{
    assign(m_textWidth, width);
}
void MarqueeStrip::setGap(double gap)
{
    assign(m_gap, gap);
}
void MarqueeStrip::setShift(double shift)
{
    assign(m_shift, shift);
}
void MarqueeStrip::setLeadingFade(bool fade)
{
    assign(m_leadingFade, fade);
}

void MarqueeStrip::paint(QPainter* painter)
{
    const QRectF box = boundingRect();
    if (box.isEmpty())
        return;
    QImage canvas = paintCanvas(*this, box);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(m_font);
    p.setPen(m_color);
    const QFontMetricsF metrics(m_font);
    const double baseline = (box.height() - metrics.height()) / 2 + metrics.ascent();
    p.drawText(QPointF(m_shift, baseline), m_text);
    p.drawText(QPointF(m_shift + m_textWidth + m_gap, baseline), m_text);

    QLinearGradient mask(box.topLeft(), box.topRight());
    mask.setColorAt(0, m_leadingFade ? Qt::transparent : Qt::black);
    mask.setColorAt(0.06, Qt::black);
    mask.setColorAt(0.88, Qt::black);
    mask.setColorAt(1, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.fillRect(box, mask);
    p.end();
    painter->drawImage(box, canvas);
}
