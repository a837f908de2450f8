#pragma once

#include "Platform/SerialWork.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// Artwork that a player names by a web address. It is fetched from exactly
// that address (no redirect is followed, no proxy or cookie is used), at most
// `maxBytes` of it within `timeoutMs`, decoded off the GUI thread one image at
// a time, and kept per address (the last `cacheSize` images). GUI thread only.
class WebArtwork : public QObject {
    Q_OBJECT
public:
    struct Options {
        qint64 maxBytes = 8 * 1024 * 1024;
        int timeoutMs = 15000;
        int cacheSize = 16;
        int largestSide = 512; // a larger image is scaled down as it is decoded (the views show at most 96 points)
        // Plain http to 127.0.0.1 is taken too: for tests' local servers only.
        bool allowLoopbackHttp = false;
    };

    explicit WebArtwork(Options options, QObject* parent = nullptr);
    ~WebArtwork() override;

    // Whether `address` is one this fetches: https with a host (or http to
    // 127.0.0.1 where allowed).
    bool accepts(const QString& address) const;

    // Hands the image at `address` to `done` on the GUI thread, a null image
    // when it could not be had (or a later image came to be decoded before it
    // was); a cached image comes at once. `done` is dropped when `context` is gone.
    void fetch(const QString& address, QObject* context, std::function<void(const QImage&)> done);

private:
    struct Waiter {
        QPointer<QObject> context;
        std::function<void(const QImage&)> done;
    };
    void finish(const QString& address, const QImage& image);
    void received(const QString& address, QNetworkReply* reply);

    Options m_options;
    QNetworkAccessManager* m_network = nullptr;
    QCache<QString, QImage> m_cache;
    QHash<QString, QList<Waiter>> m_waiting;
    SerialWork m_decode;
};
