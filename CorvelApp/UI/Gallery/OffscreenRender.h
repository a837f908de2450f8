#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QVariantMap>

class QQmlEngine;

// Draws one view of the kit without a screen: the view is made from QML
// text or from a type of Quelby.Kit, sized, shown in an off-screen window
// and grabbed after its first frames.
namespace OffscreenRender {

struct Result {
    QImage image;
    QString error; // empty on success
};

// `component` is a type name of Quelby.Kit ("HubChip"), an object ("HubChip { title: \"A\" }")
// or a whole QML document with its imports.
// `size` empty means the view's implicit size. `background` fills behind it.
Result render(QQmlEngine& engine, const QString& component, const QVariantMap& properties = {},
              QSize size = {}, const QColor& background = Qt::black);

// The same, written to `path` as PNG.
QString renderToFile(QQmlEngine& engine, const QString& component, const QString& path,
                     const QVariantMap& properties = {}, QSize size = {});

} // namespace OffscreenRender
