/*
 * Paints the panel's black body and its side bubble, and works out which window pixels that paint
 * covers. Every setter goes through assign, which emits shapeChanged only on a real change; the
 * constructor ties that signal to update(), and setSplit forwards the split's t and active signals
 * to it. paint either fills both paths plainly or, while merging, renders them melted with
 * Metaball and keeps that image with its position and t. coveredPixels reads the kept image, so a
 * melting bubble counts only once paint has run at the current t.
 */
#include "UI/PanelViews/CorvelBlackLayer.h"

#include "UI/PanelViews/Metaball.h"
#include "UI/PanelViews/PixelCover.h"

#include <QPainter>
#include <QQuickWindow>

#include <algorithm>

namespace {

// A capsule with its ends fully round: on the square bubble, a circle.
QPainterPath capsule(const QRectF& rect)
{
    QPainterPath path;
    // Half the shorter side as corner radius rounds the short ends fully: a 40 × 24 rectangle gets
    // r = 12.
    const double r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

// The blur radius in points at t = 0; it falls linearly to 0 at t = 1.
constexpr double maxBlur = 10;

} // namespace

CorvelBlackLayer::CorvelBlackLayer(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &CorvelBlackLayer::shapeChanged, this, [this] { update(); });
}

template <typename T> void CorvelBlackLayer::assign(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT shapeChanged();
}

void CorvelBlackLayer::setLayoutWidth(double value)
{
    assign(m_shape.width, value);
}

void CorvelBlackLayer::setLayoutHeight(double value)
{
    assign(m_shape.height, value);
}

void CorvelBlackLayer::setLayoutRadius(double value)
{
    assign(m_shape.radius, value);
}

void CorvelBlackLayer::setLayoutShoulder(double value)
{
    assign(m_shape.shoulder, value);
}

void CorvelBlackLayer::setBubble(const QRectF& bubble)
{
    assign(m_bubble, bubble);
}

void CorvelBlackLayer::setBubbleScale(double scale)
{
    assign(m_bubbleScale, scale);
}

void CorvelBlackLayer::setPanel(const QSizeF& panel)
{
    assign(m_panel, panel);
}

void CorvelBlackLayer::setReduced(bool reduced)
{
    assign(m_reduced, reduced);
}

void CorvelBlackLayer::setSplit(SplitBox* split)
{
    if (m_split == split)
        return;
    // Drops every connection from the old split to this layer so its signals no longer repaint it.
    if (m_split)
        disconnect(m_split, nullptr, this, nullptr);
    m_split = split;
    if (split) {
        connect(split, &SplitBox::tChanged, this, &CorvelBlackLayer::shapeChanged);
        connect(split, &SplitBox::activeChanged, this, &CorvelBlackLayer::shapeChanged);
    }
    Q_EMIT splitChanged();
    Q_EMIT shapeChanged();
}

bool CorvelBlackLayer::merging() const
{
    return m_split && m_split->active() && hasBubble() && !m_reduced;
}

QPainterPath CorvelBlackLayer::bodyPath() const
{
    return m_shape.path(QRectF(QPointF(0, 0), m_panel));
}

QPainterPath CorvelBlackLayer::bubblePath() const
{
    if (!hasBubble())
        return {};
    // While merging, the centre and scale come from SplitBox at the split's t, and bubbleScale is
    // not used.
    if (merging()) {
        const double t = m_split->t();
        const double g = SplitBox::symbolScale(t);
        const QPointF centre = SplitBox::mid(m_bubble, m_shape.width, m_panel, t, true, false);
        const QSizeF size(m_bubble.width() * g, m_bubble.height() * g);
        return capsule(QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                              size.height()));
    }
    // Otherwise the bubble is scaled about its own centre: a 40 × 40 bubble at scale 0.5 becomes
    // 20 × 20 around the same centre.
    const QSizeF size = m_bubble.size() * m_bubbleScale;
    const QPointF centre = m_bubble.center();
    return capsule(
        QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()));
}

QRegion CorvelBlackLayer::coveredPixels() const
{
    const QPointF origin = mapToScene(QPointF(0, 0));
    const QPointF across = mapToScene(QPointF(1, 0)) - origin;
    const QPointF down = mapToScene(QPointF(0, 1)) - origin;
    // The layer-to-scene map is rebuilt from the images of three points, so whatever translation,
    // scale or shear places the layer (bounce, shake) is carried into the cover.
    const QTransform toWindow(across.x(), across.y(), down.x(), down.y(), origin.x(), origin.y());
    const bool melting = merging();
    const double t = melting ? m_split->t() : 0;
    // The kept picture is used only if it was painted at exactly this t; until then only the body
    // is counted.
    const bool joined = melting && !m_merged.isNull() && m_mergedT == t;
    // Asked every frame, mostly of a panel that has not moved: the inputs
    // are compared before anything is computed.
    const CoverInputs inputs{m_shape, m_bubble, m_bubbleScale, m_panel, melting, joined, t, toWindow};
    if (m_coverInputs == inputs)
        return m_cover;
    const QPainterPath bubble = bubblePath();

    QRegion cover = PixelCover::centresInside(toWindow.map(bodyPath()));
    if (!melting) {
        if (!bubble.isEmpty())
            cover += PixelCover::centresInside(toWindow.map(bubble));
    } else if (joined) {
        // The melted bubble is the picture's, not its path's: the blur
        // rounds it off and joins it to the body.
        const double ratio = m_merged.devicePixelRatio();
        const QPoint at = m_mergedAt.toPoint();
        const QRegion opaque = PixelCover::opaquePixels(m_merged, QPoint(0, 0));
        // With a pure translation and a device pixel ratio of 1, image pixels fall one to one on
        // window pixels, so the opaque region is only shifted.
        if (toWindow.type() <= QTransform::TxTranslate && ratio == 1) {
            cover += opaque.translated(at + QPoint(qRound(toWindow.dx()), qRound(toWindow.dy())));
        } else {
            // Scaled, the picture's edge pixels may land either way: only
            // the pixels well inside count.
            for (const QRect& rect : opaque) {
                const QRectF inLayer(QPointF(at) + QPointF(rect.topLeft()) / ratio,
                                     QSizeF(rect.size()) / ratio);
                cover += PixelCover::centresInside(toWindow.mapRect(inLayer).adjusted(0.5, 0.5, -0.5, -0.5));
            }
        }
    }
    m_coverInputs = inputs;
    m_cover = cover;
    return cover;
}

void CorvelBlackLayer::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QPainterPath body = bodyPath();
    const QPainterPath bubble = bubblePath();
    painter->fillPath(body, Qt::black);
    if (bubble.isEmpty() || !merging()) {
        // The kept image is cleared whenever nothing melts, so coveredPixels cannot reuse an old
        // melt.
        m_merged = {};
        m_mergedT = -1;
    }
    if (bubble.isEmpty())
        return;
    if (!merging()) {
        painter->fillPath(bubble, Qt::black);
        return;
    }
    // The blurred body is drawn over the plain one: the join and the bubble
    // come from the merged image, the body keeps its exact outline.
    const double radius = std::max(0.0, (1 - m_split->t()) * maxBlur);
    // Example: at t = 0.4 the blur is 6 points and the margin 20, so the image reaches 20 points
    // past both shapes, clipped to the panel.
    const double margin = 3 * radius + 2;
    const QRectF area = body.boundingRect()
                            .united(bubble.boundingRect())
                            .adjusted(-margin, -margin, margin, margin)
                            .intersected(QRectF(QPointF(0, 0), m_panel));
    if (area.isEmpty()) {
        m_merged = {};
        m_mergedT = -1;
        return;
    }
    // Rendering at the window's device pixel ratio keeps the melt sharp; coveredPixels divides by
    // the image's ratio to return to layer coordinates.
    const double scale = window() ? window()->effectiveDevicePixelRatio() : 1;
    m_merged = Metaball::render(body, bubble, area, radius, scale);
    m_mergedAt = area.topLeft();
    m_mergedT = m_split->t();
    painter->drawImage(area.topLeft(), m_merged);
}
