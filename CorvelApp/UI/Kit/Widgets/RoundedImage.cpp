/*
 * Loads a picture from an engine image provider, a Qt resource or a local file into one QImage,
 * and paints it scaled into the item's box and cut to a rounded rectangle. Setters store the
 * value, repaint and signal. A new source reloads only after the component is complete; before
 * that, componentComplete does the first load. paint draws the scaled picture on an offscreen
 * canvas, keeps only the rounded box with a DestinationIn fill, then copies the canvas to the
 * item's painter.
 */
#include "UI/Kit/Widgets/RoundedImage.h"

#include "UI/Kit/Widgets/PaintCanvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickWindow>

#include <cmath>

RoundedImage::RoundedImage(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setFillColor(Qt::transparent);
}

void RoundedImage::setSource(const QUrl& source)
{
    if (m_source == source)
        return;
    m_source = source;
    // Before completion the load is left to componentComplete, so the source is read once, with
    // the other properties already set.
    if (isComponentComplete())
        load();
    Q_EMIT sourceChanged();
}

void RoundedImage::setRadius(double radius)
{
    if (m_radius == radius)
        return;
    m_radius = radius;
    update();
    Q_EMIT radiusChanged();
}

void RoundedImage::setCrop(bool crop)
{
    if (m_crop == crop)
        return;
    m_crop = crop;
    update();
    Q_EMIT cropChanged();
}

void RoundedImage::setContentScale(double scale)
{
    if (m_contentScale == scale)
        return;
    m_contentScale = scale;
    update();
    Q_EMIT contentScaleChanged();
}

void RoundedImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
    // Also notifies `loaded`, which shares this signal, so QML sees whether the first load worked.
    Q_EMIT sourceChanged();
}

void RoundedImage::load()
{
    // Cleared first, so an unknown scheme, a missing or non-Image provider, or a failed read
    // leaves the item unloaded, and paint draws nothing.
    m_image = QImage();
    if (m_source.scheme() == QLatin1String("image")) {
        QQmlEngine* engine = qmlEngine(this);
        auto* provider =
            engine ? dynamic_cast<QQuickImageProvider*>(engine->imageProvider(m_source.host())) : nullptr;
        if (provider && provider->imageType() == QQmlImageProviderBase::Image) {
            // The id is the URL without its scheme and host (the provider's name), minus the
            // path's leading slash.
            QString id = m_source.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
            if (id.startsWith(QLatin1Char('/')))
                id.remove(0, 1);
            // Asks for a square three times the larger side, at least 8 pixels: an item of 40 by
            // 30 asks for 120 by 120, and an unsized item asks for 8 by 8.
            const int side = qMax(8, qCeil(qMax(width(), height()) * 3));
            QSize size;
            m_image = provider->requestImage(id, &size, QSize(side, side));
        }
    } else if (m_source.scheme() == QLatin1String("qrc")) {
        // A qrc URL's path becomes a resource path: qrc:/a/b.png reads :/a/b.png.
        m_image = QImage(QLatin1Char(':') + m_source.path());
    } else if (m_source.isLocalFile()) {
        m_image = QImage(m_source.toLocalFile());
    }
    update();
}

void RoundedImage::paint(QPainter* painter)
{
    const QRectF box = boundingRect();
    if (m_image.isNull() || box.isEmpty())
        return;
    QImage canvas = paintCanvas(*this, box);
    {
        QPainter p(&canvas);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const QSizeF imageSize = m_image.size();
        // With crop the picture covers the box, otherwise it fits inside it; contentScale then
        // multiplies both sides. A 200x100 image in a 50x50 box becomes 100x50 with crop and 50x25
        // without.
        const QSizeF fitted =
            imageSize.scaled(box.size(), m_crop ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio) *
            m_contentScale;
        // Centred on the box, so an enlarged picture spills over every side equally, and the clip
        // below cuts it away.
        const QRectF target(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        p.drawImage(target, m_image);
        // Keep only the rounded box, with a smooth edge.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QPainterPath path;
        path.addRoundedRect(box, m_radius, m_radius);
        // DestinationIn keeps canvas pixels only where the path is filled, weighted by its alpha.
        // Everything outside turns transparent.
        p.fillPath(path, Qt::black);
    }
    painter->drawImage(box, canvas);
}
