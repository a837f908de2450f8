/*
 * Turns a Quelby.Kit type name, object text or full QML document into an image: the text is
 * completed into a document, created with the given initial properties, placed in a QQuickWindow
 * of the chosen or implicit size, run for about 150 ms of events and grabbed. renderToFile wraps
 * render and saves the result as PNG, returning an empty string on success and an error message
 * otherwise.
 */
#include "UI/Gallery/OffscreenRender.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

namespace OffscreenRender {

Result render(QQmlEngine& engine, const QString& component, const QVariantMap& properties, QSize size,
              const QColor& background)
{
    QQmlComponent factory(&engine);
    QByteArray document = component.toUtf8();
    // A bare type name becomes an object: "HubChip" turns into "HubChip {}".
    if (!component.contains(QLatin1Char('{')))
        document += " {}";
    // Text without its own imports gets the kit and QtQuick imports, so short snippets compile as
    // documents.
    if (!component.contains(QLatin1String("import ")))
        document.prepend("import Quelby.Kit\nimport QtQuick\n");
    factory.setData(document, QUrl());
    if (factory.isError())
        return {{}, factory.errorString()};
    std::unique_ptr<QObject> object(factory.createWithInitialProperties(properties));
    auto* item = qobject_cast<QQuickItem*>(object.get());
    // Creation can fail after a successful compile; the factory's error is reported when there is
    // one, else the object was made but is not a QQuickItem.
    if (!item)
        return {{},
                factory.isError() ? factory.errorString()
                                  : QStringLiteral("The component is not a visual item.")};

    // An empty size takes the item's set size, else its implicit size, rounded up and at least 1:
    // an implicit 120.3×0 becomes 121×1.
    if (size.isEmpty()) {
        const qreal w = item->width() > 0 ? item->width() : item->implicitWidth();
        const qreal h = item->height() > 0 ? item->height() : item->implicitHeight();
        size = QSize(qMax(1, qCeil(w)), qMax(1, qCeil(h)));
    }
    QQuickWindow window;
    window.setColor(background);
    window.resize(size);
    item->setParentItem(window.contentItem());
    item->setSize(size);
    window.show();

    // Let bindings, image providers and the first frames settle.
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    // Runs the event loop in 16 ms slices until 150 ms have passed, so bindings, images and
    // several frames are processed before the grab.
    while (clock.elapsed() < 150) {
        QTimer::singleShot(16, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QImage image = window.grabWindow();
    window.hide();
    // The item is detached from the window, which is destroyed before the unique_ptr that deletes
    // the item.
    item->setParentItem(nullptr);
    if (image.isNull())
        return {{}, QStringLiteral("The window could not be grabbed.")};
    return {image, {}};
}

QString renderToFile(QQmlEngine& engine, const QString& component, const QString& path,
                     const QVariantMap& properties, QSize size)
{
    const Result r = render(engine, component, properties, size);
    if (!r.error.isEmpty())
        return r.error;
    if (!r.image.save(path, "PNG"))
        return QStringLiteral("Could not write ") + path;
    return {};
}

} // namespace OffscreenRender
