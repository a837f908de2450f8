#pragma once

#include "UI/PanelViews/CorvelShape.h"
#include "UI/PanelViews/SplitBox.h"

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QTransform>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The black body of the panel and, when a second activity runs, the round
// side bubble beside it. While the bubble splits off (split.active, motion
// not reduced) both are drawn melted together (Metaball) with a blur of
// (1 - t) x 10 points, so the bubble pulls away from the body like a drop;
// otherwise both are plain filled shapes, the bubble scaled by bubbleScale
// about its centre. Positions are in panel coordinates: the body hangs from
// the top of a panel-sized frame, centred.
class CorvelBlackLayer : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double layoutWidth READ layoutWidth WRITE setLayoutWidth NOTIFY shapeChanged FINAL)
    Q_PROPERTY(double layoutHeight READ layoutHeight WRITE setLayoutHeight NOTIFY shapeChanged FINAL)
    Q_PROPERTY(double layoutRadius READ layoutRadius WRITE setLayoutRadius NOTIFY shapeChanged FINAL)
    Q_PROPERTY(double layoutShoulder READ layoutShoulder WRITE setLayoutShoulder NOTIFY shapeChanged FINAL)
    Q_PROPERTY(QRectF bubble READ bubble WRITE setBubble NOTIFY shapeChanged FINAL)
    Q_PROPERTY(double bubbleScale READ bubbleScale WRITE setBubbleScale NOTIFY shapeChanged FINAL)
    Q_PROPERTY(QSizeF panel READ panel WRITE setPanel NOTIFY shapeChanged FINAL)
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY shapeChanged FINAL)
    Q_PROPERTY(SplitBox* split READ split WRITE setSplit NOTIFY splitChanged FINAL)
    Q_PROPERTY(bool merging READ merging NOTIFY shapeChanged FINAL)
public:
    explicit CorvelBlackLayer(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    double layoutWidth() const { return m_shape.width; }
    void setLayoutWidth(double value);
    double layoutHeight() const { return m_shape.height; }
    void setLayoutHeight(double value);
    double layoutRadius() const { return m_shape.radius; }
    void setLayoutRadius(double value);
    double layoutShoulder() const { return m_shape.shoulder; }
    void setLayoutShoulder(double value);
    // An empty rectangle: no bubble.
    QRectF bubble() const { return m_bubble; }
    void setBubble(const QRectF& bubble);
    double bubbleScale() const { return m_bubbleScale; }
    void setBubbleScale(double scale);
    QSizeF panel() const { return m_panel; }
    void setPanel(const QSizeF& panel);
    bool reduced() const { return m_reduced; }
    void setReduced(bool reduced);
    SplitBox* split() const { return m_split; }
    void setSplit(SplitBox* split);

    bool hasBubble() const { return !m_bubble.isEmpty(); }
    // The bubble is drawn melted into the body now.
    bool merging() const;
    // The body's outline in the layer's coordinates.
    QPainterPath bodyPath() const;
    // The bubble's shape as drawn now; empty without a bubble.
    QPainterPath bubblePath() const;
    // The window's pixels this layer paints opaque now (PixelCover), where
    // the window places it (the bounce and shake move it): the shape a window
    // without a compositor may show. While the bubble melts out of the body
    // its join is read from the last picture painted; before that picture
    // exists only the body counts, which is painted either way.
    QRegion coveredPixels() const;

Q_SIGNALS:
    void shapeChanged();
    void splitChanged();

private:
    template <typename T> void assign(T& field, const T& value);

    CorvelShape m_shape;
    QRectF m_bubble;
    double m_bubbleScale = 1;
    QSizeF m_panel{600, 520};
    bool m_reduced = false;
    QPointer<SplitBox> m_split;
    // The melted picture last painted, where it was drawn and at which t.
    QImage m_merged;
    QPointF m_mergedAt;
    double m_mergedT = -1;
    // coveredPixels() for the inputs it was last asked for.
    struct CoverInputs {
        CorvelShape shape;
        QRectF bubble;
        double bubbleScale = 1;
        QSizeF panel;
        bool merging = false;
        bool joined = false;
        double t = 0;
        QTransform toWindow;
        bool operator==(const CoverInputs&) const = default;
    };
    mutable std::optional<CoverInputs> m_coverInputs;
    mutable QRegion m_cover;
};
