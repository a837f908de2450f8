/*
 * Draws application and brand icons into square bitmaps at three pixels per point and keeps them
 * in a byte-bounded cache, keyed by identifier plus pixel size. A second map holds the source
 * images that QML requests name; replacing a source drops every drawing cached under that
 * identifier. The QML provider parses each request URL, finds a source (a stored image, then a
 * theme icon, then an absolute file), draws it through the cache and can turn the result into a
 * blurred black shadow. Nothing is drawn for a null source.
 */
#include "UI/Kit/Glyphs/IconBitmap.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

IconBitmap::IconBitmap(qsizetype maxBytes) : m_cache(maxBytes) {}

int IconBitmap::pixelSize(double points)
{
    // NaN and infinities fall back to the smallest size rather than reaching the clamp.
    if (!std::isfinite(points))
        return 8;
    // Very large requests are capped so a bad size cannot allocate gigabytes.
    return static_cast<int>(std::clamp(std::round(points * 3.0), 8.0, 4096.0));
}

QString IconBitmap::key(const QString& identifier, int px)
{
    // Example: "theme:firefox" at 48 px gives "theme:firefox-48"; setSource relies on this
    // "<identifier>-" prefix.
    return identifier + QLatin1Char('-') + QString::number(px);
}

QString IconBitmap::contentIdentifier(const QImage& image)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Converting first makes the same pixels hash alike whatever format they arrive in.
    const QImage flat = image.convertToFormat(QImage::Format_ARGB32);
    // The size goes into the hash so two images with the same bytes but a different shape get
    // different identifiers.
    hash.addData(QByteArray(QByteArray::number(flat.width()) + 'x' + QByteArray::number(flat.height())));
    for (int y = 0; y < flat.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(flat.constScanLine(y)), flat.width() * 4));
    return QStringLiteral("sha1:") + QString::fromLatin1(hash.result().toHex());
}

QImage IconBitmap::cached(const QString& identifier, const QImage& image, double points)
{
    const int px = pixelSize(points);
    const QString k = key(identifier, px);
    // A hit is returned even when `image` is now null, so a cached drawing outlives the loss of
    // its source.
    if (const QImage* hit = m_cache.object(k))
        return *hit;
    if (image.isNull())
        return image;
    QImage bitmap(px, px, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return image;
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source mode copies the image's alpha as it is instead of blending it over the transparent
    // fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(0, 0, px, px), image);
    painter.end();
    // Example: 16 points gives 48 px and a ratio of 3; 2 points is raised to 8 px and a ratio of
    // 4; 0 or negative points keep a ratio of 1.
    bitmap.setDevicePixelRatio(points > 0 ? px / points : 1.0);
    // Counts only real draws, not cache hits.
    ++m_renders;
    const qsizetype cost = bitmap.sizeInBytes();
    // The cache takes ownership of the copy and may evict it at once if its cost exceeds the
    // budget; the local bitmap is returned either way.
    m_cache.insert(k, new QImage(bitmap), cost);
    return bitmap;
}

QImage IconBitmap::cached(const QImage& image, double points)
{
    return cached(contentIdentifier(image), image, points);
}

void IconBitmap::setSource(const QString& identifier, const QImage& image)
{
    // The new source is stored before old drawings are removed, so the next request draws from it.
    m_sources.insert(identifier, image);
    const QString prefix = identifier + QLatin1Char('-');
    // The keys are copied first because removing entries while iterating the cache itself is not
    // allowed.
    const QList<QString> keys = m_cache.keys();
    for (const QString& k : keys) {
        if (k.startsWith(prefix))
            m_cache.remove(k);
    }
}

QImage IconBitmap::source(const QString& identifier) const
{
    return m_sources.value(identifier);
}

QImage IconBitmap::shadow(const QImage& bitmap, int blurPx, double opacity)
{
    if (bitmap.isNull())
        return {};
    // A negative blur is treated as 0: no margin, but the blur still runs with radius 1.
    const int pad = std::max(0, blurPx);
    const QImage source = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = source.width() + 2 * pad;
    const int h = source.height() + 2 * pad;
    // Alpha only, in 0 ... 1, on a canvas enlarged by the margin so the blur can spread past the
    // edges.
    std::vector<float> alpha(std::size_t(w) * std::size_t(h), 0.f);
    for (int y = 0; y < source.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x)
            alpha[std::size_t(y + pad) * std::size_t(w) + std::size_t(x + pad)] = float(qAlpha(line[x])) / 255.f;
    }
    // Three box blurs, each a third of the reach, come close to a Gaussian.
    const int radius = std::max(1, pad / 3);
    std::vector<float> line;
    // Blurs one row or column in place: `start` is its first cell, `step` the distance between
    // cells.
    const auto box = [&](std::size_t start, std::size_t step, int count) {
        // The line is copied first so the running sum reads the original values while cells are
        // overwritten.
        line.assign(std::size_t(count), 0.f);
        for (int i = 0; i < count; ++i)
            line[std::size_t(i)] = alpha[start + std::size_t(i) * step];
        float sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < count) ? line[std::size_t(i)] : 0.f;
        const float across = float(2 * radius + 1);
        for (int i = 0; i < count; ++i) {
            alpha[start + std::size_t(i) * step] = sum / across;
            const int out = i - radius;
            const int in = i + radius + 1;
            // Slides the window one cell: adds the cell entering on the right and drops the one
            // leaving on the left, counting cells outside the line as 0.
            sum += (in < count ? line[std::size_t(in)] : 0.f) - (out >= 0 ? line[std::size_t(out)] : 0.f);
        }
    };
    for (int pass = 0; pass < 3; ++pass) {
        // Each pass blurs every row, then every column.
        for (int y = 0; y < h; ++y)
            box(std::size_t(y) * std::size_t(w), 1, w);
        for (int x = 0; x < w; ++x)
            box(std::size_t(x), std::size_t(w), h);
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double a = std::clamp(double(alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)]) * opacity, 0.0, 1.0);
            // Color stays black, so the premultiplied pixel is correct with only alpha set.
            row[x] = qRgba(0, 0, 0, int(std::lround(a * 255)));
        }
    }
    // Keeps the bitmap's point scale so the larger shadow lines up at the same ratio.
    out.setDevicePixelRatio(bitmap.devicePixelRatio());
    return out;
}

IconBitmapProvider::IconBitmapProvider(IconBitmap& cache)
    : QQuickImageProvider(QQuickImageProvider::Image), m_cache(cache)
{}

// Example: "shadow/16//home/a.png" gives shadow on, points 16 and identifier "/home/a.png"; only
// the first slash splits, so paths keep theirs.
QImage IconBitmapProvider::requestImage(const QString& request, QSize* size, const QSize&)
{
    const QLatin1String shadowPrefix("shadow/");
    const bool shadow = request.startsWith(shadowPrefix);
    const QString id = shadow ? request.mid(shadowPrefix.size()) : request;
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    // No slash, or a number that does not parse, gives 0 points, which draws at 8 px.
    const double points = slash < 0 ? 0 : id.left(slash).toDouble();
    const QString identifier = slash < 0 ? id : id.mid(slash + 1);
    IconBitmap& cache = m_cache;
    const int px = IconBitmap::pixelSize(points);

    QImage source = cache.source(identifier);
    // The theme icon is rendered at the final pixel size, then scaled again by cached.
    if (source.isNull() && identifier.startsWith(QLatin1String("theme:")))
        source = QIcon::fromTheme(identifier.mid(6)).pixmap(px, px).toImage();
    else if (source.isNull() && QFileInfo(identifier).isAbsolute())
        source = QImage(identifier);

    QImage result = cache.cached(identifier, source, points);
    if (shadow && !result.isNull()) {
        constexpr double blurPoints = 8;
        // The blur is 8 points turned into pixels at this size: 16 points and 48 px give 24 px.
        result = IconBitmap::shadow(result, int(std::lround(blurPoints * px / std::max(points, 1.0))), 0.35);
    }
    if (result.isNull()) {
        // A 1x1 transparent image stands in for a failed icon, so QML gets an empty picture
        // instead of a null result.
        result = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        result.fill(Qt::transparent);
    }
    if (size)
        *size = result.size();
    return result;
}
