#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QQuickImageProvider>
#include <QString>

// Application and brand icons drawn once per pixel size, at three pixels per
// point (never fewer than 8). Entries are keyed by the icon's identifier (an
// application id, a theme icon name, a file) or, without one, by the pixels'
// content, never by an object's address; the cache is bounded by its byte size.
class IconBitmap {
public:
    // Cache budget in bytes of decoded pixels.
    explicit IconBitmap(qsizetype maxBytes = 24 * 1024 * 1024);

    // max(round(points * 3), 8), halves away from zero.
    static int pixelSize(double points);
    // "<identifier>-<px>"
    static QString key(const QString& identifier, int px);
    // A stable identifier for an image's content.
    static QString contentIdentifier(const QImage& image);

    // `image` drawn into a px-by-px bitmap shown at `points`, or `image`
    // itself when it cannot be drawn (nothing is stored then).
    QImage cached(const QString& identifier, const QImage& image, double points);
    QImage cached(const QImage& image, double points);

    // The soft shadow `bitmap` casts: its shape in black at `opacity`,
    // blurred over about `blurPx` pixels, on a margin of `blurPx` on every
    // side (so it is `blurPx` wider each way than the bitmap).
    static QImage shadow(const QImage& bitmap, int blurPx, double opacity);

    // Sources by identifier for the QML provider; a newer source replaces the
    // drawings of the older one.
    void setSource(const QString& identifier, const QImage& image);
    QImage source(const QString& identifier) const;

    qsizetype count() const { return m_cache.count(); }
    int renders() const { return m_renders; }
    bool contains(const QString& key) const { return m_cache.contains(key); }

private:
    QCache<QString, QImage> m_cache;
    QHash<QString, QImage> m_sources;
    int m_renders = 0;
};

// "image://iconbitmap/<points>/<identifier>": the identifier is a source set
// with IconBitmap::setSource, a theme icon as "theme:<name>", or a file path.
// "image://iconbitmap/shadow/<points>/<identifier>" is that icon's shadow
// (black 0.35, soft over 8 points, IconBitmap::shadow), 8 points wider on
// every side.
// The provider draws through `cache`, which must outlive it (the design kit
// owns both and removes the provider with its engine).
class IconBitmapProvider : public QQuickImageProvider {
public:
    explicit IconBitmapProvider(IconBitmap& cache);
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    IconBitmap& m_cache;
};
