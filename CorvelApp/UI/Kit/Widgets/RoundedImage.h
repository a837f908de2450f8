#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// An image clipped to a rounded rectangle (a circle at half the side),
// drawn without shader effects so it shows with every scene-graph backend.
// Sources: image providers of the view's engine ("image://..."), "qrc:" and
// files. `crop` fills the box and cuts the long sides, else it fits;
// `contentScale` enlarges the picture about the centre before the clip.
class RoundedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged FINAL)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged FINAL)
    Q_PROPERTY(bool crop READ crop WRITE setCrop NOTIFY cropChanged FINAL)
    Q_PROPERTY(double contentScale READ contentScale WRITE setContentScale NOTIFY contentScaleChanged FINAL)
    Q_PROPERTY(bool loaded READ loaded NOTIFY sourceChanged FINAL)
public:
    explicit RoundedImage(QQuickItem* parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    bool crop() const { return m_crop; }
    void setCrop(bool crop);
    double contentScale() const { return m_contentScale; }
    void setContentScale(double scale);
    bool loaded() const { return !m_image.isNull(); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sourceChanged();
    void radiusChanged();
    void cropChanged();
    void contentScaleChanged();

protected:
    void componentComplete() override;

private:
    void load();

    QUrl m_source;
    QImage m_image;
    double m_radius = 0;
    bool m_crop = true;
    double m_contentScale = 1;
};
