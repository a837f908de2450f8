#pragma once

#include "UI/Main/Home/CardRows.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The forest of the Focus section as one painted picture: a tile per tree of
// the period (a plant of its stage and species, or a withered plant), in
// columns 48 to 56 points wide and 8 apart, 50 points high. One item instead
// of one per tree keeps a year of trees quick to open; like plants are drawn
// once per paint. The tile under a point gives its tip.
class ForestArt : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The forest's rows: withered, stage, species, tip (FocusSectionModel::forest).
    Q_PROPERTY(CardRows* trees READ trees WRITE setTrees NOTIFY treesChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY layoutChanged FINAL)
    Q_PROPERTY(double tileWidth READ tileWidth NOTIFY layoutChanged FINAL)
public:
    explicit ForestArt(QQuickItem* parent = nullptr);

    CardRows* trees() const { return m_trees; }
    void setTrees(CardRows* trees);
    int count() const { return m_trees ? m_trees->count() : 0; }

    static constexpr double tileHeight = 50;
    static constexpr double spacing = 8;
    // Columns that fit `width` (48 to 56 wide) and their width.
    static int columns(double width);
    static double tileWidth(double width);
    double tileWidth() const { return tileWidth(width()); }
    // The tile's box; the height the forest needs for `count` trees.
    QRectF tileRect(int index) const;
    static double heightFor(int count, double width);
    // The index of the tile under a point; -1 between tiles.
    Q_INVOKABLE int tileAt(double x, double y) const;
    Q_INVOKABLE QString tipAt(double x, double y) const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void treesChanged();
    void layoutChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void relayout();

    QPointer<CardRows> m_trees;
};
