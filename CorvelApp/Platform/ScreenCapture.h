#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QScreen;

// One screenshot: the JPEG, its Base64 text, its size in pixels, the screen's
// points per pixel and the screen's bounds in points.
struct ScreenShot {
    QString base64;
    QByteArray jpeg;
    int w = 0;
    int h = 0;
    double scale = 1;
    QRectF bounds;
    int quality = 0; // the JPEG quality the size limit allowed
};

// Looks at the screen under the pointer for the computer agent.
class ScreenSource {
public:
    enum class Failure { noDisplay, encode, grab };
    struct Result {
        std::optional<ScreenShot> shot;
        Failure failure = Failure::grab;
    };
    virtual ~ScreenSource() = default;
    // Chooses the screen under the pointer (else the primary one) for the next shots.
    virtual void pick() = 0;
    // A screenshot `width` pixels wide; the answer comes later, on the GUI thread.
    virtual void screenshot(int width, std::function<void(Result)> done) = 0;
};

namespace ScreenShots {

// The JPEG qualities tried in turn until the Base64 text fits.
inline constexpr int qualities[] = {65, 50, 38, 28};
inline constexpr qsizetype base64Limit = 1'900'000;

// The height of a picture `width` wide of a screen of `bounds`: rounded, at least 1.
int heightFor(const QRectF& bounds, int width);
// The image scaled to `width` and encoded with the first quality whose Base64
// text has at most `limit` characters; none when no quality fits.
std::optional<ScreenShot> encode(const QImage& image, const QRectF& bounds, int width,
                                 qsizetype limit = base64Limit);
// A 16 x 16 dark grey picture for a run that may not look at the screen.
ScreenShot placeholder();

} // namespace ScreenShots

// The screens through Qt: on X11 the root window of the chosen screen, which
// shows every window, this app's too, so `hideOwn` is told to hide the app's
// windows for the grab and to show them again after it. Encoding runs off the
// GUI thread. Without a screen every shot fails with noDisplay.
class QtScreenCapture final : public QObject, public ScreenSource {
    Q_OBJECT
public:
    explicit QtScreenCapture(QObject* parent = nullptr);
    std::function<void(bool hide)> hideOwn;
    void pick() override;
    void screenshot(int width, std::function<void(Result)> done) override;

    // How long the app's windows stay hidden before the grab.
    int hideMs = 120;

private:
    void grab(QScreen* screen, int width, std::function<void(Result)> done);
    QPointer<QScreen> m_screen;
};
