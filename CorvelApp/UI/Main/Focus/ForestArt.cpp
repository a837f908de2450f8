/*
 * Paints every tree of a CardRows model as a grid of rounded tiles inside one item, sizing the
 * grid from the item's width. setTrees and a width change both go through relayout, which sets the
 * implicit height from the tree count and schedules a repaint. paint then walks the tiles in order
 * and draws each plant into its box. tileRect is the one source of tile positions, shared by
 * painting and by tileAt and tipAt for hit testing.
 */
#include "UI/Main/Focus/ForestArt.h"

#include "UI/Kit/Garden/GardenDrawing.h"
#include "UI/Kit/Garden/GardenScenery.h"
#include "UI/Kit/Garden/GardenTone.h"
#include "UI/Kit/Garden/PlantDrawing.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>

ForestArt::ForestArt(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ForestArt::setTrees(CardRows* trees)
{
    if (m_trees == trees)
        return;
    // The old model's signals would otherwise keep relaying out this item.
    if (m_trees)
        disconnect(m_trees, nullptr, this, nullptr);
    m_trees = trees;
    if (m_trees) {
        // A reset or an edited row can change the count or a tile's look, so both relay out.
        connect(m_trees, &QAbstractItemModel::modelReset, this, &ForestArt::relayout);
        connect(m_trees, &QAbstractItemModel::dataChanged, this, &ForestArt::relayout);
    }
    // Runs even for a null model, which drops the implicit height to 0.
    relayout();
    Q_EMIT treesChanged();
}

int ForestArt::columns(double width)
{
    if (!(width > 0))
        return 1;
    // For a width of 300: floor(308 / 56) = 5 columns; adding one spacing lets the last column go
    // without a trailing gap. A non-positive or NaN width still gives one column.
    return std::max(1, int(std::floor((width + spacing) / (48 + spacing))));
}

double ForestArt::tileWidth(double width)
{
    const int n = columns(width);
    // Continuing 300 wide: (300 - 4 * 8) / 5 = 53.6. Tiles never exceed 56; a single column
    // narrower than 48 just takes the whole width.
    return std::clamp((width - (n - 1) * spacing) / n, 0.0, 56.0);
}

QRectF ForestArt::tileRect(int index) const
{
    const int n = columns(width());
    const double w = tileWidth(width());
    // Row-major: with 5 columns, index 7 sits in column 2, row 1, at x = 2 * 61.6 = 123.2 and y =
    // 58 for 53.6-wide tiles.
    return {(index % n) * (w + spacing), (index / n) * (tileHeight + spacing), w, tileHeight};
}

double ForestArt::heightFor(int count, double width)
{
    if (count <= 0)
        return 0;
    // Rounds up: 7 trees in 5 columns need 2 rows, so 2 * 50 + 8 = 108 points.
    const int rows = (count + columns(width) - 1) / columns(width);
    return rows * tileHeight + (rows - 1) * spacing;
}

int ForestArt::tileAt(double x, double y) const
{
    // Checks each tile in turn, so a point in a gap or past the last tile gives -1.
    for (int i = 0; i < count(); ++i)
        if (tileRect(i).contains(QPointF(x, y)))
            return i;
    return -1;
}

QString ForestArt::tipAt(double x, double y) const
{
    const int i = tileAt(x, y);
    // A non-negative index implies count() > 0, so m_trees is set here.
    return i < 0 ? QString() : m_trees->at(i, QStringLiteral("tip")).toString();
}

void ForestArt::relayout()
{
    setImplicitHeight(heightFor(count(), width()));
    update();
    Q_EMIT layoutChanged();
}

void ForestArt::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Only width decides columns; a height change, such as one following the implicit height,
    // leaves the layout as it is.
    if (newGeometry.width() != oldGeometry.width())
        relayout();
}

void ForestArt::paint(QPainter* painter)
{
    if (!m_trees)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QPen frame(QColor::fromRgbF(1, 1, 1, 0.09f), 1);
    // Like trees share one drawing per paint.
    QHash<QString, GardenDrawing> drawings;
    for (int i = 0; i < count(); ++i) {
        const QRectF box = tileRect(i);
        painter->setPen(Qt::NoPen);
        painter->setBrush(GardenTone::plot());
        painter->drawRoundedRect(box, 11, 11);
        const bool withered = m_trees->at(i, QStringLiteral("withered")).toBool();
        const int stage = m_trees->at(i, QStringLiteral("stage")).toInt();
        const int species = m_trees->at(i, QStringLiteral("species")).toInt();
        // Withered plants get a wider inset than living ones.
        const double pad = withered ? 6 : 3;
        const QRectF inner = box.adjusted(pad, pad, -pad, -pad);
        const double s = std::min(inner.width(), inner.height());
        // Every tile shares one width in a paint, so the size need not be part of the key; all
        // withered plants share one drawing.
        const QString key = withered ? QStringLiteral("w") : QStringLiteral("%1/%2").arg(stage).arg(species);
        auto it = drawings.find(key);
        if (it == drawings.end())
            it = drawings.insert(
                key, withered ? GardenScenery::withered(s)
                              : PlantDrawing::draw(PlantStages::fromRaw(stage).value_or(PlantStage::sapling),
                                                   TreeSpeciesTable::fromRawOrOak(species), true, s, 3));
        painter->save();
        // Centres the square of side s within the inset box.
        painter->translate(inner.x() + (inner.width() - s) / 2, inner.y() + (inner.height() - s) / 2);
        GardenDraw::paint(*painter, it.value());
        painter->restore();
        painter->setPen(frame);
        painter->setBrush(Qt::NoBrush);
        // The half-point inset keeps the 1-point frame stroke inside the tile.
        painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
    }
}
