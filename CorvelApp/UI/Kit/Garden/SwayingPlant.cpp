/*
 * Rocks a plant drawing about a point near its foot by turning a picture drawn once. A single-shot
 * timer fires only when the tilt has moved the farthest drawn corner by stepPixels. Sway's free
 * functions give the eased tilt for a time and the time of the next step. step() reads the clock,
 * sets the tilt and returns the wait for the timer. reconsider() starts or pauses the clock from
 * visibility, the window's sight and reduced motion, and keeps the phase across pauses. Each new
 * tilt marks the frame stale; handOver(), before the window synchronises, or updatePaintNode()
 * then draws it and gives the image node a new texture.
 */
#include "UI/Kit/Garden/SwayingPlant.h"

#include "UI/Kit/KitServices.h"
#include "UI/Kit/Tokens/Motion.h"
#include "UI/Kit/Widgets/WindowSight.h"

#include <QPainter>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace {

// Qt's InOutQuad and its inverse, on 0-1.
double ease(double u)
{
    // Piecewise quadratic that meets at 0.5 from both sides: u = 0.25 gives 0.125 and u = 0.75
    // gives 0.875.
    return u < 0.5 ? 2 * u * u : 1 - 2 * (1 - u) * (1 - u);
}

// Undoes ease on each half: uneased(0.125) = sqrt(0.0625) = 0.25. nextStep uses it to find when a
// given share of the turn is reached.
double uneased(double e)
{
    return e < 0.5 ? std::sqrt(e / 2) : 1 - std::sqrt((1 - e) / 2);
}

// A monotonic clock, so setting the wall clock never makes the sway jump.
double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int milliseconds(double seconds)
{
    // Rounding up keeps the timer from firing before the step is due. The floor of 1 ms stops a
    // zero wait from becoming a busy timer. Example: 0.0123 s gives 13 ms.
    return std::clamp(int(std::ceil(seconds * 1000)), 1, 24 * 3600 * 1000);
}

// Qt's raster engine shares a fill of 96 rows or more out to its thread pool
// and waits for it: for a picture this size that wakes two threads several
// times a frame and costs more than the fill. The turned picture is drawn in
// bands below that.
constexpr int bandRows = 88;

} // namespace

namespace Sway {

// A zero, negative or NaN half, or a non-finite time, gives the starting tilt. Otherwise time is
// counted in halves: even halves rise from −amplitude to +amplitude and odd halves fall back, each
// eased. With the default swing (1.3°, 3.4 s), 5.1 s is half 1 at u = 0.5, so e = 0.5, falling,
// which gives 0°.
double angle(const Swing& swing, double seconds)
{
    if (!(swing.half > 0) || !std::isfinite(seconds))
        return -swing.amplitude;
    // Negative times count as the start, at −amplitude.
    seconds = std::max(0.0, seconds);
    const double halves = std::floor(seconds / swing.half);
    const double e = ease(std::clamp(seconds / swing.half - halves, 0.0, 1.0));
    const bool rising = std::fmod(halves, 2) == 0;
    return rising ? -swing.amplitude + 2 * swing.amplitude * e : swing.amplitude - 2 * swing.amplitude * e;
}

int steps(const Swing& swing, double reach, double pixels)
{
    // Over a half swing a point `reach` away travels reach × 2·amplitude in radians. With 1.3°
    // that is 0.0454 rad, so a reach of 200 px gives 9.08 px, and 0.25 px per step gives 37 steps.
    // A negative reach counts as 0, which gives an arc of 0 and, after the clamp, 1 step.
    const double arc = 2 * swing.amplitude * std::numbers::pi / 180 * std::max(0.0, reach);
    if (!(pixels > 0) || !std::isfinite(arc))
        return 1;
    return std::clamp(int(std::ceil(arc / pixels)), 1, 100000);
}

// The steps are equal shares k/steps of the eased progress within the current half. uneased turns
// each share back into a time, so the steps crowd mid-swing. An invalid half or time returns
// `seconds` itself, so the caller's wait is 0 and milliseconds() stretches it to 1 ms.
double nextStep(const Swing& swing, int steps, double seconds)
{
    if (!(swing.half > 0) || !std::isfinite(seconds))
        return seconds;
    steps = std::max(1, steps);
    seconds = std::max(0.0, seconds);
    const double start = std::floor(seconds / swing.half) * swing.half;
    const double made = ease(std::clamp((seconds - start) / swing.half, 0.0, 1.0));
    // floor(made × steps) is the step already reached, so the search starts at the one after it.
    // Example: 2 steps of 3.4 s at 0 s give 1.7 s; at 1.7 s made is 0.5, k starts at 2, and the
    // result is 3.4 s.
    for (int k = int(std::floor(made * steps)) + 1; k <= steps; ++k) {
        const double at = start + swing.half * uneased(double(k) / steps);
        // The 1e-9 s slack keeps a step that is due exactly now from being returned again and
        // firing twice.
        if (at > seconds + 1e-9)
            return at;
    }
    // At the turn itself: the first step of the next half.
    return start + swing.half + swing.half * uneased(1.0 / steps);
}

} // namespace Sway

SwayingPlant::SwayingPlant(QQuickItem* parent) : QQuickItem(parent), m_clock(&steadySeconds)
{
    setFlag(ItemHasContents);
    m_timer.setSingleShot(true);
    // The steps are timed to the angle they reach: a precise timer does not
    // fire early, which would cost a frame for a sliver of a step.
    m_timer.setTimerType(Qt::PreciseTimer);
    // The handler rearms itself only while m_running, so once reconsider() stops the sway the
    // chain of timeouts ends.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const double wait = step();
        if (m_running)
            m_timer.start(milliseconds(wait));
    });
}

// The node belongs to the scene graph, which deletes it.
SwayingPlant::~SwayingPlant() = default;

void SwayingPlant::setStage(int stage)
{
    if (m_inputs.stage == stage)
        return;
    // The spoken property notifies on stageChanged too, so this one signal refreshes both.
    m_inputs.stage = stage;
    inputsChanged();
    Q_EMIT stageChanged();
}

void SwayingPlant::setSpecies(int species)
{
    if (m_inputs.species == species)
        return;
    m_inputs.species = species;
    inputsChanged();
    Q_EMIT speciesChanged();
}

void SwayingPlant::setGround(bool ground)
{
    if (m_inputs.ground == ground)
        return;
    m_inputs.ground = ground;
    inputsChanged();
    Q_EMIT groundChanged();
}

QString SwayingPlant::spoken() const
{
    return PlantArt::spokenOf(m_inputs.stage);
}

void SwayingPlant::setMargin(double margin)
{
    // Negative, NaN and infinite margins all become 0, so plantRect() never gets a negative or
    // undefined inset.
    margin = std::isfinite(margin) ? std::max(0.0, margin) : 0.0;
    if (m_margin == margin)
        return;
    m_margin = margin;
    inputsChanged();
    Q_EMIT marginChanged();
}

void SwayingPlant::setClock(std::function<double()> clock)
{
    // m_start is taken from the new clock, so a running sway measures its phase from now. The
    // pending timer is left as it was.
    m_clock = std::move(clock);
    m_phase = 0;
    m_start = m_clock();
}

QRectF SwayingPlant::plantRect() const
{
    // Both sizes stop at 0, so a margin wider than half the item leaves an empty square, which
    // picture() treats as nothing to draw.
    const double w = std::max(0.0, width() - 2 * m_margin);
    const double h = std::max(0.0, height() - 2 * m_margin);
    return {m_margin, m_margin, w, h};
}

QPointF SwayingPlant::pivot() const
{
    const QRectF plant = plantRect();
    // Example: a 112×112 item with margin 6 gives a 100×100 square at (6, 6) and a pivot at (56,
    // 96).
    return {plant.left() + 0.5 * plant.width(), plant.top() + 0.9 * plant.height()};
}

double SwayingPlant::scale() const
{
    return m_window ? m_window->effectiveDevicePixelRatio() : 1.0;
}

const GardenDrawing& SwayingPlant::drawing()
{
    // Made on first use and cleared by inputsChanged(), so a burst of property changes builds the
    // drawing only once.
    if (!m_drawing)
        m_drawing = PlantArt::drawingOf(m_inputs, plantRect().size());
    return *m_drawing;
}

int SwayingPlant::stepsPerHalf()
{
    const QRectF plant = plantRect();
    // The drawing's bounds are placed in item coordinates the same way picture() paints them. The
    // farthest corner from the pivot then bounds how far any drawn pixel moves.
    const QRectF drawn =
        GardenDraw::bounds(drawing()).translated(plant.topLeft() + PlantArt::originOf(plant.size()));
    if (drawn.isEmpty())
        return 1;
    const QPointF at = pivot();
    double reach = 0;
    for (const QPointF corner : {drawn.topLeft(), drawn.topRight(), drawn.bottomLeft(), drawn.bottomRight()})
        reach = std::max(reach, std::hypot(corner.x() - at.x(), corner.y() - at.y()));
    // reach is converted to device pixels, so a denser screen cuts the swing into more steps.
    return Sway::steps(swing, reach * scale(), stepPixels);
}

double SwayingPlant::step()
{
    // While paused, the stored phase is used, so a test calling step() sees the tilt the sway
    // stopped at.
    const double phase = m_running ? m_clock() - m_start : m_phase;
    setAngle(Sway::angle(swing, phase));
    return Sway::nextStep(swing, stepsPerHalf(), phase) - phase;
}

void SwayingPlant::setAngle(double angle)
{
    // An unchanged tilt asks for no frame and emits nothing.
    if (m_angle == angle)
        return;
    m_angle = angle;
    m_frameStale = true;
    // Without a node yet the item is drawn the usual way; with one, only the
    // window is asked for a frame (see the class comment).
    if (m_node && m_window)
        m_window->update();
    else
        update();
    Q_EMIT angleChanged();
}

void SwayingPlant::inputsChanged()
{
    // Clearing both caches makes the drawing and the picture be rebuilt at the new size or scale.
    // Calling update() marks the item dirty, so updatePaintNode() runs.
    m_drawing.reset();
    m_picture = {};
    m_frameStale = true;
    update();
}

void SwayingPlant::componentComplete()
{
    QQuickItem::componentComplete();
    // Without a QML engine m_motion stays null, and reduced motion never applies.
    if (QQmlEngine* engine = qmlEngine(this)) {
        m_motion = &KitServices::of(engine).motion();
        connect(m_motion, &Motion::changed, this, &SwayingPlant::reconsider);
    }
    // The component is now complete, so the reconsider() inside followWindow() can start the sway.
    followWindow(window());
}

void SwayingPlant::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange)
        followWindow(data.window);
    else if (change == ItemVisibleHasChanged)
        reconsider();
    else if (change == ItemDevicePixelRatioHasChanged)
        inputsChanged();
}

void SwayingPlant::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move alone keeps the picture, because the frame is drawn in item coordinates.
    if (newGeometry.size() != oldGeometry.size())
        inputsChanged();
}

void SwayingPlant::followWindow(QQuickWindow* window)
{
    // On a new window the old node pointer and all three connections belong to the old one.
    // reconsider() runs in either case.
    if (m_window != window) {
        forgetNode();
        disconnect(m_sightChanged);
        disconnect(m_beforeSync);
        disconnect(m_invalidated);
        m_window = window;
        m_sight = WindowSight::of(window);
        if (window) {
            m_sightChanged = connect(m_sight, &WindowSight::seenChanged, this, &SwayingPlant::reconsider);
            // Both come from the thread that renders, while the GUI thread waits.
            m_beforeSync =
                connect(window, &QQuickWindow::beforeSynchronizing, this, &SwayingPlant::handOver, Qt::DirectConnection);
            m_invalidated = connect(window, &QQuickWindow::sceneGraphInvalidated, this, &SwayingPlant::forgetNode,
                                    Qt::DirectConnection);
        }
        inputsChanged();
    }
    reconsider();
}

void SwayingPlant::reconsider()
{
    const bool reduced = m_motion && m_motion->reduced();
    if (reduced) {
        m_phase = 0;
        setAngle(-swing.amplitude);
    }
    // Reduced motion wins even when everything else allows the sway, and each call then resets the
    // tilt to −amplitude.
    const bool wanted = isComponentComplete() && isVisible() && m_sight && m_sight->seen() && !reduced;
    if (wanted == m_running)
        return;
    m_running = wanted;
    if (wanted) {
        // Backdating the start by the stored phase makes the sway go on from where it paused.
        m_start = m_clock() - m_phase;
        m_timer.start(milliseconds(step()));
    } else {
        m_phase = m_clock() - m_start;
        m_timer.stop();
    }
    Q_EMIT swayingChanged();
}

const QImage& SwayingPlant::picture()
{
    const double s = scale();
    // The cache holds while the scale is unchanged. An empty square leaves a null picture, so the
    // next call tries again.
    if (!m_picture.isNull() && m_pictureScale == s)
        return m_picture;
    m_picture = {};
    m_pictureScale = s;
    const QRectF plant = plantRect();
    if (plant.isEmpty())
        return m_picture;
    const GardenDrawing& shapes = drawing();
    // The square is rounded up to device pixels, plus 2 for a one-pixel transparent border on each
    // side: 100 points at scale 1.5 give 152 pixels.
    const QSize pixels(int(std::ceil(plant.width() * s)) + 2, int(std::ceil(plant.height() * s)) + 2);
    m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_picture.fill(Qt::transparent);
    QPainter painter(&m_picture);
    painter.translate(1, 1);
    painter.scale(s, s);
    painter.translate(PlantArt::originOf(plant.size()));
    GardenDraw::paint(painter, shapes);
    painter.end();
    ++m_pictures;
    return m_picture;
}

void SwayingPlant::drawFrame()
{
    // The flag is cleared and the number advanced even when the frame ends up empty. A null frame
    // is never shown, because showFrame() skips it.
    m_frameStale = false;
    ++m_frameNumber;
    const double s = scale();
    const QSize pixels(int(std::ceil(width() * s)), int(std::ceil(height() * s)));
    if (pixels.isEmpty()) {
        m_frame = {};
        return;
    }
    // The frame covers the whole item, margin included, so the turned plant has room. The buffer
    // is reused while its size holds.
    if (m_frame.size() != pixels)
        m_frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_frame.fill(Qt::transparent);
    const QImage& image = picture();
    if (image.isNull())
        return;
    QPainter painter(&m_frame);
    // The picture's transparent border smooths its turned edges, so they
    // need no antialiasing: with it every edge pixel is a span of its own.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF at = pivot() * s;
    const QTransform turn = QTransform::fromTranslate(at.x(), at.y()).rotate(m_angle).translate(-at.x(), -at.y());
    // The picture's top-left corner in device pixels, one pixel up and to the left to account for
    // its border.
    const QPointF corner = plantRect().topLeft() * s - QPointF(1, 1);
    // Example: 300 rows need 4 bands, and 300 / 4 rounds up to 75 rows each, every band below
    // bandRows.
    const int bands = std::max(1, int(std::ceil(pixels.height() / double(bandRows))));
    const int rows = int(std::ceil(pixels.height() / double(bands)));
    for (int top = 0; top < pixels.height(); top += rows) {
        // The clip is set under the identity transform so it is in frame pixels, and only then is
        // the turn applied for the drawing.
        painter.setTransform(QTransform());
        painter.setClipRect(QRect(0, top, pixels.width(), rows));
        painter.setTransform(turn);
        painter.drawImage(corner, image);
    }
}

void SwayingPlant::handOver()
{
    // Nothing happens without a node to show the frame in, or when the node already has the
    // current frame.
    if (!m_node || !m_frameStale || !m_window)
        return;
    drawFrame();
    showFrame();
}

void SwayingPlant::showFrame()
{
    // Comparing frame numbers keeps the same frame from being uploaded as a texture twice.
    if (!m_node || !m_window || m_frame.isNull() || m_shownNumber == m_frameNumber)
        return;
    QSGTexture* texture = m_window->createTextureFromImage(m_frame);
    // The node owns its texture and deletes the one it had.
    m_node->setTexture(texture);
    m_node->setSourceRect(QRectF(QPointF(), texture->textureSize()));
    m_shownNumber = m_frameNumber;
}

QSGNode* SwayingPlant::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(oldNode);
    if (m_frameStale)
        drawFrame();
    // With no frame or no window the node is deleted and forgotten, so the item draws nothing
    // until a frame exists.
    if (m_frame.isNull() || !m_window) {
        delete node;
        forgetNode();
        return nullptr;
    }
    if (!node) {
        node = m_window->createImageNode();
        node->setOwnsTexture(true);
        // One texture pixel a device pixel. Filtered, the software renderer
        // would draw it through the raster engine's thread pool as well.
        node->setFiltering(QSGTexture::Nearest);
        // A new node shows nothing yet, so the shown number is reset and showFrame() gives it the
        // current frame.
        m_shownNumber = 0;
    }
    m_node = node;
    showFrame();
    const double s = scale();
    // The node's rect is in item units: frame pixels divided by the pixel ratio.
    node->setRect(QRectF(0, 0, m_frame.width() / s, m_frame.height() / s));
    return node;
}

void SwayingPlant::releaseResources()
{
    forgetNode();
    QQuickItem::releaseResources();
}

void SwayingPlant::forgetNode()
{
    // Marking the frame stale makes the next node get a freshly drawn frame, and resetting the
    // shown number makes showFrame() upload it.
    m_node = nullptr;
    m_shownNumber = 0;
    m_frameStale = true;
}
