#pragma once

#include "Base/QueuedWrites.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QJSEngine;
class QNetworkAccessManager;
class QQmlEngine;

// Announces that a fetched logo has landed: views that show logos read
// `revision` and ask for their logo again when it changes.
class BrandLogoStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qint64 revision READ revision NOTIFY revisionChanged FINAL)
public:
    using QObject::QObject;
    static BrandLogoStore* create(QQmlEngine*, QJSEngine* engine);

    qint64 revision() const { return m_revision; }
    void bump();

Q_SIGNALS:
    void revisionChanged();

private:
    qint64 m_revision = 0;
};

// The logo of a brand (a web service, an app or a coding agent) by its key
// ("gmail", "github"): at once and never nothing, from memory, from the
// logos that ship with the app, from logos rendered earlier into the user's
// cache folder, or else a drawn monogram while the brand's vector logo is
// fetched from the public icon package in the background. A fetch that
// failed is not tried again for a while, so a missing logo costs no request
// per redraw. Images are 64 points (192 pixels). GUI thread.
class BrandLogo {
public:
    struct Info {
        QString tint;          // the brand's colour, informative
        bool fullBleed = false; // the logo fills its tile edge to edge
        bool operator==(const Info&) const = default;
    };
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Gets `url` and calls back once with the body, or nothing.
    using Fetcher = std::function<void(const QUrl& url, std::function<void(std::optional<QByteArray>)> done)>;

    struct Setup {
        // "<key>.svg" (or "<key>@2x.png" and "<key>@3x.png") and "logos.json";
        // none: the logos compiled into the app (":/logos").
        std::optional<QString> shippedFolder;
        // None: $XDG_CACHE_HOME (or ~/.cache) / "Quelby" / "logos".
        std::optional<std::filesystem::path> cacheFolder;
        // Where the icon package's SVGs are; none: "QUELBY_LOGO_ICONS", else the public CDN.
        std::optional<QString> iconBase;
        Fetcher fetcher; // none: a GET that takes a 200 answer under 500,000 bytes
        Clock clock;     // none: the steady clock
    };

    static constexpr int points = 64;
    static constexpr int pixels = 192;
    static constexpr qsizetype maxFetchBytes = 500'000;
    static constexpr double retryAfterSeconds = 600;

    BrandLogo();
    explicit BrandLogo(Setup setup);
    ~BrandLogo();

    BrandLogoStore& store() { return m_store; }
    // The logo for `key`; `name` names the monogram, `remote` is the brand's
    // own logo address (drawn in its own colours).
    QImage image(const QString& key, const QString& name = {}, const QUrl& remote = {});
    // The manifest's entry; a key without one is not full-bleed.
    Info info(const QString& key);
    bool fetching(const QString& key) const { return m_pending.contains(key); }
    int fetchesStarted() const { return m_fetches; }
    const std::filesystem::path& cacheFolder() const { return m_cacheFolder; }
    // Waits for the logos being written to the cache folder.
    void flush() { m_cacheWrites.flush(); }

    // "GC" for "Google Calendar", "G" for "github", "MA" for "my_app".
    static QString monogramLetters(const QString& text);
    static QImage monogram(const QString& text);
    // The cache file's name: the key lowercased with only letters, digits,
    // "-" and "_" kept; empty when nothing is left.
    static QString cacheSlug(const QString& key);
    // The icon package's name: lowercased letters and digits only.
    static QString iconSlug(const QString& key);
    // The icon package's address for `key` under `base`.
    static QUrl iconURL(const QString& base, const QString& key);
    // SVG or bitmap data drawn centred into 192 x 192 pixels as PNG; with
    // `tinted`, an SVG's paths are filled #222222. Nothing when it does not draw.
    static std::optional<QByteArray> render(const QByteArray& data, bool tinted);
    // Decodes shipped or rendered data (SVG or bitmap) into a 64-point image.
    static QImage decode(const QByteArray& data);

private:
    void loadManifest();
    QImage shipped(const QString& key);
    void fetch(const QString& key, const QUrl& remote);
    void landed(const QString& key, bool tinted, const std::optional<QByteArray>& data);

    BrandLogoStore m_store;
    std::optional<QString> m_shippedFolder;
    std::filesystem::path m_cacheFolder;
    QString m_iconBase;
    Fetcher m_fetcher;
    Clock m_clock;
    std::unique_ptr<QNetworkAccessManager> m_network;

    bool m_manifestRead = false;
    QHash<QString, Info> m_manifest;
    QHash<QString, QImage> m_cache;
    QHash<QString, QImage> m_placeholders;
    QSet<QString> m_pending;
    QHash<QString, std::chrono::steady_clock::time_point> m_failed;
    int m_fetches = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    // The rendered logos, kept off the GUI thread; one the cache could not
    // keep is fetched again in a later run, so a quit does not wait to cache it.
    QueuedWrites m_cacheWrites{QueuedWrites::AtQuit::dropped};
    int m_cacheWritten = 0;
};
