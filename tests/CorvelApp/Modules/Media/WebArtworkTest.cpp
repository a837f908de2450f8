// Artwork a player names by a web address: fetched by the app from a local
// server on 127.0.0.1, capped, cached, never redirected; and the media state
// that shows it.
#include "HeldPool.h"
#include "ManualDelays.h"
#include "Patience.h"

#include "Modules/Media/MediaState.h"
#include "Modules/Media/WebArtwork.h"

#include <QBuffer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using corvel::test::ManualDelays;

// Encodes a solid-colour image as PNG bytes in memory, 4 by 4 unless asked otherwise, for the
// server to hand out.
QByteArray pngOf(const QColor& colour, QSize size = QSize(4, 4))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An HTTP server on 127.0.0.1 that answers each path with its reply, or
// holds every request while `hold` is set.
class ArtServer : public QObject {
public:
    struct Reply {
        int status = 200;
        QByteArray headers; // extra header lines, each ending in \r\n
        QByteArray body;
    };
    ArtServer()
    {
        // Port 0 lets the system pick a free port; url() reads it back.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, since one signal can stand for several.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                // Sockets delete themselves once either side disconnects, which is why held ones
                // sit behind QPointer.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    // Reply for each path; a path with no entry gets a 404.
    QHash<QString, Reply> replies;
    // Every request's path in arrival order, held ones included, so tests can count requests
    // before they are answered.
    QStringList requests;
    bool hold = false;
    void release()
    {
        hold = false;
        // The held list is emptied before answering, and sockets already deleted are skipped.
        for (const auto& [socket, path] : std::exchange(m_held, {}))
            if (socket)
                answer(socket, path);
    }

private:
    // Collects bytes per socket until the blank line that ends the headers; a request body is
    // never read.
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // The path is the second space-separated word of the request line: "GET /red.png HTTP/1.1"
        // gives "/red.png".
        const QString path = QString::fromLatin1(buffer.split(' ').value(1));
        m_buffers.remove(socket);
        requests.append(path);
        if (hold)
            m_held.append({socket, path});
        else
            answer(socket, path);
    }
    void answer(QTcpSocket* socket, const QString& path)
    {
        const Reply r = replies.value(path, Reply{404, {}, "no such cover"});
        // Connection: close and an exact Content-Length tell the client where the body ends; the
        // reason phrase is a fixed "X".
        socket->write("HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nConnection: close\r\n" + r.headers +
                      "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n\r\n" + r.body);
        socket->disconnectFromHost();
    }
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    // QPointer turns a held socket that was deleted meanwhile into null.
    QList<std::pair<QPointer<QTcpSocket>, QString>> m_held;
};

WebArtwork::Options localOptions()
{
    WebArtwork::Options options;
    options.allowLoopbackHttp = true;
    return options;
}

// The image a fetch hands back, waited for.
std::optional<QImage> fetched(WebArtwork& web, const QString& url)
{
    std::optional<QImage> result;
    // The callback's context lives only while this function waits; qWaitFor pumps events so the
    // fetch can finish.
    QObject context;
    web.fetch(url, &context, [&](const QImage& image) { result = image; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, corvel::test::patienceMs))
        << url.toStdString();
    return result;
}

TEST(WebArtwork, AddressesItFetches)
{
    WebArtwork strict({});
    WebArtwork local(localOptions());
    const struct Row {
        const char* address;
        bool strict, local;
    } rows[] = {
        {"https://covers.example/a.jpg", true, true},
        {"http://covers.example/a.jpg", false, false},
        {"http://127.0.0.1:8080/a.png", false, true},
        {"http://localhost:8080/a.png", false, false},
        {"https://", false, false},
        {"file:///tmp/a.png", false, false},
        {"ftp://covers.example/a.png", false, false},
        {"", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(strict.accepts(QString::fromLatin1(row.address)), row.strict);
        EXPECT_EQ(local.accepts(QString::fromLatin1(row.address)), row.local);
    }
}

TEST(WebArtwork, FetchesOnceAndKeepsItPerAddress)
{
    ArtServer server;
    server.replies.insert(QStringLiteral("/red.png"), {200, {}, pngOf(Qt::red)});
    server.replies.insert(QStringLiteral("/blue.png"), {200, {}, pngOf(Qt::blue)});
    WebArtwork web(localOptions());

    // Two asks before the answer: one request.
    server.hold = true;
    QObject context;
    QList<QImage> images;
    // Both fetches are asked while the first request is held, so a second request would show up
    // before the release.
    for (int i = 0; i < 2; ++i)
        web.fetch(server.url(QStringLiteral("/red.png")), &context, [&](const QImage& image) { images.append(image); });
    // One request for two asks: a fetch already under way for an address is shared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 1; }, corvel::test::patienceMs));
    server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.size() == 2; }, corvel::test::patienceMs));
    EXPECT_EQ(images[0].pixelColor(0, 0), QColor(Qt::red));

    // Again: from the cache, at once.
    std::optional<QImage> again;
    // A cached address answers inside fetch itself, as the next line checks without waiting.
    web.fetch(server.url(QStringLiteral("/red.png")), &context, [&](const QImage& image) { again = image; });
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(fetched(web, server.url(QStringLiteral("/blue.png")))->pixelColor(0, 0), QColor(Qt::blue));
    // Blue was new and made the second request; the repeated red came from the cache.
    EXPECT_EQ(server.requests, QStringList({"/red.png", "/blue.png"}));

    // A large picture is scaled down as it is decoded.
    server.replies.insert(QStringLiteral("/large.png"), {200, {}, pngOf(Qt::green, QSize(3000, 1500))});
    // 3000 by 1500 comes back as 512 by 256: the 2:1 shape is kept and the longer side becomes
    // 512.
    EXPECT_EQ(fetched(web, server.url(QStringLiteral("/large.png")))->size(), QSize(512, 256));
}

// A player that changes its artwork faster than it is decoded: one decode at a
// time, and of the images that wait only the latest; those it overtook come
// to nothing and are fetched anew when asked for again. A decode the app's
// full workers refuse waits for room.
TEST(WebArtwork, OneDecodeAtATimeAndOnlyTheLatestWaits)
{
    ArtServer server;
    // Ten covers whose red channel is 20 times their index, so a decoded image shows which fetch
    // it answers.
    for (int i = 0; i < 10; ++i)
        server.replies.insert(QStringLiteral("/%1.png").arg(i), {200, {}, pngOf(QColor(20 * i, 0, 0))});
    WebArtwork web(localOptions());
    QObject context;
    QHash<int, QImage> images;
    // Records each answer under its index; an overtaken fetch answers with a null image.
    const auto fetch = [&](int i) {
        web.fetch(server.url(QStringLiteral("/%1.png").arg(i)), &context,
                  [&images, i](const QImage& image) { images.insert(i, image); });
    };
    {
        corvel::test::HeldPool held;
        for (int i = 0; i < 10; ++i)
            fetch(i);
        // Each answer comes in and asks for its decode; all but the first and
        // the last are overtaken meanwhile.
        ASSERT_TRUE(QTest::qWaitFor([&] { return BackgroundWork::shared().waiting() + images.size() >= 9; },
                                    corvel::test::patienceMs));
        // Only one decode waits, however many answers came in.
        EXPECT_EQ(BackgroundWork::shared().waiting(), 1);
        held.release();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.size() == 10; }, corvel::test::patienceMs));
    std::optional<int> overtaken;
    int decoded = 0;
    // A null image marks an overtaken fetch; one of them is kept for the second half.
    for (auto it = images.cbegin(); it != images.cend(); ++it) {
        if (it.value().isNull()) {
            overtaken = it.key();
            continue;
        }
        ++decoded;
        EXPECT_EQ(it.value().pixelColor(0, 0), QColor(20 * it.key(), 0, 0));
    }
    EXPECT_EQ(decoded, 2) << "the first to come, and the last";
    ASSERT_TRUE(overtaken);

    images.clear();
    {
        corvel::test::HeldPool held;
        // fill() occupies every worker, so the next decode is refused and waits for room.
        held.fill();
        // The overtaken address was not cached, so this makes a new request.
        fetch(*overtaken);
        ASSERT_TRUE(QTest::qWaitFor([] { return BackgroundWork::shared().waitingForRoom() == 1; },
                                    corvel::test::patienceMs))
            << "fetched anew, and its decode refused";
        held.release();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return images.contains(*overtaken); }, corvel::test::patienceMs));
    EXPECT_EQ(images.value(*overtaken).pixelColor(0, 0), QColor(20 * *overtaken, 0, 0));
    // Ten first requests plus the one made anew: a null result was not kept in the cache.
    EXPECT_EQ(server.requests.size(), 11);
}

TEST(WebArtwork, WhatItRefuses)
{
    ArtServer server;
    const QByteArray cover = pngOf(Qt::red);
    // The redirect's target is a real image, so following it would succeed and show up as a
    // request for it.
    server.replies.insert(QStringLiteral("/moved"), {302, "Location: /cover.png\r\n", {}});
    server.replies.insert(QStringLiteral("/cover.png"), {200, {}, cover});
    server.replies.insert(QStringLiteral("/text"), {200, {}, "not an image"});
    // The valid cover plus 4096 zero bytes is larger than the 2048-byte cap set below.
    server.replies.insert(QStringLiteral("/huge.png"), {200, {}, cover + QByteArray(4096, '\0')});
    // Status 500 with a valid image body: the status alone must refuse it.
    server.replies.insert(QStringLiteral("/error.png"), {500, {}, cover});
    WebArtwork::Options options = localOptions();
    options.maxBytes = 2048;
    WebArtwork web(options);
    const struct Row {
        const char* name;
        QString path;
    } rows[] = {
        {"a redirect is not followed: the request goes to the player's address only", "/moved"},
        {"bytes that are no image", "/text"},
        {"larger than the cap", "/huge.png"},
        {"an error status", "/error.png"},
        {"missing", "/gone.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(fetched(web, server.url(row.path))->isNull());
    }
    // Checked before the cover is fetched directly: no request for it came through the redirect.
    EXPECT_FALSE(server.requests.contains("/cover.png"));
    EXPECT_FALSE(fetched(web, server.url(QStringLiteral("/cover.png")))->isNull()) << "the cover itself is fine";

    // Plain http elsewhere is never asked.
    WebArtwork strict({});
    const qsizetype before = server.requests.size();
    EXPECT_TRUE(fetched(strict, server.url(QStringLiteral("/cover.png")))->isNull());
    // No request reached the server: strict options refuse the address before any network use.
    EXPECT_EQ(server.requests.size(), before);
}

TEST(WebArtwork, AFetchThatTakesTooLongEnds)
{
    ArtServer server;
    server.replies.insert(QStringLiteral("/slow.png"), {200, {}, pngOf(Qt::red)});
    server.hold = true;
    WebArtwork::Options options = localOptions();
    // 300 ms against a server that holds every request ends the fetch with a null image.
    options.timeoutMs = 300;
    WebArtwork web(options);
    EXPECT_TRUE(fetched(web, server.url(QStringLiteral("/slow.png")))->isNull());
    // Answers the held socket only if it is still open.
    server.release();
}

struct WebStateFixture : ::testing::Test {
    DemoMediaPlayers players;
    ManualDelays delays;
    ArtServer server;
    std::unique_ptr<MediaState> media;
    void SetUp() override
    {
        MediaState::Setup setup;
        setup.players = &players;
        setup.delays = &delays;
        setup.bridgePaths.library = QStringLiteral("/nonexistent/libCorvelNowPlaying.so");
        setup.clock = [] { return 1000.0; };
        setup.webArtwork = localOptions();
        media = std::make_unique<MediaState>(setup);
        server.replies.insert(QStringLiteral("/red.png"), {200, {}, pngOf(Qt::red)});
        server.replies.insert(QStringLiteral("/blue.png"), {200, {}, pngOf(Qt::blue)});
    }
    // Feeds the state one playing reading with the given art address and title, refreshes it and
    // runs pending events once.
    void poll(const QString& artUrl, const QString& title = QStringLiteral("Song"))
    {
        MediaPlayers::Reading r;
        r.service = QStringLiteral("org.mpris.MediaPlayer2.a");
        r.status = QStringLiteral("Playing");
        r.title = title;
        r.artUrl = artUrl;
        players.readings = {r};
        media->refresh();
        QCoreApplication::processEvents();
    }
    // An invalid QColor when there is no artwork, so comparisons with a real colour fail.
    QColor shown() const { return media->artwork().isNull() ? QColor() : media->artwork().pixelColor(0, 0); }
};

TEST_F(WebStateFixture, PolledWebArtworkIsFetchedAndALateOneDropped)
{
    poll(server.url(QStringLiteral("/red.png")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == QColor(Qt::red); }, corvel::test::patienceMs));
    // Kept to show the cache gives back the same artwork later.
    const QString redID = media->artworkID();
    EXPECT_FALSE(redID.isEmpty());

    // The next address is asked; the red cover stays until it comes, and an
    // answer for an address that is no longer current is dropped.
    server.hold = true;
    poll(server.url(QStringLiteral("/blue.png")), QStringLiteral("Next"));
    // Red before and blue now, held; the red cover is still shown meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 2; }, corvel::test::patienceMs));
    EXPECT_EQ(shown(), QColor(Qt::red));
    // A reading with no address clears the artwork at once, without waiting for the held blue
    // answer.
    poll(QString(), QStringLiteral("No cover"));
    EXPECT_TRUE(media->artwork().isNull());
    server.release();
    // Lets the released blue answer arrive before the check.
    QTest::qWait(0);
    // For 300 ms nothing appears: the blue answer came for an address no longer current.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !media->artwork().isNull(); }, 300)) << "the late blue cover is dropped";

    // Back to red: from the cache, without a request.
    poll(server.url(QStringLiteral("/red.png")));
    // Same ID and still two requests: red came from the cache.
    EXPECT_EQ(media->artworkID(), redID);
    EXPECT_EQ(server.requests.size(), 2);
}

TEST_F(WebStateFixture, TheBridgesWebAddressIsFetchedToo)
{
    media->start();
    // A JSON line with a web artwork address; the title is set as it is received, the image
    // arrives later.
    media->bridge().receive("{\"title\":\"Song\",\"playing\":true,\"pid\":0,\"artworkURL\":\"" +
                            server.url(QStringLiteral("/blue.png")).toUtf8() + "\"}\n");
    EXPECT_EQ(media->title(), "Song");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == QColor(Qt::blue); }, corvel::test::patienceMs));

    // The next track with the same address keeps the cover; one without any drops it.
    media->bridge().receive("{\"title\":\"Next\",\"playing\":true,\"pid\":0,\"artworkURL\":\"" +
                            server.url(QStringLiteral("/blue.png")).toUtf8() + "\"}\n");
    // Same address for the next track: the cover stays without a new fetch.
    EXPECT_EQ(shown(), QColor(Qt::blue));
    media->bridge().receive("{\"title\":\"Bare\",\"playing\":true,\"pid\":0}\n");
    EXPECT_TRUE(media->artwork().isNull());
    // One request over all three lines.
    EXPECT_EQ(server.requests, QStringList({"/blue.png"}));
}

} // namespace
