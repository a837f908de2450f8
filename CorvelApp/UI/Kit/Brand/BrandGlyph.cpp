/*
 * Draws the logo for a brand key from the engine's BrandLogo in a QQuickPaintedItem. Once the
 * component is complete it finds the BrandLogo through KitServices and follows the store's
 * revision, so reload fetches the image and fullBleed again whenever a logo lands or key, name or
 * remote change. paint fits or fills the image into the item's box, centred, clips to the rounded
 * box and, with a visible tint, draws only the logo's coverage in that colour. Changing fill,
 * radius or tint only repaints.
 */
#include "UI/Kit/Brand/BrandGlyph.h"

#include "UI/Kit/Brand/BrandLogo.h"
#include "UI/Kit/KitServices.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

BrandGlyph::BrandGlyph(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void BrandGlyph::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    // Without a QML engine there is no BrandLogo; m_logos stays null and reload leaves the image
    // empty, so nothing is drawn.
    if (QQmlEngine* engine = qmlEngine(this)) {
        m_logos = &KitServices::of(engine).brandLogo();
        m_revision = connect(&m_logos->store(), &BrandLogoStore::revisionChanged, this, &BrandGlyph::reload);
    }
    reload();
}

void BrandGlyph::reload()
{
    // Setters run while QML assigns initial properties; loading waits until componentComplete so
    // one reload happens with all of key, name and remote set.
    if (!isComponentComplete())
        return;
    QImage image;
    bool fullBleed = false;
    // An empty key gives a null image and fullBleed false; otherwise the image may be a monogram
    // placeholder until the fetched logo lands and the revision signal calls reload again.
    if (m_logos && !m_key.isEmpty()) {
        image = m_logos->image(m_key, m_name, m_remote);
        fullBleed = m_logos->info(m_key).fullBleed;
    }
    m_image = image;
    m_fullBleed = fullBleed;
    Q_EMIT imageChanged();
    update();
}

void BrandGlyph::paint(QPainter* painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF box(0, 0, width(), height());
    const QSizeF size = m_image.deviceIndependentSize();
    // For a 100×50 box and a 64×64 image, fit takes min(1.5625, 0.78125) and draws 50×50 centred
    // at x 25; fill takes the max and draws 100×100, cut by the clip to the box.
    const double scale = m_fill ? std::max(box.width() / size.width(), box.height() / size.height())
                                : std::min(box.width() / size.width(), box.height() / size.height());
    const QSizeF drawn = size * scale;
    const QRectF target(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2, drawn.width(),
                        drawn.height());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, m_radius, m_radius);
        painter->setClipPath(clip);
    } else {
        painter->setClipRect(box);
    }
    // DestinationIn keeps the tint colour only where the logo has alpha, giving a single-colour
    // silhouette; a fully transparent tint skips this and draws the logo as is.
    if (m_tint.alpha() > 0) {
        // The logo's coverage in the one colour.
        QImage mask(m_image.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(m_tint);
        QPainter paint(&mask);
        paint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        paint.drawImage(QRect(QPoint(), m_image.size()), m_image);
        paint.end();
        // The mask takes the image's device pixel ratio so it matches the image it was made from.
        mask.setDevicePixelRatio(m_image.devicePixelRatio());
        painter->drawImage(target, mask);
    } else {
        painter->drawImage(target, m_image);
    }
}

void BrandGlyph::setKey(const QString& key)
{
    if (m_key == key)
        return;
    m_key = key;
    Q_EMIT keyChanged();
    reload();
}

void BrandGlyph::setName(const QString& name)
{
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
    reload();
}

void BrandGlyph::setRemote(const QUrl& remote)
{
    if (m_remote == remote)
        return;
    m_remote = remote;
    Q_EMIT remoteChanged();
    reload();
}

// Fill, radius and tint change only how the held image is drawn, so they repaint without
// reloading.
void BrandGlyph::setFill(bool fill)
{
    if (m_fill == fill)
        return;
    m_fill = fill;
    Q_EMIT fillChanged();
    update();
}

void BrandGlyph::setRadius(double radius)
{
    if (m_radius == radius)
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void BrandGlyph::setTint(const QColor& tint)
{
    if (m_tint == tint)
        return;
    m_tint = tint;
    Q_EMIT tintChanged();
    update();
}
