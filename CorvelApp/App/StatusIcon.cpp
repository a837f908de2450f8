#include "App/StatusIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

class StatusIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        StatusIcon::draw(*painter, rect);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // What a tray that asks for pictures rather than drawing gets: the sizes trays use.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64)};
    }

    QIconEngine* clone() const override { return new StatusIconEngine; }
    QString key() const override { return QStringLiteral("QuelbyStatusIcon"); }
};

} // namespace

namespace StatusIcon {

QIcon make()
{
    return QIcon(new StatusIconEngine);
}

void draw(QPainter& painter, const QRect& rect)
{
    const int side = std::min(rect.width(), rect.height());
    if (side < 4)
        return;
    // Whole pixels: the outline one pixel wide up to 31 pixels, thicker above,
    // so small trays get a crisp edge rather than a blur.
    const qreal line = std::max(1.0, std::floor(side / 16.0));
    const int margin = std::max(1, side / 32);
    const int width = side - 2 * margin;
    const int height = std::max(3, static_cast<int>(std::lround(side * 0.5)));
    const QRectF pill(rect.x() + (rect.width() - width) / 2, rect.y() + (rect.height() - height) / 2, width,
                      height);
    const QRectF stroke = pill.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    const qreal radius = stroke.height() / 2;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 220), line));
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(stroke, radius, radius);
    painter.restore();
}

} // namespace StatusIcon
