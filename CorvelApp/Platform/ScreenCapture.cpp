/*
 * Turns a screen grab into a JPEG whose Base64 text fits a size limit, and drives the grab of the
 * chosen screen. screenshot() settles the screen, optionally hides the app's windows for hideMs,
 * then grab() takes the pixmap, shows the windows again and hands scaling and encoding to
 * BackgroundWork. Failures are delivered through zero timers, so `done` does not run inside
 * screenshot() for them.
 */
#include "Platform/ScreenCapture.h"

#include "Platform/BackgroundWork.h"

#include <QBuffer>
#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace ScreenShots {

int heightFor(const QRectF& bounds, int width)
{
    // A zero or negative width would divide by zero; 1 keeps the scaled image valid.
    if (bounds.width() <= 0)
        return 1;
    // Keeps the screen's aspect ratio: bounds 1920 x 1080 at width 1280 give 1080 * 1280 / 1920 =
    // 720.
    return std::max(1, int(std::lround(bounds.height() * width / bounds.width())));
}

std::optional<ScreenShot> encode(const QImage& image, const QRectF& bounds, int width, qsizetype limit)
{
    if (image.isNull() || width <= 0)
        return std::nullopt;
    const QImage scaled =
        image.scaled(width, heightFor(bounds, width), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB888);
    // Each try re-encodes the same scaled image at a lower quality; a failed save ends the search
    // instead of trying the next quality.
    for (const int quality : qualities) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!scaled.save(&buffer, "JPEG", quality))
            return std::nullopt;
        const QByteArray base64 = jpeg.toBase64();
        if (base64.size() > limit)
            continue;
        ScreenShot shot;
        shot.base64 = QString::fromLatin1(base64);
        shot.jpeg = jpeg;
        shot.w = scaled.width();
        shot.h = scaled.height();
        // Screen points per shot pixel: bounds 1920 wide and a shot 1280 wide give 1.5, so shot
        // pixel x maps back to x * 1.5 points.
        shot.scale = bounds.width() / shot.w;
        shot.bounds = bounds;
        shot.quality = quality;
        return shot;
    }
    // Not even the lowest quality fit the limit.
    return std::nullopt;
}

ScreenShot placeholder()
{
    QImage image(16, 16, QImage::Format_RGB888);
    image.fill(QColor::fromRgbF(0.1f, 0.1f, 0.1f));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 50);
    ScreenShot shot;
    shot.jpeg = jpeg;
    shot.base64 = QString::fromLatin1(jpeg.toBase64());
    shot.w = 16;
    shot.h = 16;
    shot.scale = 1;
    shot.bounds = QRectF(0, 0, 16, 16);
    shot.quality = 50;
    return shot;
}

} // namespace ScreenShots

QtScreenCapture::QtScreenCapture(QObject* parent) : QObject(parent) {}

void QtScreenCapture::pick()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    m_screen = screen ? screen : QGuiApplication::primaryScreen();
}

void QtScreenCapture::screenshot(int width, std::function<void(Result)> done)
{
    // Falls back to the primary screen when pick() was never called or the picked screen has gone,
    // which nulls the QPointer.
    QScreen* screen = m_screen ? m_screen.data() : QGuiApplication::primaryScreen();
    if (!screen) {
        QTimer::singleShot(0, this, [done] { done({std::nullopt, Failure::noDisplay}); });
        return;
    }
    if (!hideOwn) {
        grab(screen, width, std::move(done));
        return;
    }
    // The server shows what lies below the app's windows only once they are
    // unmapped and the windows below have drawn again.
    hideOwn(true);
    // The QPointer catches a screen removed during the wait; the windows are shown again before
    // noDisplay is reported.
    QTimer::singleShot(hideMs, this,
                       [this, screen = QPointer<QScreen>(screen), width, done = std::move(done)] {
                           if (!screen) {
                               hideOwn(false);
                               done({std::nullopt, Failure::noDisplay});
                               return;
                           }
                           grab(screen, width, done);
                       });
}

void QtScreenCapture::grab(QScreen* screen, int width, std::function<void(Result)> done)
{
    const QPixmap pixmap = screen->grabWindow(0);
    // The windows come back right after the grab, before encoding, so they stay hidden as briefly
    // as possible.
    if (hideOwn)
        hideOwn(false);
    if (pixmap.isNull()) {
        QTimer::singleShot(0, this, [done] { done({std::nullopt, Failure::grab}); });
        return;
    }
    const QRectF bounds = screen->geometry();
    // The task gets its own QImage, so the pixmap may go; `encode` as the failure is read only
    // when the shot is empty.
    const bool queued = BackgroundWork::shared().run(
        this, [image = pixmap.toImage(), bounds, width] { return ScreenShots::encode(image, bounds, width); },
        [done](const std::optional<ScreenShot>& shot) {
            done({shot, Failure::encode});
        });
    // The app's workers are full: no shot this time, as when one cannot be
    // encoded; the agent looks again a moment later.
    if (!queued)
        QTimer::singleShot(0, this, [done] { done({std::nullopt, Failure::encode}); });
}
