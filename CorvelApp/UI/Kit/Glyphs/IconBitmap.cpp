#include "UI/Kit/Glyphs/IconBitmap.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>

#include <algorithm>
#include <cmath>

IconBitmap::IconBitmap(qsizetype maxBytes) : m_cache(maxBytes) {}

int IconBitmap::pixelSize(double points)
{
    if (!std::isfinite(points))
        return 8;
    // Very large requests are capped so a bad size cannot allocate gigabytes.
    return static_cast<int>(std::clamp(std::round(points * 3.0), 8.0, 4096.0));
}

QString IconBitmap::key(const QString& identifier, int px)
{
    return identifier + QLatin1Char('-') + QString::number(px);
}

QString IconBitmap::contentIdentifier(const QImage& image)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const QImage flat = image.convertToFormat(QImage::Format_ARGB32);
    hash.addData(QByteArray(QByteArray::number(flat.width()) + 'x' + QByteArray::number(flat.height())));
    for (int y = 0; y < flat.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(flat.constScanLine(y)), flat.width() * 4));
    return QStringLiteral("sha1:") + QString::fromLatin1(hash.result().toHex());
}

QImage IconBitmap::cached(const QString& identifier, const QImage& image, double points)
{
    const int px = pixelSize(points);
    const QString k = key(identifier, px);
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
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(0, 0, px, px), image);
    painter.end();
    bitmap.setDevicePixelRatio(points > 0 ? px / points : 1.0);
    ++m_renders;
    const qsizetype cost = bitmap.sizeInBytes();
    m_cache.insert(k, new QImage(bitmap), cost);
    return bitmap;
}

QImage IconBitmap::cached(const QImage& image, double points)
{
    return cached(contentIdentifier(image), image, points);
}

void IconBitmap::setSource(const QString& identifier, const QImage& image)
{
    m_sources.insert(identifier, image);
    const QString prefix = identifier + QLatin1Char('-');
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

IconBitmapProvider::IconBitmapProvider(IconBitmap& cache)
    : QQuickImageProvider(QQuickImageProvider::Image), m_cache(cache)
{}

QImage IconBitmapProvider::requestImage(const QString& id, QSize* size, const QSize&)
{
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const double points = slash < 0 ? 0 : id.left(slash).toDouble();
    const QString identifier = slash < 0 ? id : id.mid(slash + 1);
    IconBitmap& cache = m_cache;
    const int px = IconBitmap::pixelSize(points);

    QImage source = cache.source(identifier);
    if (source.isNull() && identifier.startsWith(QLatin1String("theme:")))
        source = QIcon::fromTheme(identifier.mid(6)).pixmap(px, px).toImage();
    else if (source.isNull() && QFileInfo(identifier).isAbsolute())
        source = QImage(identifier);

    QImage result = cache.cached(identifier, source, points);
    if (result.isNull()) {
        result = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        result.fill(Qt::transparent);
    }
    if (size)
        *size = result.size();
    return result;
}
