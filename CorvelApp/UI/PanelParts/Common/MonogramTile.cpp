/*
 * Makes letter tiles for brands or agents that have no picture of their own. letters picks the
 * text, draw paints it centred on a transparent rounded square, and ensure puts the painted tile
 * in the icon cache under the monogram identifier, drawing it only when the cache holds none yet.
 */
#include "UI/PanelParts/Common/MonogramTile.h"

#include "UI/PanelParts/Common/PartPieces.h"

#include "UI/Kit/Glyphs/IconBitmap.h"
#include "UI/Kit/Tokens/Typo.h"

#include <QPainter>
#include <QPainterPath>

namespace MonogramTile {

QString letters(const QString& key)
{
    const QString trimmed = key.trimmed();
    // The key is trimmed first, so " abc" gives "A" and a key of only spaces falls back to "?".
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

QImage draw(const QString& text, const QColor& fill, const QColor& ink, int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    // The corner radius scales with the tile: 22% of the side, about 28 px at 128 px.
    tile.addRoundedRect(QRectF(0, 0, pixels, pixels), pixels * 0.22, pixels * 0.22);
    painter.fillPath(tile, fill);
    QFont font = Typo::font(12, QFont::Bold, true);
    // Two letters get 40% of the side and one letter 52%, so a 128 px tile uses 51 or 66 px; qMax
    // keeps the size at least 1 for tiny tiles.
    font.setPixelSize(qMax(1, int(pixels * (text.size() > 1 ? 0.4 : 0.52))));
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(0, 0, pixels, pixels), Qt::AlignCenter, text);
    return image;
}

void ensure(IconBitmap& cache, const QString& key, const QString& text, const QColor& fill)
{
    const QString identifier = PartPieces::monogramImage(key);
    // A source already cached under the identifier means the tile was drawn before, so the fill
    // and text of the first call stay.
    if (!cache.source(identifier).isNull())
        return;
    // Tiles are always drawn at 128 px with white ink, whatever size the view shows.
    cache.setSource(identifier, draw(text, fill, QColor(255, 255, 255), 128));
}

} // namespace MonogramTile
