/*
 * Loads the mascot's SVG layers and turns them into images for painting, using two caches that
 * live for the whole process. renderer keys each file by folder and name and parses it on first
 * request. It stores either the renderer or a null entry, so has and layer share one parse and a
 * bad file is not read again. layer rejects empty sizes and negative margins, then reuses a raster
 * keyed by path, pixel size and margin, or paints a new one into a transparent premultiplied
 * image.
 */
#include "UI/Kit/Mascot/MascotArt.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>

namespace {

QString keyOf(const QString& folder, const QString& name)
{
    // The key also serves as the file path once ".svg" is appended; for example, ":/mascot" and
    // "earL" give ":/mascot/earL.svg".
    return folder + QLatin1Char('/') + name;
}

// Read once; a missing or unreadable file is remembered as absent.
QSvgRenderer* renderer(const QString& folder, const QString& name)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> files;
    const QString key = keyOf(folder, name);
    if (const auto found = files.constFind(key); found != files.constEnd())
        return found->get();
    auto svg = std::make_shared<QSvgRenderer>(key + QStringLiteral(".svg"));
    if (!svg->isValid())
        svg.reset();
    // A failed load is stored as a null entry, and the hash owns each renderer. The raw pointers
    // handed out stay valid as long as their entry is in the hash.
    files.insert(key, svg);
    return svg.get();
}

} // namespace

namespace MascotArt {

bool has(const QString& folder, const QString& name)
{
    return renderer(folder, name) != nullptr;
}

QImage layer(const QString& folder, const QString& name, QSize pixels, int margin)
{
    if (pixels.isEmpty() || margin < 0)
        return {};
    QSvgRenderer* svg = renderer(folder, name);
    if (!svg)
        return {};
    // A mascot is drawn at one or two sizes; the few rasters stay.
    static QHash<QString, QImage> drawn;
    const QString key = keyOf(folder, name) +
                        QStringLiteral("@%1x%2+%3").arg(pixels.width()).arg(pixels.height()).arg(margin);
    if (const auto found = drawn.constFind(key); found != drawn.constEnd())
        return *found;
    // Past 64 rasters the whole cache is dropped rather than trimmed, so repeated resizes cannot
    // grow it without bound.
    if (drawn.size() > 64)
        drawn.clear();
    // A 100x100 request with margin 1 gives a 102x102 image, with the SVG rendered into the inner
    // 100x100 at (1, 1).
    QImage image(pixels.grownBy(QMargins(margin, margin, margin, margin)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    svg->render(&painter, QRectF(QPointF(margin, margin), QSizeF(pixels)));
    painter.end();
    drawn.insert(key, image);
    return image;
}

} // namespace MascotArt
