#pragma once

#include <QColor>
#include <QImage>
#include <QString>

class IconBitmap;

// A rounded tile with one or two letters, the picture of a brand or an agent
// whose own logo is not at hand. Tiles are registered with the icon cache
// under PartPieces::monogramImage(key).
namespace MonogramTile {

// The first letter of `key` in upper case; "?" for an empty key.
QString letters(const QString& key);
QImage draw(const QString& letters, const QColor& fill, const QColor& ink, int pixels);
// Draws the tile once per key and hands it to the icon cache.
void ensure(IconBitmap& cache, const QString& key, const QString& letters, const QColor& fill);

} // namespace MonogramTile
