/*
 * Fetches artwork images from web addresses, with a per-address cache and a waiting list. fetch
 * answers from the cache, refuses any address that accepts rejects, and otherwise files the caller
 * under the address; only the first waiter starts a network request. When the reply finishes,
 * received checks its status and size and hands the bytes to the serial decoder. finish caches a
 * non-null result and calls every waiter whose context still exists.
 */
#include "Modules/Media/WebArtwork.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

// The size is read from the header first, so a picture with either side above largestSide is
// decoded straight to a smaller size that keeps its aspect ratio; for example, 2000x1000 with
// largestSide 512 becomes 512x256. An unknown size leaves the reader unscaled, and an unreadable
// image gives a null QImage.
QImage decode(const QByteArray& bytes, int largestSide)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(128); // megabytes: a small file may claim a huge picture
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > largestSide)
        reader.setScaledSize(size.scaled(largestSide, largestSide, Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace

WebArtwork::WebArtwork(Options options, QObject* parent)
    : QObject(parent), m_options(options), m_cache(std::max(options.cacheSize, 1)), m_decode(this)
{}

WebArtwork::~WebArtwork() = default;

bool WebArtwork::accepts(const QString& address) const
{
    // StrictMode makes a malformed address invalid instead of corrected, and fetch builds its
    // request with the same mode, so the address checked is the address fetched.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return m_options.allowLoopbackHttp && url.scheme() == QLatin1String("http") &&
           url.host() == QLatin1String("127.0.0.1");
}

void WebArtwork::fetch(const QString& address, QObject* context, std::function<void(const QImage&)> done)
{
    // A cached image is answered synchronously, before any other check; finish caches only
    // non-null images.
    if (const QImage* cached = m_cache.object(address)) {
        done(*cached);
        return;
    }
    // A refused address gets a null image at once and leaves no waiter behind.
    if (!accepts(address)) {
        done({});
        return;
    }
    // A repeated ask for an address already in flight only joins its waiter list; finish answers
    // all of them together from the one request.
    const bool asked = m_waiting.contains(address);
    m_waiting[address].append(Waiter{context, std::move(done)});
    if (asked)
        return;

    // The manager is made on the first real request and has this object as its parent.
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        // The request goes to the player's address and nowhere else.
        m_network->setProxy(QNetworkProxy::NoProxy);
    }
    QNetworkRequest request{QUrl(address, QUrl::StrictMode)};
    // Redirects are not followed, cookies are neither sent nor stored, and the HTTP cache is
    // neither read nor written.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(m_options.timeoutMs);
    QNetworkReply* reply = m_network->get(request);
    // The transfer timeout counts idle time only: this bounds the whole fetch.
    QTimer::singleShot(m_options.timeoutMs, reply, &QNetworkReply::abort);
    // The size limit is enforced twice: an announced Content-Length above maxBytes aborts once the
    // headers arrive, and the running byte count aborts any body that grows past it. An abort
    // still ends in finished with an error, so the waiters get a null image.
    const qint64 limit = m_options.maxBytes;
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit](qint64 received, qint64) {
        if (received > limit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, address, reply] { received(address, reply); });
}

void WebArtwork::received(const QString& address, QNetworkReply* reply)
{
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only a network success with a 2xx status yields bytes. Any other outcome, an empty body, or
    // a body above maxBytes ends as a null image.
    const QByteArray bytes = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300
                                 ? reply->readAll()
                                 : QByteArray();
    if (bytes.isEmpty() || bytes.size() > m_options.maxBytes) {
        finish(address, {});
        return;
    }
    // A player that changes its artwork faster than it is decoded has only
    // the latest decoded: an image overtaken while it waits comes to nothing,
    // and is fetched anew should it be asked for again.
    m_decode.request([bytes, side = m_options.largestSide] { return decode(bytes, side); },
                     [this, address](const QImage& image) { finish(address, image); },
                     [this, address] { finish(address, {}); });
}

void WebArtwork::finish(const QString& address, const QImage& image)
{
    // A null result is not cached, so a failed or overtaken address is fetched again when it is
    // next asked for.
    if (!image.isNull())
        m_cache.insert(address, new QImage(image));
    // The waiter list is taken out before any callback runs, so a callback that asks for the same
    // address starts a new request. A waiter whose context was destroyed is skipped.
    const QList<Waiter> waiters = m_waiting.take(address);
    for (const Waiter& waiter : waiters)
        if (waiter.context)
            waiter.done(image);
}
