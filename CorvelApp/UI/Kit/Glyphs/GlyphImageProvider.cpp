/*
 * Serves glyph icons to QML: requestImage() reads the name, colour and weight from the id and
 * falls back to defaults. render() looks the name up in GlyphTable and reads its SVG resource. For
 * outline icons it sets the stroke width from the weight, then draws the icon at the requested
 * size and fills it with one colour.
 */
#include "UI/Kit/Glyphs/GlyphImageProvider.h"

#include "UI/Kit/Glyphs/GlyphTable.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrlQuery>

GlyphImageProvider::GlyphImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage GlyphImageProvider::render(const QString& name, const QColor& color, int weight, QSize pixels)
{
    const auto entry = GlyphTable::lookup(name.toStdString());
    // An unknown name, an empty size, an unreadable file or an invalid SVG each give a null image.
    if (!entry || pixels.isEmpty())
        return {};
    QFile file(GlyphTable::resourcePath(*entry));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    if (!entry->filled) {
        const QByteArray stroke =
            "stroke-width=\"" + QByteArray::number(GlyphTable::strokeWidth(weight)) + '"';
        // Only attributes written exactly as stroke-width="2" are replaced; any other width in the
        // file keeps its value.
        svg.replace("stroke-width=\"2\"", stroke);
    }
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    // Paint the colour through the drawn shape, keeping its coverage.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    return image;
}

QImage GlyphImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // The id is split at its first '?'. The colour is fully decoded, so an escaped '#' arrives
    // intact. An invalid colour falls back to white, an unparsable weight to 400, and a missing or
    // empty requested size to 48×48.
    const qsizetype q = id.indexOf(QLatin1Char('?'));
    const QString name = q < 0 ? id : id.left(q);
    const QUrlQuery query(q < 0 ? QString() : id.mid(q + 1));
    QColor color(query.queryItemValue(QStringLiteral("color"), QUrl::FullyDecoded));
    if (!color.isValid())
        color = Qt::white;
    bool ok = false;
    int weight = query.queryItemValue(QStringLiteral("weight")).toInt(&ok);
    if (!ok)
        weight = 400;
    const QSize pixels = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(48, 48);
    QImage image = render(name, color, weight, pixels);
    if (image.isNull()) {
        // A transparent pixel rather than a null image keeps the view quiet about unknown names.
        image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (size)
        *size = image.size();
    return image;
}
