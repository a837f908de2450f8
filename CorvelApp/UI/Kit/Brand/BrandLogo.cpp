/*
 * Supplies a square logo image per brand key, trying in turn an in-memory cache, images shipped
 * with a JSON manifest, a PNG kept in a cache folder and a network fetch; until a fetch lands, a
 * monogram of the name's initials is returned and kept per key. Fetches go through a replaceable
 * fetcher, one per key at a time, and a failed key waits retryAfterSeconds before another try. A
 * landed logo is rendered to PNG, written to the cache folder by a background writer, decoded into
 * memory, and the store's revision is bumped so views reload. Decoded images are pixels square
 * with a device pixel ratio of pixels / points.
 */
#include "UI/Kit/Brand/BrandLogo.h"

#include "Base/Logging.h"
#include "UI/Kit/KitServices.h"

#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/CorvelPaths.h>
#include <CorvelCore/PrivateFiles.h>

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QRegularExpression>
#include <QQmlEngine>
#include <QSvgRenderer>
#include <QTextBoundaryFinder>

#include <cstdlib>

namespace {

// Returns the first user-perceived character, so a letter with a combining accent keeps both code
// units; if no boundary is found it falls back to one code unit.
QString firstGrapheme(const QString& text)
{
    if (text.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return text.left(end > 0 ? end : 1);
}

std::filesystem::path standardCacheFolder()
{
    std::filesystem::path base;
    // XDG_CACHE_HOME counts only when it is an absolute path; otherwise the home directory's
    // .cache is used, and logos live in Quelby/logos beneath either.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        base = cache;
    else
        base = corvel::CorvelPaths::homeDirectory() / ".cache";
    return base / "Quelby" / "logos";
}

QString standardIconBase()
{
    // A non-blank QUELBY_LOGO_ICONS replaces the built-in icon base; surrounding whitespace is
    // trimmed first.
    const QString configured = qEnvironmentVariable("QUELBY_LOGO_ICONS").trimmed();
    if (!configured.isEmpty())
        return configured;
    return QStringLiteral("https://cdn.jsdelivr.net/npm/simple-icons@16.36.0/icons/");
}

// A file that cannot be opened reads as empty, and at most 4 MiB is read from any file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4 * 1024 * 1024);
}

// Draws `draw` (given the target rectangle) into a transparent 192-pixel square.
template <typename Draw> QImage square(Draw draw)
{
    QImage image(BrandLogo::pixels, BrandLogo::pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    draw(painter);
    painter.end();
    return image;
}

QRectF fitted(QSizeF size)
{
    // Scales to fit while keeping the aspect ratio and centres it: with pixels 192, a 24×12 source
    // scales by 8 to 192×96 at y 48.
    const double scale = std::min(BrandLogo::pixels / size.width(), BrandLogo::pixels / size.height());
    const QSizeF drawn = size * scale;
    return {(BrandLogo::pixels - drawn.width()) / 2, (BrandLogo::pixels - drawn.height()) / 2, drawn.width(),
            drawn.height()};
}

} // namespace

// QML's singleton factory hands out the store owned by this engine's KitServices; CppOwnership
// keeps the QML engine from deleting it.
BrandLogoStore* BrandLogoStore::create(QQmlEngine*, QJSEngine* engine)
{
    BrandLogoStore* store = &KitServices::of(engine).brandLogo().store();
    QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
    return store;
}

void BrandLogoStore::bump()
{
    ++m_revision;
    Q_EMIT revisionChanged();
}

BrandLogo::BrandLogo() : BrandLogo(Setup{}) {}

// Each unset Setup field takes its default: the ":/logos" resource folder, the standard cache
// folder, the icon base from the environment or built in, and steady_clock time.
BrandLogo::BrandLogo(Setup setup)
    : m_shippedFolder(setup.shippedFolder ? setup.shippedFolder : std::optional(QStringLiteral(":/logos"))),
      m_cacheFolder(setup.cacheFolder ? *setup.cacheFolder : standardCacheFolder()),
      m_iconBase(setup.iconBase ? *setup.iconBase : standardIconBase()), m_fetcher(std::move(setup.fetcher)),
      m_clock(setup.clock ? std::move(setup.clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{
    // With no fetcher given, a network fetcher is built on its own QNetworkAccessManager, which
    // this object owns.
    if (!m_fetcher) {
        m_network = std::make_unique<QNetworkAccessManager>();
        m_fetcher = [network = m_network.get()](const QUrl& url, std::function<void(std::optional<QByteArray>)> done) {
            QNetworkRequest request(url);
            request.setTransferTimeout(30'000);
            QNetworkReply* reply = network->get(request);
            // A body of 500,000 bytes or more is not a logo: the transfer stops there.
            QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
                if (received >= maxFetchBytes)
                    reply->abort();
            });
            QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
                // deleteLater only schedules deletion, so the reply can still be read below; an
                // aborted transfer ends here with an error and yields nullopt.
                reply->deleteLater();
                const QByteArray body = reply->readAll();
                const bool ok = reply->error() == QNetworkReply::NoError &&
                                reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 &&
                                body.size() < maxFetchBytes;
                done(ok ? std::optional(body) : std::nullopt);
            });
        };
    }
}

BrandLogo::~BrandLogo() = default;

// The manifest is read at most once, even when missing or unreadable, because the flag is set
// before any reading.
void BrandLogo::loadManifest()
{
    if (m_manifestRead)
        return;
    m_manifestRead = true;
    if (!m_shippedFolder)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(readAll(*m_shippedFolder + QStringLiteral("/logos.json")));
    if (!document.isObject())
        return;
    const QJsonObject object = document.object();
    QHash<QString, Info> manifest;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One entry of another shape spoils the file.
        if (!it->isObject())
            return;
        const QJsonObject entry = it->toObject();
        Info info;
        info.tint = entry.value(QStringLiteral("tint")).toString();
        info.fullBleed = entry.value(QStringLiteral("fullBleed")).toBool(false);
        manifest.insert(it.key(), info);
    }
    m_manifest = std::move(manifest);
}

// A key missing from the manifest gets a default Info, with fullBleed false.
BrandLogo::Info BrandLogo::info(const QString& key)
{
    loadManifest();
    return m_manifest.value(key);
}

// Data containing "<svg" is rendered as SVG at its viewBox fitted into the square; other data is
// decoded as a bitmap, kept as is when already pixels×pixels and otherwise fitted. Invalid or
// empty input yields a null image.
QImage BrandLogo::decode(const QByteArray& data)
{
    if (data.contains("<svg")) {
        QSvgRenderer renderer(data);
        const QSizeF size = renderer.viewBoxF().size();
        if (!renderer.isValid() || size.width() <= 0 || size.height() <= 0)
            return {};
        QImage image = square([&](QPainter& painter) { renderer.render(&painter, fitted(size)); });
        image.setDevicePixelRatio(double(pixels) / points);
        return image;
    }
    const QImage bitmap = QImage::fromData(data);
    if (bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0)
        return {};
    QImage image = bitmap.size() == QSize(pixels, pixels)
                       ? bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                       : square([&](QPainter& painter) { painter.drawImage(fitted(bitmap.size()), bitmap); });
    image.setDevicePixelRatio(double(pixels) / points);
    return image;
}

// For tinted logos every SVG path gets a fixed fill, so template icons drawn without one still
// show after decoding; the result is re-encoded as PNG, or nullopt when it decodes to nothing or
// cannot be encoded.
std::optional<QByteArray> BrandLogo::render(const QByteArray& data, bool tinted)
{
    QByteArray bytes = data;
    if (tinted && QString::fromUtf8(data).contains(QLatin1String("<svg")))
        bytes.replace("<path ", "<path fill=\"#222222\" ");
    QImage image = decode(bytes);
    if (image.isNull())
        return std::nullopt;
    image.setDevicePixelRatio(1);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

// Only keys listed in the manifest are looked up; the SVG is tried first, then the @3x and @2x
// PNGs, and the first file that decodes wins.
QImage BrandLogo::shipped(const QString& key)
{
    loadManifest();
    if (!m_shippedFolder || !m_manifest.contains(key))
        return {};
    const QStringList names = {key + QStringLiteral(".svg"), key + QStringLiteral("@3x.png"),
                               key + QStringLiteral("@2x.png")};
    for (const QString& name : names) {
        const QByteArray data = readAll(*m_shippedFolder + QLatin1Char('/') + name);
        if (data.isEmpty())
            continue;
        if (QImage image = decode(data); !image.isNull())
            return image;
    }
    return {};
}

// The memory cache is checked first, so a key costs file reads only until one source succeeds.
QImage BrandLogo::image(const QString& key, const QString& name, const QUrl& remote)
{
    if (const auto it = m_cache.constFind(key); it != m_cache.constEnd())
        return *it;
    if (QImage logo = shipped(key); !logo.isNull()) {
        m_cache.insert(key, logo);
        return logo;
    }
    // A key whose cache slug is empty has no file name, so the cache folder is skipped for it.
    if (const QString slug = cacheSlug(key); !slug.isEmpty()) {
        std::string bytes;
        // A PNG written by landed on an earlier run is decoded and held in memory, up to four
        // times the fetch limit in size.
        if (!corvel::AtomicFile::read(m_cacheFolder / (slug.toStdString() + ".png"), bytes, maxFetchBytes * 4)) {
            if (QImage logo = decode(QByteArray(bytes.data(), qsizetype(bytes.size()))); !logo.isNull()) {
                m_cache.insert(key, logo);
                return logo;
            }
        }
    }
    // fetch runs on every miss, but skips keys already pending or recently failed; the monogram is
    // drawn once per key and reused until the logo lands.
    fetch(key, remote);
    if (const auto it = m_placeholders.constFind(key); it != m_placeholders.constEnd())
        return *it;
    // The monogram uses the display name when given, else the key itself.
    QImage drawn = monogram(name.isEmpty() ? key : name);
    m_placeholders.insert(key, drawn);
    return drawn;
}

// Starts one download for a key unless one is pending or the last failure is younger than
// retryAfterSeconds by the injected clock.
void BrandLogo::fetch(const QString& key, const QUrl& remote)
{
    if (m_pending.contains(key))
        return;
    // A logo that could not be had is asked for again only after a while.
    if (const auto failed = m_failed.constFind(key);
        failed != m_failed.constEnd() &&
        m_clock() - *failed < std::chrono::duration<double>(retryAfterSeconds))
        return;
    // A given remote URL is used as is; otherwise the icon URL is built from the icon base and the
    // key, and only those icons are tinted.
    const QUrl url = remote.isValid() && !remote.isEmpty() ? remote : iconURL(m_iconBase, key);
    // Keys with no usable URL or no cache slug are never fetched, since the result could not be
    // named in the cache folder.
    if (!url.isValid() || url.isEmpty() || cacheSlug(key).isEmpty())
        return;
    m_pending.insert(key);
    ++m_fetches;
    const bool tinted = remote.isEmpty();
    std::weak_ptr<int> alive = m_alive;
    // The callback holds a weak copy of m_alive and drops a late answer once it has expired, so
    // landed never runs on a destroyed object.
    m_fetcher(url, [this, alive, key, tinted](std::optional<QByteArray> data) {
        if (alive.expired())
            return;
        landed(key, tinted, data);
    });
}

void BrandLogo::landed(const QString& key, bool tinted, const std::optional<QByteArray>& data)
{
    m_pending.remove(key);
    // A missing body, or one that does not decode, counts as a failure and starts the retry wait.
    const std::optional<QByteArray> png = data ? render(*data, tinted) : std::nullopt;
    if (!png) {
        m_failed.insert(key, m_clock());
        return;
    }
    m_failed.remove(key);
    // Each logo is a file of its own, so none replaces another waiting to be written.
    m_cacheWrites.submit(++m_cacheWritten,
                         [folder = m_cacheFolder, file = cacheSlug(key).toStdString() + ".png",
                          bytes = *png]() -> std::error_code {
                             std::error_code error = corvel::PrivateFiles::createMissing(folder);
                             if (!error)
                                 error = corvel::AtomicFile::write(
                                     folder / file,
                                     std::string_view(bytes.constData(), std::size_t(bytes.size())));
                             if (error)
                                 qCDebug(lcAccounts, "a fetched logo could not be kept in the cache folder");
                             return error;
                         });
    // Kept in memory too, so a cache folder that cannot be written does not
    // make every redraw fetch again.
    m_cache.insert(key, decode(*png));
    // Dropping the placeholder and bumping the revision makes every BrandGlyph reload and pick the
    // logo from the memory cache.
    m_placeholders.remove(key);
    m_store.bump();
}

// Underscores count as spaces: "blue_river" gives "BR", one word like "tessera" gives "T", and
// empty text gives an empty string.
QString BrandLogo::monogramLetters(const QString& text)
{
    QString spaced = text;
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    const QStringList words = spaced.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const QString letters =
        words.size() >= 2 ? firstGrapheme(words.at(0)) + firstGrapheme(words.at(1)) : firstGrapheme(text);
    return letters.toUpper();
}

QImage BrandLogo::monogram(const QString& text)
{
    const QString letters = monogramLetters(text);
    const double scale = double(pixels) / points;
    QImage image = square([&](QPainter& painter) {
        QFont font = QGuiApplication::font();
        font.setBold(true);
        // Two graphemes are set at 30 and one at 38, both multiplied by pixels / points so the
        // size holds at the image's device pixel ratio.
        font.setPixelSize(int(std::lround((letters.size() > 1 && firstGrapheme(letters) != letters ? 30 : 38) * scale)));
        painter.setFont(font);
        painter.setPen(QColor::fromRgbF(0.1f, 0.4f, 0.25f));
        painter.drawText(QRectF(0, 0, pixels, pixels), Qt::AlignCenter, letters);
    });
    image.setDevicePixelRatio(scale);
    return image;
}

// Lower-cases the key and keeps letters, digits, hyphens and underscores: "My-App 2" becomes
// "my-app2", used as the cache file name.
QString BrandLogo::cacheSlug(const QString& key)
{
    QString slug;
    for (const QChar c : key.toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            slug += c;
    }
    return slug;
}

// Keeps only letters and digits, so "My-App 2" becomes "myapp2" for the icon URL.
QString BrandLogo::iconSlug(const QString& key)
{
    QString slug;
    for (const QChar c : key.toLower()) {
        if (c.isLetterOrNumber())
            slug += c;
    }
    return slug;
}

// An empty slug or base gives an empty URL; otherwise a missing slash is added, so base "b" and
// key "My App" give "b/myapp.svg".
QUrl BrandLogo::iconURL(const QString& base, const QString& key)
{
    const QString slug = iconSlug(key);
    if (slug.isEmpty() || base.isEmpty())
        return {};
    QString prefix = base;
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    return QUrl(prefix + QString::fromLatin1(QUrl::toPercentEncoding(slug)) + QStringLiteral(".svg"));
}
