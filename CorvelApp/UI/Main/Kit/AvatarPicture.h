#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QNetworkReply;

// A picture filling a circle (cropped to fill, clipped round), loaded without
// blocking: a web address through the view's engine, a file or "qrc:" at once.
// Draws nothing until a picture has loaded, and nothing when it failed, so
// what lies beneath stays visible.
class AvatarPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged FINAL)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged FINAL)
public:
    explicit AvatarPicture(QQuickItem* parent = nullptr);
    ~AvatarPicture() override;

    // The largest picture read (a profile picture is a few kilobytes).
    static constexpr qint64 maxBytes = 4 * 1024 * 1024;

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    bool loaded() const { return !m_image.isNull(); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sourceChanged();
    void loadedChanged();

protected:
    void componentComplete() override;

private:
    void load();
    void setImage(QImage image);

    QUrl m_source;
    QImage m_image;
    QPointer<QNetworkReply> m_reply;
};
