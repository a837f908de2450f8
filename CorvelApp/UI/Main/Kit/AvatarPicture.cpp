/*
 * Shows a picture clipped to a circle and cropped to fill it. A source change reloads only after
 * componentComplete, which loads the source set during creation. load cancels any reply under way
 * and clears the picture. It then reads a file or resource at once, or fetches an http or https
 * address through the QML engine's network manager. Every result goes through setImage.
 */
#include "UI/Main/Kit/AvatarPicture.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

AvatarPicture::AvatarPicture(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

AvatarPicture::~AvatarPicture()
{
    if (m_reply)
        m_reply->abort();
}

void AvatarPicture::setSource(const QUrl& source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    if (isComponentComplete())
        load();
}

void AvatarPicture::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
}

void AvatarPicture::load()
{
    if (m_reply) {
        // Disconnecting before the abort keeps its finished signal from reaching the handlers
        // below.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    setImage({});
    if (!m_source.isValid() || m_source.isEmpty())
        return;
    const QString scheme = m_source.scheme();
    if (scheme == QLatin1String("file") || scheme == QLatin1String("qrc")) {
        const QString path =
            scheme == QLatin1String("qrc") ? QLatin1Char(':') + m_source.path() : m_source.toLocalFile();
        QFile file(path);
        // Files above maxBytes are skipped unread; an unreadable or undecodable file leaves the
        // picture empty.
        if (file.size() <= maxBytes && file.open(QIODevice::ReadOnly))
            setImage(QImage::fromData(file.readAll()));
        return;
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    QQmlEngine* engine = qmlEngine(this);
    QNetworkAccessManager* network = engine ? engine->networkAccessManager() : nullptr;
    if (!network)
        return;
    QNetworkRequest request(m_source);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(15000);
    m_reply = network->get(request);
    const QUrl asked = m_source;
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        // Aborting ends the reply with an error, so the finished handler sets no picture.
        if (received > maxBytes && m_reply)
            m_reply->abort();
    });
    connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply.data(), asked] {
        reply->deleteLater();
        // A reply replaced by a later load, or fetched for an earlier source, is only deleted.
        if (reply != m_reply || asked != m_source)
            return;
        m_reply = nullptr;
        if (reply->error() == QNetworkReply::NoError)
            setImage(QImage::fromData(reply->read(maxBytes)));
    });
}

void AvatarPicture::setImage(QImage image)
{
    const bool was = loaded();
    m_image = std::move(image);
    update();
    // loaded is whether m_image is non-null, so the signal fires only when the picture goes
    // between empty and loaded.
    if (was != loaded())
        Q_EMIT loadedChanged();
}

void AvatarPicture::paint(QPainter* painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF box(0, 0, width(), height());
    // Fill the circle, cutting the long side of the picture evenly.
    const QSizeF picture = m_image.size();
    // The scale covers both sides of the box. For example, a 200×100 picture in a 50×50 box scales
    // by max(0.25, 0.5) = 0.5 to 100×50, and target starts at x = -25, cutting 25 from each side.
    const double scale = std::max(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF drawn = picture * scale;
    const QRectF target(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2,
                        drawn.width(), drawn.height());
    QPainterPath circle;
    circle.addEllipse(box);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(circle);
    painter->drawImage(target, m_image);
}
