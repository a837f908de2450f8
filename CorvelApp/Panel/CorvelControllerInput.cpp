// Opening and closing, the pointer, clicks, presses, swipes, drops and keys.

#include "Panel/CorvelController.h"

#include "Base/Logging.h"
#include "Base/SoundKit.h"
#include "Modules/Features.h"
#include "Panel/ControllerRules.h"
#include "Panel/ScreenSpace.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QScreen>

#include <cstdio>
#include <variant>

namespace {

using Kind = Presentation::Kind;

bool resting(const Presentation& presentation)
{
    return ControllerRules::isResting(presentation.kind());
}

// Every kind other than compact and idle prints as "expanded" in the MOUSE lines, alerts included.
const char* modeName(Kind kind)
{
    switch (kind) {
    case Kind::compact:
        return "compact";
    case Kind::idle:
        return "idle";
    default:
        return "expanded";
    }
}

// Whether text is being typed in the window: its focused item edits text and
// is on screen. A hidden field keeps the focus it had (the palette's field
// after the palette closed, a page's field on another page) and gets it back
// whenever a click activates the window; it edits nothing.
bool editingText(const QQuickWindow& window)
{
    const QQuickItem* item = window.activeFocusItem();
    return item && item->isVisible() &&
           (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

} // namespace

// ---- Opening, closing and the resting presentation ----

void CorvelController::cancelDwells()
{
    // Dropping both pending dwell handles cancels whichever hover step was waiting, so an expand
    // can't fire after a collapse has started, or the reverse.
    m_expandDwell.reset();
    m_collapseDwell.reset();
}

// A panel the user already opened keeps its page: the early return skips the page change and the
// open animation. Otherwise the page is the one asked for, or the model's preferred page. The
// forward direction is set before the page so the switch animates that way. The panel may take
// keys, and pass-through is recomputed for the new presentation.
void CorvelController::expand(std::optional<CorvelPage> page)
{
    cancelDwells();
    m_alertHovered = false;
    CorvelModel& model = *m_model;
    if (!resting(model.presentation()) && model.userExpanded())
        return;
    const CorvelPage target = page.value_or(model.preferredPage());
    if (model.page() != target) {
        model.setPageDirection(1);
        model.setPage(target);
    }
    model.apply(CorvelModel::Change::open, [&] {
        model.setPeek(false);
        model.setExpandedActivity(std::nullopt);
        model.setUserExpanded(true);
    });
    if (m_panel)
        m_panel->setAllowsKey(true);
    applyPassThrough();
    tick();
    play("open");
}

// Agent and timer alerts are cleared at their source and in the queue alike. This keeps them from
// coming back as the resting presentation once the panel closes.
void CorvelController::collapse()
{
    cancelDwells();
    m_alertHovered = false;
    CorvelModel& model = *m_model;
    m_features.agents().dismissAlert();
    m_features.timer().setAlerting(false);
    model.alerts().remove(QStringLiteral("agent"));
    model.alerts().remove(QStringLiteral("timer"));
    // The remembered agent alert id is forgotten together with the queued one.
    m_lastAgentAlert.reset();
    play("close");
    model.apply(CorvelModel::Change::collapse, [&] {
        model.setUserExpanded(false);
        model.setExpandedActivity(std::nullopt);
        model.setPeek(false);
        model.setSwipeOffset(0);
    });
    // Key status is given up only when held, after key input has been refused.
    if (m_panel) {
        m_panel->setAllowsKey(false);
        if (m_panel->isKeyWindow())
            m_panel->resignKey();
    }
    applyPassThrough();
}

// The palette always starts with an empty query and the first row selected. Unlike expand(), it
// opens even over an already open panel. It takes the mouse and keyboard directly rather than
// through applyPassThrough().
void CorvelController::openCommand()
{
    cancelDwells();
    CommandState& command = m_features.command();
    command.setQuery(QString());
    command.setSelection(0);
    if (m_panel)
        m_panel->setAllowsKey(true);
    CorvelModel& model = *m_model;
    model.apply(CorvelModel::Change::open, [&] {
        model.setPeek(false);
        model.setUserExpanded(true);
        model.setCommandOpen(true);
    });
    if (m_panel) {
        m_panel->setIgnoresMouseEvents(false);
        m_panel->makeKeyAndOrderFront();
    }
    if (debug() && m_services.debugLine) {
        const bool key = m_panel && m_panel->isKeyWindow();
        m_services.debugLine(QLatin1String("COMMAND open key=") + QLatin1String(key ? "true" : "false"));
    }
    tick();
}

void CorvelController::customize()
{
    // The model answers false when it shows no main-window section by that name. The panel then
    // reopens on its current page.
    if (!m_model->showMain(QStringLiteral("corvel")))
        expand(m_model->page());
}

void CorvelController::closeCommand(bool keepOpen)
{
    CorvelModel& model = *m_model;
    if (!model.commandOpen())
        return;
    // keepOpen morphs the palette away and leaves the panel open on its page. Otherwise the whole
    // panel collapses and gives up the keyboard.
    model.apply(keepOpen ? CorvelModel::Change::morph : CorvelModel::Change::collapse, [&] {
        model.setCommandOpen(false);
        if (!keepOpen)
            model.setUserExpanded(false);
    });
    if (!keepOpen && m_panel) {
        if (m_panel->isKeyWindow())
            m_panel->resignKey();
        m_panel->setAllowsKey(false);
    }
    applyPassThrough();
}

void CorvelController::expandActivity(const CompactActivity& activity)
{
    cancelDwells();
    m_alertHovered = false;
    CorvelModel& model = *m_model;
    // Asking again for the activity already shown does nothing, and so does asking while the full
    // panel is open. An in-place activity never takes keys.
    if (model.expandedActivity() == activity || model.userExpanded())
        return;
    model.apply(CorvelModel::Change::open, [&] {
        model.setPeek(false);
        model.setExpandedActivity(activity);
    });
    if (m_panel)
        m_panel->setAllowsKey(false);
    applyPassThrough();
    tick();
    play("open");
}

void CorvelController::openActivity(const std::optional<CompactActivity>& activity)
{
    // The rule chooses between growing the activity in place and opening a page of the full panel.
    const ControllerRules::OpenTarget target = ControllerRules::openTarget(activity);
    if (const auto* inPlace = std::get_if<ControllerRules::OpenInPlace>(&target))
        expandActivity(inPlace->activity);
    else
        expand(std::get<ControllerRules::OpenPage>(target).page);
}

// Opens straight on the shelf whatever page showed. Drop mode is set after the open change, and
// the panel takes mouse events so the dragged files can land on it.
void CorvelController::openShelfForDrop()
{
    cancelDwells();
    CorvelModel& model = *m_model;
    model.setPageDirection(1);
    model.setPage(CorvelPage::shelf);
    model.apply(CorvelModel::Change::open, [&] {
        model.setPeek(false);
        model.setUserExpanded(true);
    });
    model.setDropMode(true);
    if (m_panel)
        m_panel->setIgnoresMouseEvents(false);
    play("open");
    tick();
}

void CorvelController::finish(const CorvelAlert& alert)
{
    using AlertKind = CorvelAlert::Kind;
    // Agent and timer alerts also reset their feature's alerting state, so the source doesn't
    // raise them again. Other kinds only leave the queue.
    const bool agent = alert.kind == AlertKind::agentInput || alert.kind == AlertKind::agentDone;
    if (agent)
        m_features.agents().dismissAlert();
    else if (alert.kind == AlertKind::timerDone)
        m_features.timer().setAlerting(false);
    AlertQueue& alerts = m_model->alerts();
    // Any other queued alert with the same dedupe key goes too, then this one by id.
    if (alert.dedupeKey)
        alerts.remove(*alert.dedupeKey);
    alerts.dismiss(alert.id);
    if (agent)
        m_lastAgentAlert.reset();
    m_alertHovered = false;
    // Forced, so a pinned run still moves on from the finished alert.
    refreshResting(true);
}

void CorvelController::setPeek(bool on)
{
    CorvelModel& model = *m_model;
    model.apply(CorvelModel::Change::peek, [&] { model.setPeek(on); });
}

void CorvelController::refreshResting(bool force)
{
    // A pinned run keeps its presentation unless forced.
    if (!force && m_options.controller.pinned)
        return;
    CorvelModel& model = *m_model;
    const Presentation resolved = PresentationResolver::resolve(model.presentationInput());
    // If the resolver picks what already shows, the model only refreshes. Otherwise the change
    // animation is chosen from the old and the new kind.
    if (resolved == model.presentation()) {
        model.refresh();
    } else {
        model.apply(ControllerRules::restingChange(model.presentation().kind(), resolved.kind()));
    }
    applyPassThrough();
}

void CorvelController::applyPassThrough()
{
    if (!m_panel)
        return;
    // The open presentations pass whether the pointer is inside the hot rect. The resting ones
    // always pass false there.
    const bool isResting = resting(m_model->presentation());
    m_panel->setIgnoresMouseEvents(
        ControllerRules::ignoresMouse(isResting, !isResting && hotRect().contains(pointer())));
}

void CorvelController::tick()
{
    // The desktop has no haptic feedback to give here.
}

// ---- Pointer tracking and hover ----

QPointF CorvelController::pointer() const
{
    // The pointer from the input layer, converted through the primary screen into platform
    // coordinates.
    return ScreenSpace::of(QGuiApplication::primaryScreen()).toPlatform(m_services.input.pointer());
}

QRectF CorvelController::currentHotRect() const
{
    return ControllerRules::hotRect(m_model->geometry(), m_model->currentLayout(),
                                    resting(m_model->presentation()));
}

// For a while after a layout change the previous hot rect still counts, united with the current
// one. This keeps a shrinking panel from losing the pointer at once. The expired history is
// cleared lazily here, which is why this isn't const.
QRectF CorvelController::hotRect()
{
    const QRectF current = currentHotRect();
    if (!m_hotHistory)
        return current;
    if (m_services.clock() < m_hotHistory->until)
        return current.united(m_hotHistory->rect);
    m_hotHistory.reset();
    return current;
}

std::optional<QRectF> CorvelController::bubbleRect() const
{
    // Only a compact panel that has a window can show a bubble, and an empty bubble rect counts as
    // none.
    if (m_model->presentation().kind() != Kind::compact || !m_panel)
        return std::nullopt;
    // The bubble the last refresh placed in the 600-point panel.
    const QRectF bubble = m_model->bubble();
    if (bubble.isEmpty())
        return std::nullopt;
    const QRectF frame = ScreenSpace::of(QGuiApplication::primaryScreen()).toPlatform(QRectF(m_panel->geometry()));
    return ControllerRules::bubbleRect(frame, bubble);
}

void CorvelController::installMonitors()
{
    GlobalInput& input = m_services.input;
    // Without the input layer nothing is connected, so hover, clicks, swipes and drops on the
    // closed panel all stay inert.
    if (!input.available()) {
        qCInfo(lcPanel).noquote() << "The panel does not follow the pointer:" << input.unavailableReason();
        return;
    }
    // The layer delivers from its own event-loop callback, never from inside
    // the desktop's, so a motion is handled at once: queueing every motion of
    // the whole screen would cost an event each. The other handlers run on a
    // later turn of the event loop; the controller owns the connections.
    connect(&input, &GlobalInput::pointerMoved, this, [this](QPointF global) {
        // The desktop position is recorded before the hover logic reads it.
        m_features.pointer().setDesktop(global);
        handleMouse(false);
    });
    connect(
        &input, &GlobalInput::leftPressed, this,
        [this] {
            handleClick();
            // The drag counter is sampled at the press. checkFileDrag() then reacts only to a drag
            // started after it.
            m_dragStartCount = m_services.input.dragChangeCount();
            m_dragArmed = true;
        },
        Qt::QueuedConnection);
    connect(
        &input, &GlobalInput::leftReleased, this,
        [this] {
            // Disarmed before pressEnded() so no drop check runs for a released button.
            m_dragArmed = false;
            pressEnded();
        },
        Qt::QueuedConnection);
    connect(
        &input, &GlobalInput::scrolled, this,
        [this](const GlobalInput::Scroll& scroll) {
            // The layer sees every scroll, also those the open panel receives
            // itself; those page the panel, the others may swipe the closed one.
            if (m_panel && !m_panel->ignoresMouseEvents() &&
                QRectF(m_panel->geometry()).contains(m_services.input.pointer()))
                handleScroll(scroll);
            else if (scroll.precise && !scroll.momentum)
                compactSwipe(scroll.phase, scroll.dx);
        },
        Qt::QueuedConnection);
    connect(&input, &GlobalInput::rightPressed, this, &CorvelController::showCorvelMenu, Qt::QueuedConnection);
}

// Pass-through and the file-drag check run on every move. The hover rules below are skipped when
// pinned, with hover off or with the palette open.
void CorvelController::handleMouse(bool layoutChange)
{
    trackPointer();
    const QPointF p = pointer();
    const bool inside = hotRect().contains(p);
    const std::optional<QRectF> bubble = bubbleRect();
    const bool overBubble = bubble && bubble->contains(p);
    CorvelModel& model = *m_model;
    const Kind kind = model.presentation().kind();
    const bool isResting = ControllerRules::isResting(kind);
    if (m_panel)
        m_panel->setIgnoresMouseEvents(ControllerRules::ignoresMouse(isResting, inside));
    checkFileDrag(p);

    const CorvelControllerOptions& o = m_options.controller;
    if (o.pinned || !o.hover)
        return;
    if (debug() && m_services.debugLine) {
        m_services.debugLine(QLatin1String("MOUSE ") + DiagnosticText::point(p) + QLatin1String(" mode=") +
                             QLatin1String(modeName(kind)) + QLatin1String(" inside=") +
                             QLatin1String(inside ? "true" : "false"));
    }
    if (model.commandOpen())
        return;

    const BehaviorConfig& behavior = model.config().behavior;
    if (isResting) {
        // The bubble's hot flag is written only on a change. Peeking needs the hot rect itself,
        // but the bubble alone may start the open dwell. scheduleExpand() keeps a running dwell,
        // so repeated moves don't restart it.
        if (model.bubbleHot() != overBubble)
            model.setBubbleHot(overBubble);
        if (inside || overBubble) {
            if (inside && !model.peek() && behavior.peekOnHover)
                setPeek(true);
            if (behavior.openOnHover)
                scheduleExpand(behavior.openDelay);
            return;
        }
        // Leaving both areas cancels the pending open and ends any peek.
        m_expandDwell.reset();
        if (model.peek())
            setPeek(false);
        return;
    }
    if (model.isUserOpen()) {
        // A layout change under a still pointer never schedules a collapse; the next real move
        // decides.
        if (layoutChange)
            return;
        if (inside)
            m_collapseDwell.reset();
        else
            scheduleCollapse(std::nullopt);
        return;
    }
    // Other open kinds, such as an in-place activity, ignore hover.
    if (kind != Kind::alert)
        return;
    // Hovering an alert freezes its timer. The flag makes leaveAlert() run once per hover rather
    // than on every move outside.
    if (inside) {
        m_alertHovered = true;
        m_collapseDwell.reset();
        model.alerts().pauseTimer();
    } else if (m_alertHovered) {
        m_alertHovered = false;
        leaveAlert();
    }
}

void CorvelController::scheduleExpand(double seconds)
{
    // A running dwell is kept, so the delay counts from the first hover, not the last move.
    m_collapseDwell.reset();
    if (m_expandDwell)
        return;
    m_expandDwell = m_services.delays.after(seconds, [this] {
        // Dropping the handle would delete this step while it runs.
        auto self = std::move(m_expandDwell);
        // The pointer is checked again when the dwell ends. The bubble opens the secondary
        // activity, and a compact hot rect opens the side under the pointer. Any other resting
        // kind opens the full panel. If the pointer left both, nothing happens.
        const QPointF p = pointer();
        if (const std::optional<QRectF> bubble = bubbleRect(); bubble && bubble->contains(p)) {
            openActivity(m_model->secondaryActivity());
        } else if (hotRect().contains(p)) {
            if (m_model->presentation().kind() == Kind::compact)
                openActivity(activityUnderPointer());
            else
                expand(std::nullopt);
        }
    });
}

void CorvelController::scheduleCollapse(std::optional<double> seconds)
{
    // With no delay given, the behaviour config's close delay applies. The open dwell is cancelled
    // either way.
    const double delay = seconds.value_or(m_model->config().behavior.closeDelay);
    m_expandDwell.reset();
    if (m_collapseDwell)
        return;
    m_collapseDwell = m_services.delays.after(delay, [this] {
        auto self = std::move(m_collapseDwell);
        // Text being typed in the panel keeps it open; the next move outside tries again.
        if (m_panel && m_panel->isKeyWindow() && editingText(*m_panel))
            return;
        collapse();
    });
}

void CorvelController::leaveAlert()
{
    const std::optional<QUuid> id = m_model->presentation().alertID();
    if (!id)
        return;
    const std::optional<CorvelAlert> alert = m_model->alerts().item(*id);
    if (!alert)
        return;
    using AlertKind = CorvelAlert::Kind;
    // Agent input, agent done and timer done alerts end when the pointer leaves them. Other alerts
    // only resume their timer.
    if (alert->kind == AlertKind::agentInput || alert->kind == AlertKind::timerDone ||
        alert->kind == AlertKind::agentDone)
        finish(*alert);
    else
        m_model->alerts().resumeTimer();
}

void CorvelController::trackPointer()
{
    PointerTracker& tracker = m_features.pointer();
    // On the apps page of an open panel, the tracker gets a panel-relative point measured up from
    // the bottom. For example, frame left 100 and bottom 900 with the pointer at (150, 880) gives
    // (50, 20). Elsewhere the location is cleared, and only when set.
    if (m_panel && !resting(m_model->presentation()) && m_model->page() == CorvelPage::apps) {
        const QPointF p = pointer();
        const QRectF frame =
            ScreenSpace::of(QGuiApplication::primaryScreen()).toPlatform(QRectF(m_panel->geometry()));
        tracker.setLocation(QPointF(p.x() - frame.left(), frame.bottom() - p.y()));
    } else if (tracker.location()) {
        tracker.setLocation(std::nullopt);
    }
}

// ---- Clicks, presses, swipes and drops ----

void CorvelController::handleClick()
{
    // While the palette is open, a click outside closes it and a click inside is left to the
    // views.
    const QPointF p = pointer();
    const bool inside = hotRect().contains(p);
    CorvelModel& model = *m_model;
    if (model.commandOpen()) {
        if (!inside)
            closeCommand(false);
        return;
    }
    if (m_options.controller.pinned)
        return;
    const Kind kind = model.presentation().kind();
    // An open panel closes on an outside click only if the user opened it; alerts and in-place
    // activities stay.
    if (!ControllerRules::isResting(kind)) {
        if (model.isUserOpen() && !inside)
            collapse();
        return;
    }
    if (const std::optional<QRectF> bubble = bubbleRect(); bubble && bubble->contains(p)) {
        pressStarted(model.secondaryActivity());
        return;
    }
    if (!inside)
        return;
    // Idle opens at once. Compact waits to see whether the press is held or released, to choose
    // between an activity and a page.
    if (kind == Kind::idle)
        expand(std::nullopt);
    else
        pressStarted(activityUnderPointer());
}

void CorvelController::pressStarted(const std::optional<CompactActivity>& activity)
{
    // After 0.45 s the activity opens, but only if the press is still recorded and the left button
    // is still down. Marking it held stops the release from also opening a page.
    m_holdTask.reset();
    m_pressed = Press{activity, false};
    m_holdTask = m_services.delays.after(0.45, [this, activity] {
        auto self = std::move(m_holdTask);
        if (!m_pressed || !(m_services.input.buttons() & Qt::LeftButton))
            return;
        m_pressed->held = true;
        openActivity(activity);
    });
}

void CorvelController::pressEnded()
{
    m_holdTask.reset();
    if (!m_pressed)
        return;
    const Press press = *m_pressed;
    m_pressed.reset();
    if (press.held)
        return;
    // A short press opens the page the rule gives for the pressed activity.
    expand(ControllerRules::pressPage(press.activity));
}

std::optional<CompactActivity> CorvelController::activityUnderPointer() const
{
    // The side of the compact panel is chosen by the pointer's x against the panel's centre.
    return ControllerRules::activityUnderPointer(m_model->compactSides(), pointer().x(), m_model->geometry().centerX);
}

void CorvelController::compactSwipe(GlobalInput::Phase phase, double dx)
{
    using Phase = GlobalInput::Phase;
    // Any scroll while pinned, not compact or outside the hot rect drops the running total, so a
    // swipe must stay over the panel throughout.
    if (m_options.controller.pinned || m_model->presentation().kind() != Kind::compact ||
        !hotRect().contains(pointer())) {
        m_compactSwipeTotal = 0;
        return;
    }
    switch (phase) {
    case Phase::began:
        m_compactSwipeTotal = 0;
        break;
    case Phase::changed:
        m_compactSwipeTotal += dx;
        break;
    case Phase::ended:
    case Phase::cancelled: {
        const double total = m_compactSwipeTotal;
        m_compactSwipeTotal = 0;
        // The rule judges the total horizontal travel together with the side the pointer is on. A
        // hiding swipe morphs away the activity on that side.
        if (!ControllerRules::compactSwipeHides(total, pointer().x() < m_model->geometry().centerX))
            return;
        if (const std::optional<CompactActivity> activity = activityUnderPointer()) {
            CorvelModel& model = *m_model;
            model.apply(CorvelModel::Change::morph, [&] { model.hide(*activity); });
            tick();
        }
        break;
    }
    case Phase::none:
        break;
    }
}

void CorvelController::handleScroll(const GlobalInput::Scroll& scroll)
{
    using Phase = GlobalInput::Phase;
    CorvelModel& model = *m_model;
    // Only precise, non-momentum scrolls over an open panel without the palette count. An alert or
    // in-place activity gets the vertical and side swipe instead.
    if (resting(model.presentation()) || model.commandOpen() || m_options.controller.pinned || !scroll.precise ||
        scroll.momentum)
        return;
    if (!model.userExpanded()) {
        expandedSwipe(scroll);
        return;
    }
    const std::vector<CorvelPage>& tabs = model.config().tabs;
    // The index stays none when the current page isn't among the tabs.
    std::optional<int> index;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i] == model.page())
            index = int(i);
    }
    const int count = int(tabs.size());
    switch (scroll.phase) {
    case Phase::began:
        m_swipeTotal = 0;
        break;
    case Phase::changed:
        m_swipeTotal += scroll.dx;
        // The offset is resisted when there is no tab in the swipe's direction.
        model.setSwipeOffset(
            ControllerRules::resisted(m_swipeTotal, ControllerRules::hasNeighbour(m_swipeTotal, index, count)));
        break;
    case Phase::ended:
    case Phase::cancelled: {
        const double total = m_swipeTotal;
        m_swipeTotal = 0;
        // A swipe far enough onto a neighbour switches tabs with the offset zeroed. Otherwise the
        // offset springs back.
        if (const std::optional<int> target = ControllerRules::swipeTarget(total, index, count)) {
            model.setSwipeOffset(0);
            model.go(tabs[std::size_t(*target)]);
            return;
        }
        model.apply(CorvelModel::Change::snappy, [&] { model.setSwipeOffset(0); });
        break;
    }
    case Phase::none:
        break;
    }
}

void CorvelController::expandedSwipe(const GlobalInput::Scroll& scroll)
{
    using Phase = GlobalInput::Phase;
    switch (scroll.phase) {
    case Phase::began:
        m_swipeUp = 0;
        m_swipeSide = 0;
        return;
    case Phase::changed:
        m_swipeUp += scroll.dy;
        m_swipeSide += scroll.dx;
        return;
    case Phase::ended:
    case Phase::cancelled:
        break;
    case Phase::none:
        return;
    }
    // Totals are read, then zeroed before acting, so the next gesture starts clean.
    const double up = m_swipeUp;
    const double side = m_swipeSide;
    m_swipeUp = 0;
    m_swipeSide = 0;
    CorvelModel& model = *m_model;
    // A shown alert takes the gesture even when the swipe doesn't dismiss it, so an alert swipe
    // never closes an activity behind it.
    if (const std::optional<QUuid> id = model.presentation().alertID()) {
        if (const std::optional<CorvelAlert> alert = model.alerts().item(*id)) {
            if (ControllerRules::swipeDismissesAlert(up, side))
                finish(*alert);
            return;
        }
    }
    if (!model.expandedActivity())
        return;
    if (ControllerRules::swipeClosesActivity(up, side))
        collapse();
}

void CorvelController::checkFileDrag(QPointF point)
{
    if (!m_dragArmed)
        return;
    GlobalInput& input = m_services.input;
    // Releasing the button disarms the check. Otherwise it waits for the pointer to enter the drop
    // zone and for the drag pasteboard to change after the press.
    if (!(input.buttons() & Qt::LeftButton)) {
        m_dragArmed = false;
        return;
    }
    if (!ControllerRules::dropZone(m_model->geometry()).contains(point))
        return;
    if (input.dragChangeCount() == m_dragStartCount)
        return;
    // A drag without files stays armed and is checked again on each move.
    if (input.dragHasFiles()) {
        m_dragArmed = false;
        openShelfForDrop();
    }
}

// ---- The panel window's own keys ----

bool CorvelController::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses to the panel window are considered. A handled key is consumed, and every
    // other event goes on as usual.
    if (watched != m_panel.get())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QObject::eventFilter(watched, event);
}

bool CorvelController::handleKey(int key)
{
    CorvelModel& model = *m_model;
    // In the palette, Return and Enter run the selected row, Escape closes it and the arrows move
    // the selection by one. Other keys return false so the field receives them.
    if (model.commandOpen()) {
        CommandState& command = m_features.command();
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            command.runSelected();
            return true;
        case Qt::Key_Escape:
            closeCommand(false);
            return true;
        case Qt::Key_Down:
            command.move(1);
            return true;
        case Qt::Key_Up:
            command.move(-1);
            return true;
        default:
            return false;
        }
    }
    // Escape closes the panel only when the user opened it, not an alert or an in-place activity.
    if (key == Qt::Key_Escape && !resting(model.presentation()) && model.isUserOpen()) {
        collapse();
        return true;
    }
    return false;
}
