#pragma once

#include <QColor>
#include <QImage>
#include <QMetaObject>
#include <QQuickPaintedItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class BrandLogo;

// The logo of a brand key from the kit's BrandLogo, redrawn when a fetched
// logo lands. Fits its box (or fills it with `fill`), clipped to `radius`;
// with a `tint`, the logo's shape is drawn in that one colour (a template).
class BrandGlyph : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged FINAL)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
    Q_PROPERTY(QUrl remote READ remote WRITE setRemote NOTIFY remoteChanged FINAL)
    Q_PROPERTY(bool fill READ fill WRITE setFill NOTIFY fillChanged FINAL)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged FINAL)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY tintChanged FINAL)
    Q_PROPERTY(bool fullBleed READ fullBleed NOTIFY imageChanged FINAL)
public:
    explicit BrandGlyph(QQuickItem* parent = nullptr);

    QString key() const { return m_key; }
    void setKey(const QString& key);
    QString name() const { return m_name; }
    void setName(const QString& name);
    QUrl remote() const { return m_remote; }
    void setRemote(const QUrl& remote);
    bool fill() const { return m_fill; }
    void setFill(bool fill);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);
    // The manifest marks the key's logo as filling its tile.
    bool fullBleed() const { return m_fullBleed; }

    const QImage& image() const { return m_image; }
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void keyChanged();
    void nameChanged();
    void remoteChanged();
    void fillChanged();
    void radiusChanged();
    void tintChanged();
    void imageChanged();

protected:
    void componentComplete() override;

private:
    void reload();

    QString m_key;
    QString m_name;
    QUrl m_remote;
    bool m_fill = false;
    double m_radius = 0;
    QColor m_tint = Qt::transparent;
    bool m_fullBleed = false;
    QImage m_image;
    BrandLogo* m_logos = nullptr;
    QMetaObject::Connection m_revision;
};
