/*
 * Paints a scrolling marquee row on the CPU. The text is shaped once into glyph runs; each paint
 * draws two copies of them into a transparent canvas, and a horizontal gradient then cuts the
 * faded edges from the drawn text alone. Every setter goes through assign, which repaints and
 * emits the single changed signal only on a real change; changes of text or font also mark the
 * shaping as stale.
 */
#include "UI/Kit/Widgets/MarqueeStrip.h"

#include "UI/Kit/Widgets/PaintCanvas.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QTextLayout>

MarqueeStrip::MarqueeStrip(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setFillColor(Qt::transparent);
}

template <typename T> void MarqueeStrip::assign(T& member, const T& value)
{
    // Equal values return early, so repeated bindings cause neither a repaint nor a signal.
    if (member == value)
        return;
    member = value;
    update();
    Q_EMIT changed();
}

void MarqueeStrip::setText(const QString& text)
{
    // Compared before assign, which would already have stored the new value.
    if (text != m_text)
        m_shaped = false;
    assign(m_text, text);
}
void MarqueeStrip::setFont(const QFont& font)
{
    if (font != m_font)
        m_shaped = false;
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

void MarqueeStrip::shape()
{
    QTextLayout layout(m_text, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    layout.endLayout();
    m_runs = layout.glyphRuns();
    // The baseline of the shaped line, or 0 when there is no valid line.
    m_ascent = line.isValid() ? line.ascent() : 0;
    m_shaped = true;
}

void MarqueeStrip::paint(QPainter* painter)
{
    const QRectF box = boundingRect();
    if (box.isEmpty())
        return;
    QImage canvas = paintCanvas(*this, box);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(m_color);
    if (!m_shaped)
        shape();
    const QFontMetricsF metrics(m_font);
    // Centres the font's line box: a box 20 high, font height 16 and ascent 12 give top = 2, with
    // the baseline at 14.
    const double top = (box.height() - metrics.height()) / 2 + metrics.ascent() - m_ascent;
    // The second copy starts one text width plus the gap later: shift −50, width 200 and gap 36
    // put it at 186, so one copy follows as the other scrolls out.
    for (const double x : {m_shift, m_shift + m_textWidth + m_gap})
        for (const QGlyphRun& run : m_runs)
            p.drawGlyphRun(QPointF(x, top), run);

    QLinearGradient mask(box.topLeft(), box.topRight());
    mask.setColorAt(0, m_leadingFade ? Qt::transparent : Qt::black);
    mask.setColorAt(0.06, Qt::black);
    mask.setColorAt(0.88, Qt::black);
    mask.setColorAt(1, Qt::transparent);
    // DestinationIn keeps the text's pixels scaled by the gradient's alpha; in a 300-wide box the
    // trailing fade runs from 264 to 300.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.fillRect(box, mask);
    p.end();
    // The fade was applied on the canvas, so it touches only the text and not whatever lies under
    // the item.
    painter->drawImage(box, canvas);
}
