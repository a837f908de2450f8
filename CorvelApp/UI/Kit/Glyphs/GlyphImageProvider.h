#pragma once

#include <QQuickImageProvider>

// "image://glyph/<name>?color=<#aarrggbb>&weight=<100...900>": the glyph's
// icon drawn at the requested pixel size in one colour. Outline icons get a
// stroke that follows the weight. An unknown name gives an empty image.
class GlyphImageProvider : public QQuickImageProvider {
public:
    GlyphImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The drawing behind it, for callers outside QML.
    static QImage render(const QString& name, const QColor& color, int weight, QSize pixels);
};
