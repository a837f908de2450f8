/*
 * Shows a control's help text in one shared top-level tooltip window. While a tip is wanted, the
 * control's attached HelpTip object waits out its delay on a single-shot timer, then asks the
 * engine's HelpTipWindow to show its text. The window sizes itself to the wrapped text, places
 * itself with HelpTipRules::place, and emits ownerChanged when the control it serves changes. Each
 * attached object listens to that signal and keeps its shown property true only while the window
 * belongs to its control, so a newer tip that takes the window over clears the older one's shown.
 */
#include "UI/Kit/Widgets/HelpTip.h"

#include "Panel/CorvelPanel.h"
#include "UI/Kit/KitServices.h"
#include "UI/Kit/Tokens/Palette.h"
#include "UI/Kit/Tokens/Typo.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace HelpTipRules {

QRect place(const QRectF& control, QSizeF size, QPointF pointer, const QRect& screen)
{
    const double w = size.width();
    const double h = size.height();
    const double left = screen.left() + gap;
    const double right = screen.left() + screen.width() - gap - w;
    // std::max keeps the upper bound at least as large as the lower one, so a tip wider than the
    // screen starts gap from the left edge instead of handing clamp a reversed range.
    const double x = std::clamp(control.center().x() - w / 2, left, std::max(left, right));
    // Below the control, and below the pointer's arrow when the pointer is on it.
    double bottom = control.bottom();
    if (control.contains(pointer))
        bottom = std::max(bottom, pointer.y() + pointerArrow);
    // Example: screen 1920×1080 at the origin, control at (100, 500) sized 40×20, tip 100×30,
    // pointer at (110, 510). Then x = 70, bottom = max(520, 530) = 530 and y = 534, giving
    // QRect(70, 534, 100, 30).
    double y = bottom + gap;
    if (y + h > screen.top() + screen.height() - gap)
        y = control.top() - gap - h;
    return QRect(int(std::round(x)), int(std::round(y)), int(std::ceil(w)), int(std::ceil(h)));
}

} // namespace HelpTipRules

// ---- The window ----

HelpTipWindow::HelpTipWindow() : m_font(Typo::font(Typo::Style::footnote))
{
    // A tooltip window that takes neither input nor focus, so the pointer keeps hovering the
    // control beneath it.
    setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
             Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    // Round corners need transparent pixels only where a compositing manager
    // blends them; without one the mask cuts the corners, and an opaque window
    // is drawn straight to the screen.
    if (CorvelPanel::compositing()) {
        QSurfaceFormat format = requestedFormat();
        // An alpha channel is requested only when compositing, so the rounded corners can be
        // transparent.
        format.setAlphaBufferSize(8);
        setFormat(format);
    }
    setTitle(QStringLiteral("Quelby help"));
}

QRectF HelpTipWindow::textRect() const
{
    const QFontMetricsF metrics(m_font);
    // Word-wrapped to at most 260 wide; the height of 1000 only bounds the layout area.
    return metrics.boundingRect(QRectF(0, 0, HelpTipRules::maxTextWidth, 1000), Qt::TextWordWrap, m_text);
}

void HelpTipWindow::showFor(QQuickItem* owner, const QString& text)
{
    if (!owner || text.isEmpty() || !owner->window())
        return;
    // The destroyed connection and the ownerChanged signal are renewed only when another control
    // takes the tip. Repeated calls for the same owner just refresh the text and geometry.
    const bool newOwner = m_owner != owner;
    if (newOwner) {
        disconnect(m_ownerGone);
        // A control destroyed while its tip shows takes the tip along.
        m_ownerGone = connect(owner, &QObject::destroyed, this, [this] {
            m_owner.clear();
            hide();
            Q_EMIT ownerChanged();
        });
    }
    m_owner = owner;
    m_text = text;
    const QRectF inner = textRect();
    // Text measuring 150.3×14.2 gives a 167×25 tip, with 8 and 5 of padding on each side.
    const QSizeF size(std::ceil(inner.width()) + 2 * HelpTipRules::padX,
                      std::ceil(inner.height()) + 2 * HelpTipRules::padY);
    const QPointF corner = owner->mapToGlobal(QPointF(0, 0));
    // The control's box in global coordinates, matching the pointer and screen geometry passed to
    // place.
    const QRectF control(corner, QSizeF(owner->width(), owner->height()));
    QScreen* screen =
        owner->window()->screen() ? owner->window()->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, place keeps the tip within a 10000×10000 area at the origin.
    const QRect screenArea = screen ? screen->geometry() : QRect(0, 0, 10000, 10000);
    const QRect place = HelpTipRules::place(control, size, QCursor::pos(screen), screenArea);
    if (screen)
        setScreen(screen);
    setGeometry(place);
    // Without a compositing manager the transparent corners would show black.
    if (CorvelPanel::compositing()) {
        // An empty region clears any mask left by an earlier call made without compositing.
        setMask(QRegion());
    } else {
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, place.width(), place.height()), HelpTipRules::radius,
                            HelpTipRules::radius);
        // Without compositing, the window itself is cut to the rounded rectangle.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    show();
    raise();
    update();
    if (newOwner)
        Q_EMIT ownerChanged();
}

void HelpTipWindow::hideFor(const QObject* owner)
{
    // Only the current owner can hide the tip, so a control that stops wanting its tip late does
    // not hide another control's tip.
    if (!m_owner || m_owner != owner)
        return;
    disconnect(m_ownerGone);
    m_owner.clear();
    hide();
    Q_EMIT ownerChanged();
}

void HelpTipWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Source mode writes transparent pixels directly, which clears the corners outside the rounded
    // rectangle before normal drawing starts.
    p.fillRect(QRect(QPoint(0, 0), size()), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::Antialiasing);
    // The kit's raised surface on the panel's black, with a hairline edge.
    const QRectF body = QRectF(0, 0, width(), height()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Palette::fill3();
    // An opaque grey equal to fill3's white blended over black: alpha 0.115 gives 0.115 in each
    // colour channel.
    const QColor surface = QColor::fromRgbF(float(fill.alphaF()), float(fill.alphaF()), float(fill.alphaF()));
    p.setPen(QPen(Palette::fill2(), 1));
    p.setBrush(surface);
    p.drawRoundedRect(body, HelpTipRules::radius, HelpTipRules::radius);
    p.setPen(Palette::label());
    p.setFont(m_font);
    p.drawText(QRectF(HelpTipRules::padX, HelpTipRules::padY, width() - 2 * HelpTipRules::padX,
                      height() - 2 * HelpTipRules::padY),
               Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

// ---- The attached properties ----

HelpTipAttached::HelpTipAttached(QObject* parent) : QObject(parent), m_item(qobject_cast<QQuickItem*>(parent))
{
    // update starts this timer when the tip becomes possible, and its single timeout calls show.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HelpTipAttached::show);
    // m_item is null when the property is attached to something other than a QQuickItem, and then
    // no tip ever shows.
    if (m_item) {
        // A control that disappears takes its tip along.
        connect(m_item, &QQuickItem::visibleChanged, this, &HelpTipAttached::update);
        connect(m_item, &QQuickItem::windowChanged, this, &HelpTipAttached::update);
    }
}

HelpTipAttached::~HelpTipAttached()
{
    // Releases the shared window if this control's tip is showing on it.
    hide();
}

void HelpTipAttached::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    // While the tip is shown, new text shows it again at once so it resizes; empty text goes
    // through update, which hides it.
    if (m_shown && !m_text.isEmpty()) {
        show();
        return;
    }
    update();
}

void HelpTipAttached::setVisible(bool visible)
{
    if (visible == m_wanted)
        return;
    m_wanted = visible;
    Q_EMIT visibleChanged();
    update();
}

void HelpTipAttached::setDelay(int delay)
{
    // Negative delays become 0. A timer that is already running keeps its old interval.
    delay = std::max(0, delay);
    if (delay == m_delay)
        return;
    m_delay = delay;
    Q_EMIT delayChanged();
}

void HelpTipAttached::update()
{
    // The tip can show only while it is wanted, has text, and both the item and its window are
    // visible.
    const bool can = m_wanted && !m_text.isEmpty() && m_item && m_item->isVisible() && m_item->window() &&
                     m_item->window()->isVisible();
    if (!can) {
        hide();
        return;
    }
    // Does nothing while shown or already waiting, so the delay counts from the first moment the
    // tip became possible.
    if (!m_shown && !m_timer.isActive())
        m_timer.start(m_delay);
}

void HelpTipAttached::show()
{
    HelpTipWindow* tip = window();
    if (!tip || !m_item)
        return;
    // Connected once, so ownerChanged from the shared window updates shown when another control
    // takes the tip or the owner is destroyed.
    if (!m_windowConnection)
        m_windowConnection = connect(tip, &HelpTipWindow::ownerChanged, this,
                                     [this, tip] { setShown(tip->owner() == m_item && tip->isVisible()); });
    tip->showFor(m_item, m_text);
    // showFor returns early for an item without a window, so shown is read back from the window
    // rather than assumed.
    setShown(tip->owner() == m_item && tip->isVisible());
}

void HelpTipAttached::hide()
{
    m_timer.stop();
    // Asks the window to hide only when this control's tip is shown; hideFor checks the owner
    // again.
    if (HelpTipWindow* tip = m_shown ? window() : nullptr)
        tip->hideFor(m_item);
    setShown(false);
}

HelpTipWindow* HelpTipAttached::window() const
{
    QQmlEngine* engine = m_item ? qmlEngine(m_item) : nullptr;
    // One HelpTipWindow per QML engine, owned by its KitServices; the result is null when the item
    // has no engine.
    return engine ? &KitServices::of(engine).helpTip() : nullptr;
}

void HelpTipAttached::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

HelpTipAttached* HelpTip::qmlAttachedProperties(QObject* object)
{
    // Parented to the control, so it is deleted along with it, and its destructor hides the tip.
    return new HelpTipAttached(object);
}
