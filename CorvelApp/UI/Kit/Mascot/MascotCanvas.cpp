/*
 * Hosts the mascot as a QML painted item. Each tick of a StepClock calls frame, which limits steps
 * to fps and calls stepTo; stepTo advances the rig and schedules a paint. During its step the rig
 * pulls the pointer through readPointer, which the constructor binds as a lambda. reconsider
 * starts or stops the clock whenever completion, item or window visibility, or reduced motion
 * changes, and followWindow keeps a single visibility connection to the current window. paint
 * reads the rig's pose and draws the body, ear and sprout rasters, then the face, all under one
 * squash, tilt and jump transform.
 */
#include "UI/Kit/Mascot/MascotCanvas.h"

#include "Modules/Apps/PointerTracker.h"
#include "UI/Kit/KitServices.h"
#include "UI/Kit/Mascot/MascotArt.h"
#include "UI/Kit/Mascot/MascotFace.h"
#include "UI/Kit/Tokens/Motion.h"

#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>

#include <cmath>

namespace {

// The art's canvas, in art units.
constexpr double artWidth = 728;
constexpr double artHeight = 784;
// 1 January 2001 in seconds since the epoch.
constexpr double referenceDate = 978307200;

MascotMode modeOf(int value)
{
    switch (value) {
    case QmlMascotMode::Listening:
        return MascotMode::listening;
    case QmlMascotMode::Thinking:
        return MascotMode::thinking;
    case QmlMascotMode::Speaking:
        return MascotMode::speaking;
    default:
        return MascotMode::idle;
    }
}

static_assert(int(QmlMascotMode::Idle) == int(MascotMode::idle) &&
              int(QmlMascotMode::Speaking) == int(MascotMode::speaking));

} // namespace

// The rig calls back into this item for the pointer, so readPointer runs inside every rig step.
// The clock's initial interval is replaced from m_fps in the body.
MascotCanvas::MascotCanvas(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_rig([this](MascotRig::Pointer& into) { return readPointer(into); }),
      m_frames(1.0 / 30), m_clock(&MascotCanvas::wallSeconds), m_artFolder(MascotArt::builtIn),
      m_name(QStringLiteral("Pemble"))
{
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
    setImplicitSize(m_size, m_size);
    m_frames.setInterval(1.0 / m_fps);
    connect(&m_frames, &StepClock::ticked, this, &MascotCanvas::frame);
}

MascotCanvas::~MascotCanvas() = default;

double MascotCanvas::wallSeconds()
{
    // Milliseconds since the Unix epoch, divided by 1000, minus the reference gives seconds
    // counted from 2001, the time base the rig and poke receive.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - referenceDate;
}

void MascotCanvas::setMode(int mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
    // spoken is built from the mode, so any mode change must also announce spokenChanged.
    Q_EMIT spokenChanged();
}

void MascotCanvas::setLevel(double level)
{
    if (m_level == level)
        return;
    m_level = level;
    Q_EMIT levelChanged();
}

void MascotCanvas::setMascotSize(double size)
{
    // The equality test comes first, but NaN never equals anything, so NaN still reaches the
    // isfinite check and is rejected, as are infinities and negatives.
    if (m_size == size || !std::isfinite(size) || size < 0)
        return;
    m_size = size;
    setImplicitSize(size, size);
    Q_EMIT sizeChanged();
    update();
}

void MascotCanvas::setTappable(bool tappable)
{
    if (m_tappable == tappable)
        return;
    m_tappable = tappable;
    // Without a tap of its own the mascot lets presses through to what holds it.
    setAcceptedMouseButtons(tappable ? Qt::LeftButton : Qt::NoButton);
    Q_EMIT tappableChanged();
}

void MascotCanvas::setFps(double fps)
{
    if (m_fps == fps)
        return;
    m_fps = fps;
    // An fps of zero or less is stored but leaves the clock interval as it was; frame then uses a
    // zero interval, so every tick steps.
    if (fps > 0)
        m_frames.setInterval(1.0 / fps);
    Q_EMIT fpsChanged();
}

PointerTracker* MascotCanvas::tracker() const
{
    return m_tracker.data();
}

void MascotCanvas::setTracker(PointerTracker* tracker)
{
    if (m_tracker == tracker)
        return;
    // Because this is a QPointer, a destroyed tracker reads as null in readPointer, which then
    // falls back to the cursor.
    m_tracker = tracker;
    Q_EMIT trackerChanged();
}

void MascotCanvas::setArtFolder(const QString& folder)
{
    if (m_artFolder == folder)
        return;
    m_artFolder = folder;
    Q_EMIT artFolderChanged();
    // Only a repaint is needed: the pose does not depend on the art, and paint asks MascotArt for
    // the new folder's layers.
    update();
}

void MascotCanvas::setAssistantName(const QString& name)
{
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT spokenChanged();
}

QString MascotCanvas::spokenName(const QString& name, int mode)
{
    switch (mode) {
    case QmlMascotMode::Listening:
        return name + QStringLiteral(" is listening");
    case QmlMascotMode::Thinking:
        return name + QStringLiteral(" is thinking");
    case QmlMascotMode::Speaking:
        return name + QStringLiteral(" is speaking");
    default:
        return name;
    }
}

bool MascotCanvas::running() const
{
    return m_frames.running();
}

void MascotCanvas::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    // Outside a QML engine m_motion stays null, and reconsider then treats reduced motion as off.
    if (QQmlEngine* engine = qmlEngine(this)) {
        m_motion = &KitServices::of(engine).motion();
        connect(m_motion, &Motion::changed, this, &MascotCanvas::reconsider);
    }
    // The first pose, so a still mascot is drawn too.
    stepTo(m_clock());
    followWindow(window());
}

void MascotCanvas::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickPaintedItem::itemChange(change, data);
    // A scene change carries the new window, which is null when the item leaves one; followWindow
    // then drops the old connection.
    if (change == ItemSceneChange)
        followWindow(data.window);
    else if (change == ItemVisibleHasChanged)
        reconsider();
}

void MascotCanvas::followWindow(QQuickWindow* window)
{
    if (m_window != window) {
        // The old window's connection is dropped before the new one is made, so a stale window can
        // no longer trigger reconsider. reconsider runs even when the window is unchanged.
        disconnect(m_windowVisible);
        m_window = window;
        if (window)
            m_windowVisible = connect(window, &QWindow::visibleChanged, this, &MascotCanvas::reconsider);
    }
    reconsider();
}

void MascotCanvas::reconsider()
{
    const bool reduced = m_motion && m_motion->reduced();
    const bool wanted = isComponentComplete() && isVisible() && m_window && m_window->isVisible() && !reduced;
    const bool was = running();
    // Clearing the last frame time on start means the first tick after a pause is not throttled
    // against a time from before the pause.
    if (wanted && !was)
        m_lastFrame.reset();
    m_frames.setRunning(wanted);
    // runningChanged fires only on an actual start or stop, not on every reconsider.
    if (was != running())
        Q_EMIT runningChanged();
}

void MascotCanvas::frame()
{
    const double now = m_clock();
    // At most `fps` steps a second; a frame a little early still counts.
    const double interval = m_fps > 0 ? 1.0 / m_fps : 0;
    // At 30 fps the interval is 0.0333 s and the cutoff is 0.03 s: a tick 0.031 s after the last
    // step steps, while one 0.025 s after is skipped. With no last frame the tick always steps.
    if (m_lastFrame && now - *m_lastFrame < interval * 0.9)
        return;
    stepTo(now);
}

void MascotCanvas::stepTo(double now)
{
    // Recording the time here lets steps made directly by tests or componentComplete also reset
    // frame's throttle.
    m_lastFrame = now;
    m_rig.step(now, modeOf(m_mode), m_level, m_size);
    ++m_steps;
    update();
}

bool MascotCanvas::readPointer(MascotRig::Pointer& into) const
{
    // The panel's own tracking is the better source while it knows the place,
    // then where the input layer last saw the pointer; only without either is
    // the server asked (a round trip each step).
    std::optional<QPointF> inPanel;
    std::optional<QPointF> desktop;
    if (m_tracker) {
        if (m_window)
            inPanel = m_tracker->location();
        desktop = m_tracker->desktop();
    }
    // The tracker's in-panel location is relative to the window, so the window's position is added
    // to make it a desktop point. inPanel is only set when m_window exists, so that dereference is
    // guarded.
    const QPointF at = inPanel   ? QPointF(m_window->position()) + *inPanel
                       : desktop ? *desktop
                                 : QPointF(QCursor::pos());
    into.at = {at.x(), at.y()};
    const QList<QScreen*> screens = QGuiApplication::screens();
    into.screens.clear();
    // The primary screen goes first because the rig falls back to the first screen when the
    // pointer lies on none of them.
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) {
        const QRect g = primary->geometry();
        into.screens.push_back({double(g.x()), double(g.y()), double(g.width()), double(g.height())});
    }
    for (QScreen* screen : screens) {
        if (screen == primary)
            continue;
        const QRect g = screen->geometry();
        into.screens.push_back({double(g.x()), double(g.y()), double(g.width()), double(g.height())});
    }
    // The source always reports success, so the rig treats the pointer as known whenever its
    // coordinates are finite.
    return true;
}

void MascotCanvas::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press is what routes the matching release to this item; ignoring it lets the
    // press reach the items underneath.
    if (!m_tappable) {
        event->ignore();
        return;
    }
    event->accept();
}

void MascotCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tappable) {
        event->ignore();
        return;
    }
    event->accept();
    // A release outside the item, after dragging off, is swallowed without poking.
    if (!contains(event->position()))
        return;
    // The tap uses the same clock as the frames, so the rig's deadlines and counts for taps line
    // up with its steps.
    m_rig.poke(m_clock());
    if (QQmlEngine* engine = qmlEngine(this))
        KitServices::of(engine).playCue(QStringLiteral("tap"));
}

void MascotCanvas::paint(QPainter* painter)
{
    const MascotRig::Pose& pose = m_rig.pose();
    const double size = m_size;
    // The figure keeps the art's aspect ratio at full height: with size 25 it is 25 * 728 / 784,
    // about 23.2 wide, centred in a 25x25 square at the item's centre.
    const double figureWidth = size * artWidth / artHeight;
    const QRectF square((width() - size) / 2, (height() - size) / 2, size, size);
    const QRectF figure(square.center().x() - figureWidth / 2, square.top(), figureWidth, size);
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // At a device pixel ratio of 2, the 23.2x25 figure asks for a 46x50 raster, with toSize
    // rounding each side, so the layers are rasterised at device resolution.
    const QSize pixels = (figure.size() * dpr).toSize();

    QPainter& p = *painter;
    p.save();
    // The layers' pictures get a transparent pixel around them, so their
    // turned edges need no antialiasing: with it every edge pixel is a span
    // of its own, and Qt shares the spans of each picture out to its thread
    // pool, waking it 30 times a second for a 28-point drawing. The face's
    // strokes keep it.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Squash and tilt about a point near the feet, then the jump.
    const QPointF feet(figure.left() + 0.5 * figureWidth, figure.top() + 0.97 * size);
    // hop is in art units; multiplying by size / artHeight converts it to item units, so a hop of
    // 76 on a 25-high mascot lifts it about 2.4.
    p.translate(0, -pose.hop * size / artHeight);
    p.translate(feet);
    p.rotate(pose.tilt);
    p.scale(pose.sx, pose.sy);
    p.translate(-feet);

    // The figure grown by the layers' transparent pixel on each side.
    const double padX = figure.width() / std::max(1, pixels.width());
    const double padY = figure.height() / std::max(1, pixels.height());
    const QRectF padded = figure.adjusted(-padX, -padY, padX, padY);
    const QImage body = MascotArt::layer(m_artFolder, QStringLiteral("base"), pixels, 1);
    // Without a readable base layer a green ellipse stands in for the body, and the face is still
    // drawn on it.
    if (body.isNull()) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(46, 194, 126));
        p.drawEllipse(figure.adjusted(0.12 * figureWidth, 0.22 * size, -0.12 * figureWidth, -0.05 * size));
        p.restore();
    } else {
        p.drawImage(padded, body);
    }
    // Each layer is a full-canvas picture drawn into the same padded rect and rotated about a
    // pivot given as a fraction of the figure. Missing layers are simply skipped.
    const auto turned = [&](const QString& name, double degrees, QPointF pivot) {
        const QImage image = MascotArt::layer(m_artFolder, name, pixels, 1);
        if (image.isNull())
            return;
        const QPointF at(figure.left() + pivot.x() * figureWidth, figure.top() + pivot.y() * size);
        p.save();
        p.translate(at);
        p.rotate(degrees);
        p.translate(-at);
        p.drawImage(padded, image);
        p.restore();
    };
    turned(QStringLiteral("earL"), pose.earL, QPointF(0.2, 0.3705));
    turned(QStringLiteral("earR"), pose.earR, QPointF(0.7981, 0.3705));
    turned(QStringLiteral("pemble"), pose.pemble, QPointF(0.4981, 0.1857));

    // The face is drawn in art units scaled by figureWidth / artWidth, under the body's transform,
    // so it hops, tilts and squashes with the figure.
    p.translate(figure.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    MascotFace::draw(p, pose, figureWidth / artWidth);
    p.restore();
}
