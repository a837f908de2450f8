/*
 * Connects the editor's views to a CorvelModel: every field and row list the views draw is derived
 * from the model's configuration through CustomizeRules, and every tap, toggle and drop is written
 * back as a new configuration. A drag runs through begin, then enter, exit and drop calls from the
 * drop zones, while a 0.05 s poll watches the mouse button. begin snapshots the configuration and
 * suspends saving so live reorders are not written. finish commits, saving once; stop puts the
 * snapshot back first. Each configuration change reaches viewChanged, which rebuilds the cached
 * row lists. setContext supplies the window frame for the release test and applies the development
 * launch options.
 */
#include "UI/Main/Corvel/CustomizeUI.h"

#include "Base/Defaults.h"
#include "Base/DevArgs.h"
#include "Base/MotionFactor.h"
#include "Panel/CorvelModel.h"
#include "Panel/ScreenSpace.h"
#include "Panel/ViewEnums.h"
#include "UI/Main/Window/MainContext.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

using namespace CustomizeRules;

namespace {

// Seconds between mouse polls during a drag. With releaseTicks, the button must stay up for about
// 6 × 0.05 = 0.3 s before a release is acted on.
constexpr double pollInterval = 0.05;
// Polls in a row with the button up before a drag counts as released.
constexpr int releaseTicks = 6;
// Seconds that a first tap on reset stays armed; a second tap within this window resets
// everything, otherwise the arm times out.
constexpr double resetWindow = 3;

// Converts by integer value only; the static_asserts below keep Pages, Closed and Behavior matched
// to tabs, closed and behavior.
CustomizeRules::Section rulesSection(CustomizeUI::Section section)
{
    return static_cast<CustomizeRules::Section>(int(section));
}

// Page keys come from the views as integers. A variant that isn't numeric, or a number that
// corvelPageFromRaw rejects, gives nothing.
std::optional<CorvelPage> pageOf(const QVariant& key)
{
    bool ok = false;
    const int raw = key.toInt(&ok);
    return ok ? corvelPageFromRaw(raw) : std::nullopt;
}

// Lets only "auto", "none" or the raw name of a compact source reach CompactSlot::fromRaw; any
// other key gives nothing, and callers treat that as "ignore".
std::optional<CompactSlot> slotOf(const QString& key)
{
    const std::string raw = key.toStdString();
    if (raw != "auto" && raw != "none" && !compactSourceFromRaw(raw))
        return std::nullopt;
    return CompactSlot::fromRaw(raw);
}

// The result means "is right": "left" gives false and "right" gives true. Any other key gives
// nothing, which accepts and assign treat as refusal.
std::optional<bool> sideOf(const QString& key)
{
    if (key == QLatin1String("left"))
        return false;
    if (key == QLatin1String("right"))
        return true;
    return std::nullopt;
}

QString slotKey(CompactSlot slot)
{
    return QString::fromStdString(slot.raw());
}

// Passes the data pointer together with its size, so exactly that many characters are copied.
QString slotKey(CompactSource source)
{
    return QString::fromLatin1(rawValue(source).data(), qsizetype(rawValue(source).size()));
}

QString tokenOf(const CustomizeUI::DragItem& item)
{
    return QString::fromStdString(token(item));
}

} // namespace

// rulesSection and apply cast between the two section enums by their integer value, so reordering
// either enum stops the build here.
static_assert(int(CustomizeUI::Section::Pages) == int(CustomizeRules::Section::tabs));
static_assert(int(CustomizeUI::Section::Closed) == int(CustomizeRules::Section::closed));
static_assert(int(CustomizeUI::Section::Behavior) == int(CustomizeRules::Section::behavior));

// Rebuilds the cached row lists whenever viewChanged fires, and fills them once now. The mouse
// probes default to the real button and cursor state; watchMouse tests them for null before
// calling them.
CustomizeUI::CustomizeUI(QObject* parent) : QObject(parent)
{
    connect(this, &CustomizeUI::viewChanged, this, &CustomizeUI::refreshRows);
    refreshRows();
    primaryDown = [] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); };
    pointer = [] { return QPointF(QCursor::pos()); };
}

// The caller's Delays are used until a context replaces them; setModel then connects configChanged
// and announces the model.
CustomizeUI::CustomizeUI(CorvelModel& model, Delays& delays, QObject* parent) : CustomizeUI(parent)
{
    m_delays = &delays;
    setModel(&model);
}

CustomizeUI::~CustomizeUI()
{
    // The editor is going away: a drag must not leave the configuration
    // unsaved or half-changed. The views going with it need no word of it.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    // A drag under way has its snapshot put back. Because saving is still suspended at that point,
    // clear then writes the restored configuration once.
    stop();
}

MainContext* CustomizeUI::context() const
{
    return m_context.data();
}

CorvelModel* CustomizeUI::model() const
{
    return m_model.data();
}

// Any drag is ended before the switch, so the old model is not left with saving suspended. The
// development launch edits are applied only when a context is set, never when one is cleared.
void CustomizeUI::setContext(MainContext* context)
{
    if (m_context == context)
        return;
    stop();
    m_context = context;
    if (context) {
        m_delays = context->delays;
        const QPointer<MainContext> owner(context);
        // Holding the context through a QPointer means a destroyed context yields an empty
        // rectangle. That rectangle contains no point, so a release then counts as outside the
        // panel.
        hostRect = [owner]() -> QRectF { return owner ? owner->windowFrame() : QRectF(); };
    } else {
        hostRect = nullptr;
    }
    setModel(context ? context->model() : nullptr);
    if (context)
        apply(launchEdits(DevArgs::list()));
}

// Every connection from the old model to this object is dropped, so its configChanged stops
// reaching the views. viewChanged fires even for a null model, so the rows fall back to the
// default configuration.
void CustomizeUI::setModel(CorvelModel* model)
{
    if (m_model == model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (model)
        connect(model, &CorvelModel::configChanged, this, &CustomizeUI::viewChanged);
    Q_EMIT modelChanged();
    Q_EMIT viewChanged();
}

// Creates a TimerDelays of its own on first need, used only when neither the constructor nor a
// context supplied one.
Delays& CustomizeUI::delays()
{
    if (m_delays)
        return *m_delays;
    if (!m_ownDelays)
        m_ownDelays = std::make_unique<TimerDelays>();
    return *m_ownDelays;
}

// Without a model, the views read a default-constructed configuration, so every getter works
// before a model is set.
const CorvelConfig& CustomizeUI::config() const
{
    static const CorvelConfig none;
    return m_model ? m_model->config() : none;
}

// Copy, change, set: the model always receives a whole new configuration through setConfig and is
// never changed in place. Does nothing without a model.
void CustomizeUI::edit(const std::function<void(CorvelConfig&)>& change)
{
    if (!m_model)
        return;
    CorvelConfig copy = m_model->config();
    change(copy);
    m_model->setConfig(copy);
}

// Published fields.

void CustomizeUI::setSection(Section section)
{
    if (m_section == section)
        return;
    m_section = section;
    Q_EMIT sectionChanged();
}

QString CustomizeUI::resetLabel() const
{
    // Lower-cases the title for the visible label, e.g. "Reset closed corvel"; the accessible name
    // below keeps it as "Reset Closed corvel".
    return QStringLiteral("Reset ") + sectionTitle(rulesSection(m_section)).toLower();
}

QString CustomizeUI::resetAccessibleName() const
{
    return QStringLiteral("Reset ") + sectionTitle(rulesSection(m_section));
}

void CustomizeUI::setDrag(std::optional<DragItem> drag)
{
    if (m_drag == drag)
        return;
    m_drag = drag;
    Q_EMIT dragChanged();
}

QString CustomizeUI::dragToken() const
{
    // Empty when no drag is under way.
    return m_drag ? tokenOf(*m_drag) : QString();
}

// Builds the data for the drag image. A tab carries the page's view enum and title; a slot and a
// priority source carry a title and symbol, and a source is looked up as the slot of that source.
QVariantMap CustomizeUI::dragLook() const
{
    if (!m_drag)
        return {};
    switch (m_drag->kind) {
    case DragItem::Kind::tab:
        return {{QStringLiteral("kind"), QStringLiteral("tab")},
                {QStringLiteral("page"), int(ViewEnums::of(m_drag->page))},
                {QStringLiteral("title"), pageTitle(m_drag->page)}};
    case DragItem::Kind::slot: {
        const SlotLook look = slotLook(m_drag->slot);
        return {{QStringLiteral("kind"), QStringLiteral("slot")},
                {QStringLiteral("title"), look.title},
                {QStringLiteral("symbol"), look.symbol}};
    }
    case DragItem::Kind::priority: {
        const SlotLook look = slotLook(CompactSlot::of(m_drag->source));
        return {{QStringLiteral("kind"), QStringLiteral("priority")},
                {QStringLiteral("title"), look.title},
                {QStringLiteral("symbol"), look.symbol}};
    }
    }
    return {};
}

// Also fires viewChanged, because entries() inserts the placeholder row at the gap and the rows
// must be rebuilt.
void CustomizeUI::setGap(std::optional<int> gap)
{
    if (m_gap == gap)
        return;
    m_gap = gap;
    Q_EMIT gapChanged();
    Q_EMIT viewChanged();
}

void CustomizeUI::setHover(const QString& hover)
{
    if (m_hover == hover)
        return;
    m_hover = hover;
    Q_EMIT hoverChanged();
}

// Also fires viewChanged, because chips() marks the picked chip.
void CustomizeUI::setPicked(std::optional<CompactSlot> slot)
{
    if (m_picked == slot)
        return;
    m_picked = slot;
    Q_EMIT pickedChanged();
    Q_EMIT viewChanged();
}

QString CustomizeUI::pickedKey() const
{
    return m_picked ? slotKey(*m_picked) : QString();
}

void CustomizeUI::setResetArmed(bool armed)
{
    if (m_resetArmed == armed)
        return;
    m_resetArmed = armed;
    Q_EMIT resetArmedChanged();
}

bool CustomizeUI::suspendsSaving() const
{
    // True while a drag's live edits are being held back from the store.
    return m_model && m_model->savingSuspended;
}

// What the sections draw.

QVariantList CustomizeUI::entries() const
{
    // One row per visible tab, with key "tab-<page key>" and a label such as "Today, tab 1 of 6".
    // count leaves out the placeholder, which is added afterwards.
    const std::vector<CorvelPage>& tabs = config().tabs;
    const int count = int(tabs.size());
    QVariantList rows;
    for (int i = 0; i < count; ++i) {
        const CorvelPage page = tabs[std::size_t(i)];
        const QString title = pageTitle(page);
        rows.append(QVariantMap{
            {QStringLiteral("key"),
             QString(QStringLiteral("tab-") + QString::fromLatin1(corvelPageKey(page).data()))},
            {QStringLiteral("ghost"), false},
            {QStringLiteral("page"), int(ViewEnums::of(page))},
            {QStringLiteral("title"), title},
            {QStringLiteral("token"), tokenOf(DragItem::tab(page))},
            {QStringLiteral("label"), QStringLiteral("%1, tab %2 of %3").arg(title).arg(i + 1).arg(count)},
            {QStringLiteral("badgeLabel"), QString(QStringLiteral("Hide ") + title)}});
    }
    if (m_gap) {
        // The placeholder's position is clamped to 0 ... count. For example, a gap of 9 with 6
        // tabs lands at 6, the end, and a negative gap lands first.
        const int at = std::clamp(*m_gap, 0, count);
        rows.insert(at, QVariantMap{{QStringLiteral("key"), QStringLiteral("ghost")},
                                    {QStringLiteral("ghost"), true},
                                    {QStringLiteral("page"), -1},
                                    {QStringLiteral("title"), QString()},
                                    {QStringLiteral("token"), QString()},
                                    {QStringLiteral("label"), QString()},
                                    {QStringLiteral("badgeLabel"), QString()}});
    }
    return rows;
}

QVariantList CustomizeUI::hiddenPages() const
{
    QVariantList rows;
    // Pages not in the tab bar; each row can be dragged as a tab item and is labelled like "Today,
    // hidden".
    for (CorvelPage page : config().hiddenPages()) {
        const QString title = pageTitle(page);
        rows.append(
            QVariantMap{{QStringLiteral("page"), int(ViewEnums::of(page))},
                        {QStringLiteral("title"), title},
                        {QStringLiteral("token"), tokenOf(DragItem::tab(page))},
                        {QStringLiteral("label"), QString(title + QStringLiteral(", hidden"))},
                        {QStringLiteral("badgeLabel"), QStringLiteral("Show %1 in the tab bar").arg(title)}});
    }
    return rows;
}

void CustomizeUI::refreshRows()
{
    // The row lists are cached, so the views only see a change once this has run on viewChanged.
    m_entryRows.set(entries());
    m_hiddenRows.set(hiddenPages());
    m_chipRows.set(chips());
    m_priorityRows.set(priority());
    m_momentRows.set(moments());
}

int CustomizeUI::tabCount() const
{
    return int(config().tabs.size());
}

QList<int> CustomizeUI::tabs() const
{
    QList<int> pages;
    for (CorvelPage page : config().tabs)
        pages.append(int(ViewEnums::of(page)));
    return pages;
}

QVariantList CustomizeUI::chips() const
{
    QVariantList rows;
    // Each chip row is flagged picked when it equals the chip chosen for tap-to-place.
    for (CompactSlot slot : CustomizeRules::chips()) {
        const SlotLook look = slotLook(slot);
        rows.append(QVariantMap{{QStringLiteral("key"), slotKey(slot)},
                                {QStringLiteral("title"), look.title},
                                {QStringLiteral("symbol"), look.symbol},
                                {QStringLiteral("tooltip"), look.tooltip},
                                {QStringLiteral("token"), tokenOf(DragItem::ofSlot(slot))},
                                {QStringLiteral("picked"), m_picked == slot}});
    }
    return rows;
}

QVariantMap CustomizeUI::box(bool right) const
{
    // Shows the configured slot of one side, not what it resolves to; the label reads e.g. "Left
    // of the notch: Auto". The token lets the box itself be dragged as a slot item.
    const CompactSlot slot = right ? config().compact.right : config().compact.left;
    const SlotLook look = slotLook(slot);
    const QString side = right ? QStringLiteral("Right") : QStringLiteral("Left");
    return {{QStringLiteral("side"), right ? QStringLiteral("right") : QStringLiteral("left")},
            {QStringLiteral("sideLabel"), side},
            {QStringLiteral("key"), slotKey(slot)},
            {QStringLiteral("title"), look.title},
            {QStringLiteral("symbol"), look.symbol},
            {QStringLiteral("token"), tokenOf(DragItem::ofSlot(slot))},
            {QStringLiteral("label"), QString(side + QStringLiteral(" of the notch: ") + look.title)}};
}

QVariantList CustomizeUI::priority() const
{
    // rank is 0-based for the views, while the label counts from 1: rank 0 of 4 sources reads
    // "<long name>, priority 1 of 4".
    const std::vector<CompactSource>& order = config().compact.priority;
    const int total = int(order.size());
    QVariantList rows;
    for (int rank = 0; rank < total; ++rank) {
        const CompactSource source = order[std::size_t(rank)];
        const SlotLook look = slotLook(CompactSlot::of(source));
        rows.append(QVariantMap{
            {QStringLiteral("key"), slotKey(source)},
            {QStringLiteral("title"), look.title},
            {QStringLiteral("symbol"), look.symbol},
            {QStringLiteral("rank"), rank},
            {QStringLiteral("token"), tokenOf(DragItem::priority(source))},
            {QStringLiteral("label"),
             QStringLiteral("%1, priority %2 of %3").arg(look.longName).arg(rank + 1).arg(total)}});
    }
    return rows;
}

QVariantList CustomizeUI::boxActions() const
{
    QVariantList rows;
    for (CompactSlot slot : CustomizeRules::boxActions())
        rows.append(QVariantMap{{QStringLiteral("key"), slotKey(slot)},
                                {QStringLiteral("name"), slotLook(slot).longName}});
    return rows;
}

QString CustomizeUI::previewLeft() const
{
    // Each call recomputes both preview wings; a side that shows nothing gives an empty key.
    const CompactSides sides = previewSides(config().compact);
    return sides.left ? slotKey(*sides.left) : QString();
}

QString CustomizeUI::previewRight() const
{
    const CompactSides sides = previewSides(config().compact);
    return sides.right ? slotKey(*sides.right) : QString();
}

QString CustomizeUI::sideNote() const
{
    return CustomizeRules::sideNote(config().compact);
}

QString CustomizeUI::pagesNote() const
{
    return CustomizeRules::pagesNote(config().tabs.size());
}

bool CustomizeUI::openOnHover() const
{
    return config().behavior.openOnHover;
}

bool CustomizeUI::peekOnHover() const
{
    return config().behavior.peekOnHover;
}

bool CustomizeUI::sounds() const
{
    return config().behavior.sounds;
}

double CustomizeUI::openDelay() const
{
    return config().behavior.openDelay;
}

double CustomizeUI::closeDelay() const
{
    return config().behavior.closeDelay;
}

QVariantList CustomizeUI::moments() const
{
    // Four fixed switch rows; key and identifier both carry the same id, and moment carries the
    // enum that setMoment takes back.
    const BehaviorConfig& b = config().behavior;
    const auto row = [](Moment moment, const char* title, const char* detail, const char* symbol,
                        const char* id, bool on) {
        return QVariantMap{{QStringLiteral("key"), QString::fromUtf8(id)},
                           {QStringLiteral("moment"), int(moment)},
                           {QStringLiteral("title"), QString::fromUtf8(title)},
                           {QStringLiteral("detail"), QString::fromUtf8(detail)},
                           {QStringLiteral("symbol"), QString::fromUtf8(symbol)},
                           {QStringLiteral("identifier"), QString::fromUtf8(id)},
                           {QStringLiteral("on"), on}};
    };
    return {
        row(Moment::Charging, "Plug in",
            "A battery that fills to your charge level when the charger connects. Red at 20 percent or "
            "below.",
            "battery.100percent.bolt", "charging", b.momentCharging),
        row(Moment::Audio, "AirPods and headphones",
            "Your earbuds, headphones or speaker appear with a ring that fills to their battery.",
            "airpodspro", "audio", b.momentAudio),
        row(Moment::Devices, "Devices connecting",
            "A banner with the device's own icon when a USB drive, keyboard, mouse, camera or display "
            "connects "
            "or leaves.",
            "cable.connector", "devices", b.momentDevices),
        row(Moment::Welcome, "Welcome back",
            "After 5 minutes away, the tasks you still have today. Not during focus, Shield or quiet hours.",
            "leaf.fill", "welcome", b.welcomeBack)};
}

QVariantList CustomizeUI::speedChoices() const
{
    // The speed lives in the config store's defaults, not in the configuration, so it changes
    // through speedChanged rather than configChanged. Without a model, stored stays empty and
    // Standard (1.0) is selected. A stored 1.25 selects Relaxed, while 0.9 is 0.1 from both Quick
    // and Standard, so nothing is marked.
    std::optional<double> stored;
    if (m_model)
        stored = m_model->configStore().defaults().number(MotionFactor::speedKey);
    const int selected = selectedSpeed(stored);
    QVariantList rows;
    const auto& choices = CustomizeRules::speedChoices();
    for (std::size_t i = 0; i < choices.size(); ++i)
        rows.append(QVariantMap{{QStringLiteral("label"), choices[i].label},
                                {QStringLiteral("factor"), choices[i].factor},
                                {QStringLiteral("selected"), int(i) == selected}});
    return rows;
}

// Dragging.

void CustomizeUI::begin(const QString& token)
{
    // Tokens that fromToken does not recognise start nothing.
    if (const auto item = fromToken(token.toStdString()))
        begin(*item);
}

void CustomizeUI::begin(const DragItem& item)
{
    // The snapshot is taken before any live edit, so stop can roll the whole drag back. Resetting
    // m_poll before scheduling keeps to one poll chain per drag.
    if (!m_model)
        return;
    setDrag(item);
    m_snapshot = m_model->config();
    // The live edits of the drag are written once, when it ends.
    m_model->savingSuspended = true;
    m_upTicks = 0;
    m_poll.reset();
    schedulePoll();
    Q_EMIT cueWanted(QStringLiteral("tap"));
}

void CustomizeUI::schedulePoll()
{
    // Reschedules itself after each tick only while a drag remains. The handle is kept in m_poll,
    // which clear and stop reset.
    m_poll = delays().after(pollInterval, [this] {
        watchMouse();
        if (m_drag)
            schedulePoll();
    });
}

void CustomizeUI::watchMouse()
{
    // Any poll with the button down restarts the count, so a release takes six polls in a row with
    // the button up. Drags that a drop zone took have already ended through drop, so only releases
    // over no zone get this far.
    if (!m_drag) {
        m_poll.reset();
        return;
    }
    if (primaryDown && primaryDown()) {
        m_upTicks = 0;
        return;
    }
    if (++m_upTicks < releaseTicks)
        return;
    const DragItem item = *m_drag;
    const std::optional<CorvelConfig> snap = m_snapshot;
    // Without a pointer probe, the release counts as outside the panel.
    const bool inside = pointer && corvelScreenRect().contains(pointer());
    if (m_model) {
        // Live reorders are thrown away in favour of the snapshot; the current configuration is
        // used only when no snapshot was taken. A tab released outside is hidden in the restored
        // configuration, and finish then saves the result.
        CorvelConfig restored = snap.value_or(m_model->config());
        // A page released off the window leaves the switcher (unless it is the last one).
        if (!inside && item.kind == DragItem::Kind::tab)
            restored.hideTab(item.page);
        m_model->setConfig(restored);
    }
    finish();
}

QRectF CustomizeUI::corvelScreenRect() const
{
    // The host window's frame when a context provides one; otherwise the panel outline from the
    // model's current layout, converted from platform coordinates to Qt coordinates on the primary
    // screen. Without either, the result is empty.
    if (hostRect)
        return hostRect();
    if (!m_model)
        return {};
    const CorvelLayout layout = m_model->layout(m_model->presentation());
    const QRectF platform = panelRect(m_model->geometry(), layout.width, layout.height);
    return ScreenSpace::of(QGuiApplication::primaryScreen()).toQt(platform);
}

void CustomizeUI::clear()
{
    // Ends the drag state without restoring anything; the poll goes first so no tick can run
    // afterwards. If saving was suspended, it is lifted and the current configuration is saved
    // once, provided the model persists it.
    m_poll.reset();
    m_snapshot.reset();
    setDrag(std::nullopt);
    setGap(std::nullopt);
    setHover(QString());
    if (m_model && m_model->savingSuspended) {
        m_model->savingSuspended = false;
        if (m_model->persistsConfig)
            m_model->configStore().save(m_model->config());
    }
}

void CustomizeUI::finish()
{
    // The commit path: live edits stay, unlike stop, which restores the snapshot first.
    clear();
}

void CustomizeUI::stop()
{
    m_poll.reset();
    // Rolls back only a drag that has both a snapshot and a model.
    if (m_drag && m_snapshot && m_model)
        m_model->setConfig(*m_snapshot);
    clear();
}

// Drop zones.

bool CustomizeUI::accepts(Zone zone, const QVariant& key) const
{
    if (!m_drag)
        return false;
    const DragItem& item = *m_drag;
    // Which drag kinds each zone takes. The tray takes only a tab that is in the bar while more
    // than one tab remains, so with tabs [Today] a dragged Today is refused. A slot box also needs
    // "left" or "right" as its key.
    switch (zone) {
    case Zone::SwitcherRow:
    case Zone::SwitcherTile:
        return item.kind == DragItem::Kind::tab;
    case Zone::Tray: {
        if (item.kind != DragItem::Kind::tab)
            return false;
        const auto& tabs = config().tabs;
        return tabs.size() > 1 && std::find(tabs.begin(), tabs.end(), item.page) != tabs.end();
    }
    case Zone::SlotBox:
        return item.kind == DragItem::Kind::slot && sideOf(key.toString()).has_value();
    case Zone::Priority:
        return item.kind == DragItem::Kind::priority;
    }
    Q_UNUSED(key)
    return false;
}

void CustomizeUI::enter(Zone zone, const QVariant& key)
{
    if (!accepts(zone, key))
        return;
    const DragItem item = *m_drag;
    const auto& tabs = config().tabs;
    // True only for a tab already in the tab bar. Such pages are reordered live; hidden pages only
    // move the placeholder.
    const bool visible =
        item.kind == DragItem::Kind::tab && std::find(tabs.begin(), tabs.end(), item.page) != tabs.end();
    switch (zone) {
    case Zone::SwitcherRow:
        // Qt hands the drag back to the row whenever the tile under a resting
        // pointer is replaced (the placeholder takes its place), so only a
        // first entry puts the placeholder at the end.
        if (!visible && !m_gap)
            setGap(int(tabs.size()));
        return;
    case Zone::SwitcherTile: {
        const auto target = pageOf(key);
        // Dragging over its own tile does nothing. For example, with [A, B, C], dragging A onto C
        // gives index 2; after erasing, [B, C] takes A at 2, giving [B, C, A]. Dragging C onto A
        // gives [C, A, B].
        if (!target || *target == item.page)
            return;
        const auto at = std::find(tabs.begin(), tabs.end(), *target);
        if (at == tabs.end())
            return;
        const int index = int(at - tabs.begin());
        if (visible) {
            // Live reorder: the dragged page takes the target's place.
            edit([&](CorvelConfig& c) {
                std::erase(c.tabs, item.page);
                const int clamped = std::clamp(index, 0, int(c.tabs.size()));
                c.tabs.insert(c.tabs.begin() + clamped, item.page);
            });
        } else {
            // A hidden page changes nothing yet; the placeholder moves to the target's position.
            setGap(index);
        }
        return;
    }
    case Zone::Tray:
        setHover(QStringLiteral("tabTray"));
        return;
    case Zone::SlotBox:
        // The hover key is the side text, which lets exit clear it only for the same box.
        setHover(key.toString());
        return;
    case Zone::Priority: {
        const std::string raw = key.toString().toStdString();
        const auto target = compactSourceFromRaw(raw);
        // Live reorder of the priority list, in the same way as the tiles: the dragged source is
        // erased and then inserted at the target's old index, clamped so the insert stays valid.
        if (!target || *target == item.source)
            return;
        const auto& order = config().compact.priority;
        const auto at = std::find(order.begin(), order.end(), *target);
        if (at == order.end())
            return;
        const int index = int(at - order.begin());
        edit([&](CorvelConfig& c) {
            auto& list = c.compact.priority;
            const auto from = std::find(list.begin(), list.end(), item.source);
            if (from == list.end())
                return;
            list.erase(from);
            list.insert(list.begin() + std::clamp(index, 0, int(list.size())), item.source);
        });
        return;
    }
    }
}

void CustomizeUI::exit(Zone zone, const QVariant& key)
{
    // Leaving a slot box clears the hover only when that box still holds it, so entering the other
    // box first keeps the new hover. Row, tile and priority exits keep the gap and any live order.
    switch (zone) {
    case Zone::Tray:
        setHover(QString());
        return;
    case Zone::SlotBox:
        if (m_hover == key.toString())
            setHover(QString());
        return;
    case Zone::SwitcherRow:
    case Zone::SwitcherTile:
    case Zone::Priority:
        return;
    }
}

bool CustomizeUI::drop(Zone zone, const QVariant& key)
{
    // Visible pages and priority sources were already moved live in enter, so here the row and
    // tile drops act only for hidden pages. The drag then ends through finish, which keeps the
    // edits and saves once. Returning true tells the view the drop was taken.
    if (!accepts(zone, key))
        return false;
    const DragItem item = *m_drag;
    const auto& tabs = config().tabs;
    const bool visible =
        item.kind == DragItem::Kind::tab && std::find(tabs.begin(), tabs.end(), item.page) != tabs.end();
    switch (zone) {
    case Zone::SwitcherRow:
        // Over the placeholder the page lands where the placeholder shows it;
        // elsewhere in the row it goes to the end.
        if (!visible)
            edit([&](CorvelConfig& c) { c.showTab(item.page, m_gap); });
        break;
    case Zone::SwitcherTile:
        if (!visible) {
            const auto target = pageOf(key);
            const auto at = target ? std::find(tabs.begin(), tabs.end(), *target) : tabs.end();
            // The target's current index, or nothing when the key names no tab in the bar; that
            // nothing is passed on to showTab unchanged.
            const std::optional<int> index =
                at != tabs.end() ? std::optional<int>(int(at - tabs.begin())) : std::nullopt;
            edit([&](CorvelConfig& c) { c.showTab(item.page, index); });
        }
        break;
    case Zone::Tray:
        edit([&](CorvelConfig& c) { c.hideTab(item.page); });
        break;
    case Zone::SlotBox: {
        // accepts has already checked the side key, so the dereference holds.
        const bool right = *sideOf(key.toString());
        edit([&](CorvelConfig& c) { (right ? c.compact.right : c.compact.left) = item.slot; });
        break;
    }
    case Zone::Priority:
        break;
    }
    finish();
    Q_EMIT cueWanted(QStringLiteral("on"));
    return true;
}

// Resets and sections.

void CustomizeUI::tapReset()
{
    // Two steps: the first tap arms the reset and schedules a disarm after resetWindow. A second
    // tap within it cancels the disarm and replaces the whole configuration with the defaults, not
    // just the current section.
    if (!m_resetArmed) {
        setResetArmed(true);
        m_resetDisarm = delays().after(resetWindow, [this] { setResetArmed(false); });
        return;
    }
    m_resetDisarm.reset();
    setResetArmed(false);
    if (m_model)
        m_model->setConfig(CorvelConfig::defaultConfig());
    Q_EMIT cueWanted(QStringLiteral("off"));
}

void CustomizeUI::resetSection()
{
    if (!m_model)
        return;
    // Resets only the current section's part, as CustomizeRules::resetSection defines it.
    m_model->setConfig(CustomizeRules::resetSection(m_model->config(), rulesSection(m_section)));
}

void CustomizeUI::choose(Section section)
{
    // Switching sections also drops a picked chip, so a tap-to-place choice does not carry over.
    setSection(section);
    setPicked(std::nullopt);
}

// Pages.

bool CustomizeUI::hideTab(int page)
{
    // Returns false, leaving the configuration unchanged, for an unknown page number, a missing
    // model, or when the configuration's hideTab refuses.
    const auto target = corvelPageFromRaw(page);
    if (!target || !m_model)
        return false;
    CorvelConfig copy = m_model->config();
    if (!copy.hideTab(*target))
        return false;
    m_model->setConfig(copy);
    return true;
}

void CustomizeUI::showTab(int page)
{
    // The agents page cannot be shown through this call; any other known page goes through showTab
    // with no position given.
    if (const auto target = corvelPageFromRaw(page); target && *target != CorvelPage::agents)
        edit([&](CorvelConfig& c) { c.showTab(*target); });
}

bool CustomizeUI::nudgeTab(int page, int offset)
{
    // Follows the same pattern as hideTab: the configuration is set only when its nudgeTab
    // succeeds.
    const auto target = corvelPageFromRaw(page);
    if (!target || !m_model)
        return false;
    CorvelConfig copy = m_model->config();
    if (!copy.nudgeTab(*target, offset))
        return false;
    m_model->setConfig(copy);
    return true;
}

// The closed panel.

void CustomizeUI::pick(const QString& slot)
{
    const auto chosen = slotOf(slot);
    if (!chosen)
        return;
    // Tapping the chip that is already picked unpicks it; an unknown key is ignored.
    setPicked(m_picked == chosen ? std::nullopt : chosen);
}

void CustomizeUI::clickBox(const QString& side)
{
    // Tap-to-place instead of dragging: the picked chip goes to the tapped side, and the pick is
    // then cleared.
    if (!m_picked || !sideOf(side))
        return;
    const CompactSlot slot = *m_picked;
    assign(slotKey(slot), side);
    setPicked(std::nullopt);
}

void CustomizeUI::assign(const QString& slot, const QString& side)
{
    // Both keys must be valid, otherwise nothing changes.
    const auto chosen = slotOf(slot);
    const auto right = sideOf(side);
    if (!chosen || !right)
        return;
    edit([&](CorvelConfig& c) { (*right ? c.compact.right : c.compact.left) = *chosen; });
}

bool CustomizeUI::nudgePriority(const QString& source, int offset)
{
    // The source arrives as its raw name; an unknown name, a missing model or a refused nudge
    // returns false without setting the configuration.
    const auto target = compactSourceFromRaw(source.toStdString());
    if (!target || !m_model)
        return false;
    CorvelConfig copy = m_model->config();
    if (!copy.nudgePriority(*target, offset))
        return false;
    m_model->setConfig(copy);
    return true;
}

// Behaviour.

void CustomizeUI::setOpenOnHover(bool on)
{
    // The behaviour setters below go through edit, so each is a no-op without a model.
    edit([&](CorvelConfig& c) { c.behavior.openOnHover = on; });
}

void CustomizeUI::setPeekOnHover(bool on)
{
    edit([&](CorvelConfig& c) { c.behavior.peekOnHover = on; });
}

void CustomizeUI::setSounds(bool on)
{
    edit([&](CorvelConfig& c) { c.behavior.sounds = on; });
}

void CustomizeUI::setMoment(Moment moment, bool on)
{
    edit([&](CorvelConfig& c) {
        switch (moment) {
        case Moment::Charging:
            c.behavior.momentCharging = on;
            break;
        case Moment::Audio:
            c.behavior.momentAudio = on;
            break;
        case Moment::Devices:
            c.behavior.momentDevices = on;
            break;
        case Moment::Welcome:
            c.behavior.welcomeBack = on;
            break;
        }
    });
}

void CustomizeUI::setOpenDelay(double seconds)
{
    edit([&](CorvelConfig& c) {
        // Clamped before storing; for example, a request of 2.0 is stored as 0.6.
        c.behavior.openDelay = std::clamp(seconds, BehaviorConfig::minOpenDelay, 0.6);
    });
}

void CustomizeUI::setCloseDelay(double seconds)
{
    edit([&](CorvelConfig& c) {
        // Clamped the same way with an upper end of 1.2; for example, 5 seconds becomes 1.2.
        c.behavior.closeDelay = std::clamp(seconds, BehaviorConfig::minCloseDelay, 1.2);
    });
}

void CustomizeUI::chooseSpeed(int index)
{
    const auto& choices = CustomizeRules::speedChoices();
    // An index outside the choices is ignored. The factor is written to the store's defaults
    // rather than the configuration, so speedChanged must be emitted here.
    if (!m_model || index < 0 || index >= int(choices.size()))
        return;
    m_model->configStore().defaults().setNumber(MotionFactor::speedKey, choices[std::size_t(index)].factor);
    Q_EMIT speedChanged();
}

void CustomizeUI::apply(const LaunchEdits& edits)
{
    // Casts by integer value, which the static_asserts keep aligned. A drag set here bypasses
    // begin, so it has no snapshot, no poll, and saving stays active.
    if (edits.section)
        setSection(static_cast<Section>(int(*edits.section)));
    if (edits.drag)
        setDrag(edits.drag);
    if (edits.gap)
        setGap(edits.gap);
    if (edits.hover)
        setHover(*edits.hover);
}
