// The panel-customization editor without a view: its rules as tables, and
// its editing state over a real panel model whose configuration is stored in
// in-memory defaults. Drags are driven as the views drive them (begin, zone
// enters and drops) with the release poll run by hand through manual delays
// and a pointer the test moves.
#include "MainFixture.h"

#include "UI/Main/Corvel/CustomizeRules.h"
#include "UI/Main/Corvel/CustomizeUI.h"

#include "Panel/ViewEnums.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace CustomizeRules;
using Zone = CustomizeUI::Zone;

namespace {

// Tests CustomizeRules as free functions over tables, the CustomizeRows list model through its
// change signals, and CustomizeUI over the fixture's model. CustomizeState builds the editor with
// the manual delays, a host rectangle of (100, 100, 900, 700), and button and pointer lambdas that
// read fixture fields. A connection on Defaults::changed records each key written, and saves()
// counts those equal to the layout key, so a test can tell how many writes a step caused. A drag
// test calls begin, then enter or exit on zones, then drop, stop or releaseAt. releaseAt lifts the
// button and advances time by six poll intervals, so the poll ends the drag.
std::string str(const QString& text)
{
    return text.toStdString();
}

// The integer value of the page's ViewEnums counterpart, which is the key form that enter, drop,
// nudgeTab, hideTab and showTab take for pages.
int pageValue(CorvelPage page)
{
    return int(ViewEnums::of(page));
}

// Gives a brace list of pages a vector type, so EXPECT_EQ can compare it with a configuration's
// tabs.
std::vector<CorvelPage> pages(std::initializer_list<CorvelPage> list)
{
    return list;
}

using P = CorvelPage;
using S = CompactSource;

// --- Rules -----------------------------------------------------------------

TEST(CustomizeRules, TokensNameTheItemUnderTheirOwnPrefix)
{
    const struct {
        DragItem item;
        std::string token;
    } rows[] = {
        {DragItem::tab(P::dashboard), "corvel.tab:dashboard"},
        {DragItem::tab(P::system), "corvel.tab:system"},
        {DragItem::ofSlot(CompactSlot::of(S::event)), "corvel.slot:event"},
        {DragItem::ofSlot(CompactSlot::automatic()), "corvel.slot:auto"},
        {DragItem::ofSlot(CompactSlot::none()), "corvel.slot:none"},
        {DragItem::priority(S::music), "corvel.priority:music"},
    };
    // Each token must round-trip: fromToken gives back an item equal to the one token() named.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.token);
        EXPECT_EQ(token(row.item), row.token);
        ASSERT_TRUE(fromToken(row.token).has_value());
        EXPECT_TRUE(*fromToken(row.token) == row.item);
    }
    // Anything else, including a page key under the slot prefix, is no item.
    for (const char* other : {"", "dashboard", "corvel.tab:", "corvel.tab:nope", "corvel.slot:today",
                              "corvel.priority:auto", "text/plain"})
        EXPECT_FALSE(fromToken(other).has_value()) << other;
}

TEST(CustomizeRules, TitlesAndSlotLooks)
{
    const std::vector<std::pair<P, const char*>> titles{
        {P::dashboard, "Today"}, {P::plan, "Tasks"},    {P::timer, "Focus"},
        {P::notes, "Notes"},     {P::agents, "Agents"}, {P::shelf, "Tray"},
        {P::media, "Music"},     {P::apps, "Apps"},     {P::system, "Controls"}};
    for (const auto& [page, title] : titles)
        EXPECT_EQ(str(pageTitle(page)), title);

    std::vector<std::string> chipTitles;
    // chips() and boxActions() list the same slots in different orders; the chips show the short
    // title, while the box actions show longName ("Next event", "Current app").
    for (CompactSlot slot : chips())
        chipTitles.push_back(str(slotLook(slot).title));
    EXPECT_EQ(chipTitles, (std::vector<std::string>{"Auto", "Battery", "Event", "Agents", "Focus", "Timer",
                                                    "Music", "App", "Empty"}));
    std::vector<std::string> actions;
    for (CompactSlot slot : boxActions())
        actions.push_back(str(slotLook(slot).longName));
    EXPECT_EQ(actions, (std::vector<std::string>{"Auto", "Empty", "Music", "Timer", "Focus", "Agents",
                                                 "Next event", "Battery", "Current app"}));
    EXPECT_EQ(str(slotLook(CompactSlot::of(S::app)).symbol), "app.badge");
    EXPECT_EQ(str(slotLook(CompactSlot::automatic()).tooltip), "Follows the highest priority live activity");
}

TEST(CustomizeRules, SectionResetTouchesOnlyItsPart)
{
    // Each part of the configuration is changed away from its default. Each reset must then
    // restore exactly one part from a default-constructed config and copy the others unchanged.
    CorvelConfig edited;
    edited.tabs = pages({P::media, P::apps});
    edited.widgets.clear();
    edited.compact.left = CompactSlot::none();
    edited.compact.priority = {S::app, S::music, S::timer, S::focus, S::agents, S::event, S::battery};
    edited.behavior.openOnHover = false;
    edited.behavior.momentAudio = false;
    edited.behavior.closeDelay = 1.1;
    const CorvelConfig defaults;

    // The page reset restores tabs only. The widgets cleared above stay cleared, so a reset of the
    // pages does not refill them.
    const CorvelConfig pagesReset = resetSection(edited, Section::tabs);
    EXPECT_EQ(pagesReset.tabs, defaults.tabs);
    EXPECT_TRUE(pagesReset.widgets.empty()) << "the dashboard widgets are left alone";
    EXPECT_EQ(pagesReset.compact, edited.compact);
    EXPECT_EQ(pagesReset.behavior, edited.behavior);

    const CorvelConfig closedReset = resetSection(edited, Section::closed);
    EXPECT_EQ(closedReset.compact, defaults.compact);
    EXPECT_EQ(closedReset.tabs, edited.tabs);
    EXPECT_EQ(closedReset.behavior, edited.behavior);

    const CorvelConfig behaviorReset = resetSection(edited, Section::behavior);
    EXPECT_EQ(behaviorReset.behavior, defaults.behavior);
    EXPECT_EQ(behaviorReset.tabs, edited.tabs);
    EXPECT_EQ(behaviorReset.compact, edited.compact);
}

TEST(CustomizeRules, PreviewWingsTreatEveryPrioritySourceAsLive)
{
    // Auto takes the first source in the priority list. A named source shows only when it is in
    // that list, and None shows nothing. In the third row Timer is absent from {event}, so the
    // left wing is empty while auto on the right shows event.
    const struct {
        const char* name;
        CompactSlot left, right;
        std::vector<S> priority;
        std::optional<S> wantLeft, wantRight;
    } rows[] = {
        {"both auto show the first source",
         CompactSlot::automatic(),
         CompactSlot::automatic(),
         {S::battery, S::event},
         S::battery,
         S::battery},
        {"a named source and none",
         CompactSlot::of(S::music),
         CompactSlot::none(),
         {S::battery, S::music},
         S::music,
         std::nullopt},
        {"a source missing from the list stays empty",
         CompactSlot::of(S::timer),
         CompactSlot::automatic(),
         {S::event},
         std::nullopt,
         S::event},
        {"an empty list leaves every wing empty",
         CompactSlot::automatic(),
         CompactSlot::of(S::focus),
         {},
         std::nullopt,
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CompactConfig compact;
        compact.left = row.left;
        compact.right = row.right;
        compact.priority = row.priority;
        const CompactSides sides = previewSides(compact);
        EXPECT_EQ(sides.left, row.wantLeft);
        EXPECT_EQ(sides.right, row.wantRight);
    }
}

TEST(CustomizeRules, NotesName)
{
    // A default CompactConfig is Auto on both sides. Named sources read by their long names, and
    // None reads as "Empty".
    CompactConfig compact;
    EXPECT_EQ(str(sideNote(compact)), "Left Auto, right Auto");
    compact.left = CompactSlot::of(S::event);
    compact.right = CompactSlot::of(S::app);
    EXPECT_EQ(str(sideNote(compact)), "Left Next event, right Current app");
    compact.right = CompactSlot::none();
    EXPECT_EQ(str(sideNote(compact)), "Left Next event, right Empty");
    EXPECT_EQ(str(pagesNote(1)), "1 pages");
    EXPECT_EQ(str(pagesNote(6)), "6 pages");
}

TEST(CustomizeRules, SpeedChoiceWithinFiveHundredthsOfTheReadSpeed)
{
    // The stored factor is limited to 0.6 to 1.6, and a choice is selected when the factor is
    // within 0.05 of it: Quick 0.8, Standard 1.0, Relaxed 1.3. 0.78 is 0.02 from 0.8, so Quick;
    // 0.7 is 0.1 away from it, so none; 2.0 becomes 1.6, which is 0.3 from 1.3, so none.
    const struct {
        const char* name;
        std::optional<double> stored;
        int choice;
    } rows[] = {
        {"absent reads as Standard", std::nullopt, 1},
        {"zero reads as Standard", 0.0, 1},
        {"0.78 is Quick", 0.78, 0},
        {"0.7 is none", 0.7, -1},
        {"0.5 counts as 0.6: none", 0.5, -1},
        {"2.0 counts as 1.6: none", 2.0, -1},
        {"1.3 is Relaxed", 1.3, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(selectedSpeed(row.stored), row.choice);
    }
}

TEST(CustomizeRules, WithoutAWindowThePanelsOutlineIsTheArea)
{
    // Platform coordinates, y up: the body hangs from the screen's top edge.
    const NotchGeometry geometry{true, QSizeF(198, 32), 756, 982};
    EXPECT_EQ(panelRect(geometry, 300, 40), QRectF(596, 934, 320, 56));
}

TEST(CustomizeRules, LaunchOptions)
{
    // The program name is put first, as in argv, so launchEdits reads only the options after it.
    const auto edits = [](std::vector<std::string> args) {
        args.insert(args.begin(), "quelby");
        return launchEdits(args);
    };
    // A section value matches by prefix and ignores case: "b" is behavior and "CLO" is closed. An
    // empty value picks the pages, and a value that matches nothing leaves the section unset.
    EXPECT_EQ(edits({"--customize-section=b"}).section, Section::behavior);
    EXPECT_EQ(edits({"--customize-section=CLO"}).section, Section::closed);
    EXPECT_EQ(edits({"--customize-section="}).section, Section::tabs);
    EXPECT_FALSE(edits({"--customize-section=zz"}).section.has_value());
    EXPECT_FALSE(edits({}).section.has_value());

    // An unknown slot key falls back to Auto. An unknown or empty page, a missing kind, another
    // kind or a priority of "auto" gives no drag at all.
    EXPECT_TRUE(edits({"--customize-drag=slot:xyz"}).drag == DragItem::ofSlot(CompactSlot::automatic()));
    EXPECT_TRUE(edits({"--customize-drag=tab:notes"}).drag == DragItem::tab(P::notes));
    EXPECT_TRUE(edits({"--customize-drag=priority:music"}).drag == DragItem::priority(S::music));
    for (const char* none : {"--customize-drag=tab:nope", "--customize-drag=tab:", "--customize-drag=:notes",
                             "--customize-drag=widget:x", "--customize-drag=priority:auto"})
        EXPECT_FALSE(edits({none}).drag.has_value()) << none;

    // Only the part after the comma is read, and it must be exactly one integer: negatives parse,
    // while "x" or a second comma give no gap.
    EXPECT_EQ(edits({"--customize-gap=tabs,2"}).gap, 2);
    EXPECT_EQ(edits({"--customize-gap=anything,-1"}).gap, -1);
    EXPECT_FALSE(edits({"--customize-gap=tabs,x"}).gap.has_value());
    EXPECT_FALSE(edits({"--customize-gap=tabs,1,2"}).gap.has_value());
    EXPECT_EQ(edits({"--customize-hover=tabTray"}).hover, QStringLiteral("tabTray"));
}

// A list the Repeaters show: a new list arrives as moves, insertions, removals
// and changed fields, so a tile that only moves keeps its delegate.
TEST(CustomizeRowsTest, NewListsArriveAsMovesInsertionsAndChanges)
{
    const auto rows = [](std::initializer_list<std::pair<const char*, int>> list) {
        QVariantList made;
        for (const auto& [key, value] : list)
            made.append(
                QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)}, {QStringLiteral("n"), value}});
        return made;
    };
    const auto keys = [](const CustomizeRows& model) {
        std::string joined;
        for (const QVariantMap& row : model.rows())
            joined += row.value(QStringLiteral("key")).toString().toStdString();
        return joined;
    };
    // The model is built with the roles key and n; the check on Qt::UserRole + 2 below reads n.
    CustomizeRows model({"key", "n"});
    model.set(rows({{"a", 1}, {"b", 2}, {"c", 3}}));
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Going from a, b, c to b, c, a takes two row moves. No row is inserted, removed or changed,
    // so a moved tile keeps its delegate.
    model.set(rows({{"b", 2}, {"c", 3}, {"a", 1}}));
    EXPECT_EQ(keys(model), "bca");
    EXPECT_EQ(moved.count(), 2);
    EXPECT_EQ(inserted.count() + removed.count() + changed.count(), 0) << "a reorder only moves";

    // g is inserted at index 1, and a's n goes from 1 to 9 in place, which is a single
    // dataChanged.
    model.set(rows({{"b", 2}, {"g", 0}, {"c", 3}, {"a", 9}}));
    EXPECT_EQ(keys(model), "bgca");
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(changed.count(), 1) << "a's field";
    EXPECT_EQ(model.data(model.index(3), Qt::UserRole + 2).toInt(), 9);

    // From b, g, c, a to a, b: g and c are each removed, and a moves ahead of b.
    model.set(rows({{"a", 9}, {"b", 2}}));
    EXPECT_EQ(keys(model), "ab");
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(model.count(), 2);
}

// --- The editing state -----------------------------------------------------

class CustomizeState : public ::testing::Test, public corvel::test::MainFixture {
protected:
    // persistsConfig is on so that drops write to the defaults. With the host at (100, 100, 900,
    // 700), a release at (20, 20) lies outside it and one at (400, 400) lies inside.
    CustomizeState()
    {
        model->persistsConfig = true;
        ui = std::make_unique<CustomizeUI>(*model, delays);
        ui->hostRect = [] { return QRectF(100, 100, 900, 700); };
        ui->primaryDown = [this] { return buttonDown; };
        ui->pointer = [this] { return pointerAt; };
    }

    // Saving writes the layout under "corvel.layout"; these count those writes.
    int saves() const { return int(std::count(written.begin(), written.end(), CorvelConfigStore::key)); }
    // Reads the layout back from the store, which shows what was actually written rather than what
    // the model holds.
    CorvelConfig stored() const { return model->configStore().load(); }
    // written is cleared after the change, so a test's save count covers only its own steps.
    void setConfig(const std::function<void(CorvelConfig&)>& change)
    {
        CorvelConfig config = model->config();
        change(config);
        model->setConfig(config);
        written.clear();
    }
    // The user lets go at `at`; the poll sees the button up from then on.
    void releaseAt(QPointF at)
    {
        buttonDown = false;
        pointerAt = at;
        // Six poll intervals of 0.05 s plus 0.001 s is 0.301 s, just past the sixth poll.
        delays.advance(0.05 * 6 + 0.001);
    }

    std::unique_ptr<CustomizeUI> ui;
    // The button starts held, so a drag begun in a test stays live until releaseAt or an explicit
    // change.
    bool buttonDown = true;
    QPointF pointerAt{400, 400};
    QStringList written;
    // The connection lives with the fixture, so each write through the defaults during a test adds
    // its key to written.
    QMetaObject::Connection counting = QObject::connect(defaults.get(), &Defaults::changed, defaults.get(),
                                                        [this](const QString& key) { written << key; });
};

TEST_F(CustomizeState, ReorderingLiveSavesOnceOnTheDrop)
{
    setConfig([](CorvelConfig&) {});
    const auto before = model->config().tabs; // dashboard plan timer notes shelf media
    QSignalSpy configs(model.get(), &CorvelModel::configChanged);

    // Dashboard crosses Plan, Timer and Notes. Each enter moves it at once and emits
    // configChanged, so there are three signals, while the store still holds the order from before
    // the drag.
    ui->begin(DragItem::tab(P::dashboard));
    EXPECT_TRUE(model->savingSuspended);
    ui->enter(Zone::SwitcherTile, pageValue(P::plan));
    ui->enter(Zone::SwitcherTile, pageValue(P::timer));
    ui->enter(Zone::SwitcherTile, pageValue(P::notes));
    EXPECT_EQ(model->config().tabs, pages({P::plan, P::timer, P::notes, P::dashboard, P::shelf, P::media}))
        << "each crossing moves the page into the target's place";
    EXPECT_EQ(configs.count(), 3) << "the panel follows every step";
    EXPECT_EQ(saves(), 0) << "nothing is written during the drag";
    EXPECT_EQ(stored().tabs, before);

    // The drop ends the drag with a single write and removes the pending release poll.
    EXPECT_TRUE(ui->drop(Zone::SwitcherRow));
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(stored().tabs, model->config().tabs);
    EXPECT_FALSE(model->savingSuspended);
    EXPECT_FALSE(ui->dragging());
    EXPECT_EQ(delays.pending(), 0) << "the release poll is gone";
}

// Each row begins a drag, and for a visible page among several it first moves that page onto the
// last tile, so the release has a live edit to undo. A release inside the host only restores. Off
// the host, a visible page is hidden, except the only page, while a hidden page or a slot chip is
// only restored.
TEST_F(CustomizeState, ReleasesOutsideEveryZone)
{
    const struct {
        const char* name;
        DragItem item;
        std::vector<P> tabs;
        QPointF at;
        std::vector<P> after;
    } rows[] = {
        {"a page released inside the window is restored, nothing hidden",
         DragItem::tab(P::dashboard),
         {P::dashboard, P::plan, P::timer},
         {400, 400},
         {P::dashboard, P::plan, P::timer}},
        {"a page released off the window is hidden",
         DragItem::tab(P::dashboard),
         {P::dashboard, P::plan, P::timer},
         {20, 20},
         {P::plan, P::timer}},
        {"the only page stays", DragItem::tab(P::notes), {P::notes}, {20, 20}, {P::notes}},
        {"a hidden page released off the window stays hidden",
         DragItem::tab(P::apps),
         {P::dashboard, P::plan},
         {20, 20},
         {P::dashboard, P::plan}},
        {"a slot chip released off the window is only restored",
         DragItem::ofSlot(CompactSlot::none()),
         {P::dashboard, P::plan},
         {20, 20},
         {P::dashboard, P::plan}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        setConfig([&](CorvelConfig& c) {
            c.tabs = row.tabs;
            c.compact = {};
        });
        buttonDown = true;
        ui->begin(row.item);
        // Live edits the release must undo.
        if (row.item.kind == DragItem::Kind::tab && row.tabs.size() > 1)
            ui->enter(Zone::SwitcherTile, pageValue(row.tabs.back()));
        releaseAt(row.at);
        EXPECT_FALSE(ui->dragging());
        EXPECT_EQ(model->config().tabs, row.after);
        EXPECT_EQ(model->config().compact, CompactConfig{});
        EXPECT_EQ(stored().tabs, row.after);
        // The defaults announce a write only when the stored layout changes.
        EXPECT_EQ(saves(), row.after != row.tabs ? 1 : 0);
        EXPECT_FALSE(model->savingSuspended);
    }
}

// Sixty seconds with the button held never ends the drag. Five polls with the button up (0.251 s)
// do not end it either, and a poll that sees it down starts the count again. Only the sixth
// consecutive poll with the button up ends it.
TEST_F(CustomizeState, OnlySixPollsInARowWithTheButtonUpEndADrag)
{
    ui->begin(DragItem::tab(P::plan));
    delays.advance(60); // held down for a minute
    EXPECT_TRUE(ui->dragging());
    buttonDown = false;
    delays.advance(0.05 * 5 + 0.001);
    EXPECT_TRUE(ui->dragging()) << "five polls up";
    buttonDown = true;
    delays.advance(0.05 + 0.001);
    buttonDown = false;
    delays.advance(0.05 * 5 + 0.001);
    EXPECT_TRUE(ui->dragging()) << "a press in between starts the count again";
    delays.advance(0.05 + 0.001);
    EXPECT_FALSE(ui->dragging());
}

// stop() with no drag leaves everything as it was. In a drag it puts back the snapshot taken at
// begin, here undoing a priority move.
TEST_F(CustomizeState, StopRestoresTheSnapshotAndGoingAwayReleasesSaving)
{
    setConfig([](CorvelConfig&) {});
    const CorvelConfig before = model->config();
    ui->stop();
    EXPECT_EQ(model->config(), before) << "no drag: nothing changes";
    EXPECT_EQ(saves(), 0);

    ui->begin(DragItem::priority(S::timer));
    ui->enter(Zone::Priority, QStringLiteral("battery"));
    ASSERT_NE(model->config(), before);
    ui->stop();
    EXPECT_EQ(model->config(), before);
    EXPECT_FALSE(model->savingSuspended);

    // The editor destroyed during a drag (the window closed, the section left):
    // the configuration returns and is no longer left unsaved.
    ui->begin(DragItem::tab(P::dashboard));
    ui->enter(Zone::SwitcherTile, pageValue(P::media));
    ASSERT_TRUE(model->savingSuspended);
    // Destroying the editor in mid-drag puts back the snapshot, which equals what is stored, and
    // resumes saving, so the later change is written once.
    ui.reset();
    EXPECT_EQ(model->config(), before);
    EXPECT_FALSE(model->savingSuspended);
    EXPECT_EQ(stored(), before);
    written.clear();
    CorvelConfig later = model->config();
    later.behavior.sounds = false;
    model->setConfig(later);
    EXPECT_EQ(saves(), 1) << "later changes are saved again";
}

// Each row starts from a fresh state: a stop, then a begin only when there is an item. accepts and
// drop must give the same answer, and a refused drop leaves the configuration untouched.
TEST_F(CustomizeState, ZonesAcceptOnlyTheirKind)
{
    setConfig([](CorvelConfig& c) { c.tabs = pages({P::dashboard, P::plan}); });
    const struct {
        const char* name;
        std::optional<DragItem> item;
        Zone zone;
        QVariant key;
        bool accepted;
    } rows[] = {
        {"nothing dragged (another app's text)", std::nullopt, Zone::SwitcherRow, {}, false},
        {"a page on the row", DragItem::tab(P::apps), Zone::SwitcherRow, {}, true},
        {"a page on a tile", DragItem::tab(P::apps), Zone::SwitcherTile, pageValue(P::plan), true},
        {"a slot on the row", DragItem::ofSlot(CompactSlot::none()), Zone::SwitcherRow, {}, false},
        {"a visible page on the tray", DragItem::tab(P::plan), Zone::Tray, {}, true},
        {"a hidden page on the tray", DragItem::tab(P::system), Zone::Tray, {}, false},
        {"a slot on a box", DragItem::ofSlot(CompactSlot::none()), Zone::SlotBox, QStringLiteral("left"),
         true},
        {"a priority chip on a box", DragItem::priority(S::app), Zone::SlotBox, QStringLiteral("left"),
         false},
        {"a slot on the priority list", DragItem::ofSlot(CompactSlot::none()), Zone::Priority,
         QStringLiteral("app"), false},
        {"a priority chip on the list", DragItem::priority(S::app), Zone::Priority, QStringLiteral("event"),
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ui->stop();
        if (row.item)
            ui->begin(*row.item);
        EXPECT_EQ(ui->accepts(row.zone, row.key), row.accepted);
        const CorvelConfig before = model->config();
        EXPECT_EQ(ui->drop(row.zone, row.key), row.accepted);
        if (!row.accepted) {
            EXPECT_EQ(model->config(), before);
        }
    }
    ui->stop();
    setConfig([](CorvelConfig& c) { c.tabs = pages({P::dashboard}); });
    ui->begin(DragItem::tab(P::dashboard));
    // With only Dashboard showing, the tray refuses it, since the last page cannot be hidden.
    EXPECT_FALSE(ui->accepts(Zone::Tray)) << "the last page cannot be hidden";
}

TEST_F(CustomizeState, AHiddenPageLandsAtTheTileOrAtTheEnd)
{
    setConfig([](CorvelConfig& c) { c.tabs = pages({P::dashboard, P::plan, P::timer}); });
    // Apps is hidden. Over the row's free area the placeholder goes after the three pages, at
    // index 3; over Plan's tile it takes Plan's index, 1. The tabs stay as they were until the
    // drop, and entries() carries the extra ghost entry.
    ui->begin(DragItem::tab(P::apps));
    ui->enter(Zone::SwitcherRow);
    EXPECT_EQ(ui->gap(), 3) << "the placeholder at the end";
    ui->enter(Zone::SwitcherTile, pageValue(P::plan));
    EXPECT_EQ(ui->gap(), 1) << "in the tile's place";
    EXPECT_EQ(model->config().tabs, pages({P::dashboard, P::plan, P::timer}))
        << "nothing moves before the drop";
    const QVariantList entries = ui->entries();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_TRUE(entries[1].toMap().value(QStringLiteral("ghost")).toBool());
    EXPECT_TRUE(ui->drop(Zone::SwitcherTile, pageValue(P::plan)));
    EXPECT_EQ(model->config().tabs, pages({P::dashboard, P::apps, P::plan, P::timer}));
    EXPECT_FALSE(ui->hasGap());

    // Dropped on the row's free area it goes to the end...
    ui->begin(DragItem::tab(P::system));
    EXPECT_TRUE(ui->drop(Zone::SwitcherRow));
    EXPECT_EQ(model->config().tabs, pages({P::dashboard, P::apps, P::plan, P::timer, P::system}));
    // ...and over the placeholder where the placeholder shows it (the tile it
    // replaced moved aside, so the pointer rests on the placeholder, which
    // belongs to the row).
    ui->hideTab(pageValue(P::system));
    ui->begin(DragItem::tab(P::system));
    ui->enter(Zone::SwitcherTile, pageValue(P::apps));
    ui->enter(Zone::SwitcherRow);
    EXPECT_EQ(ui->gap(), 1) << "handed back to the row, the placeholder stays";
    EXPECT_TRUE(ui->drop(Zone::SwitcherRow));
    EXPECT_EQ(model->config().tabs, pages({P::dashboard, P::system, P::apps, P::plan, P::timer}));

    // A visible page dropped onto itself changes nothing.
    written.clear();
    ui->begin(DragItem::tab(P::plan));
    ui->enter(Zone::SwitcherTile, pageValue(P::plan));
    EXPECT_TRUE(ui->drop(Zone::SwitcherTile, pageValue(P::plan)));
    EXPECT_EQ(model->config().tabs, pages({P::dashboard, P::system, P::apps, P::plan, P::timer}));
    EXPECT_EQ(stored().tabs, model->config().tabs);
    EXPECT_EQ(saves(), 0);
}

TEST_F(CustomizeState, TheTrayHidesAndHighlights)
{
    setConfig([](CorvelConfig& c) { c.tabs = pages({P::dashboard, P::plan}); });
    ui->begin(DragItem::tab(P::plan));
    // While the tray is entered, hover reads "tabTray", and exit clears it. The drop hides Plan,
    // is stored, and clears the highlight.
    ui->enter(Zone::Tray);
    EXPECT_EQ(str(ui->hover()), "tabTray");
    ui->exit(Zone::Tray);
    EXPECT_EQ(str(ui->hover()), "");
    ui->enter(Zone::Tray);
    EXPECT_TRUE(ui->drop(Zone::Tray));
    EXPECT_EQ(model->config().tabs, pages({P::dashboard}));
    EXPECT_EQ(str(ui->hover()), "") << "the end of a drag clears the highlight";
    EXPECT_EQ(stored().tabs, pages({P::dashboard}));
}

TEST_F(CustomizeState, GapEntriesClampToTheRow)
{
    setConfig([](CorvelConfig& c) { c.tabs = pages({P::dashboard, P::plan}); });
    // Applies a placeholder index through launch edits and reports where the ghost entry ended up.
    // With two pages the index is clamped to 0 to 2, so 99 becomes 2 and -4 becomes 0.
    const auto ghostAt = [&](int gap) {
        LaunchEdits edits;
        edits.gap = gap;
        ui->apply(edits);
        const QVariantList entries = ui->entries();
        for (qsizetype i = 0; i < entries.size(); ++i)
            if (entries[i].toMap().value(QStringLiteral("ghost")).toBool())
                return int(i);
        return -1;
    };
    EXPECT_EQ(ghostAt(99), 2);
    EXPECT_EQ(ghostAt(-4), 0);
    EXPECT_EQ(ghostAt(1), 1);
    // After stop() the entries are the pages alone, and each carries a spoken label and a badge
    // label.
    ui->stop();
    const QVariantMap first = ui->entries().first().toMap();
    EXPECT_EQ(str(first.value(QStringLiteral("label")).toString()), "Today, tab 1 of 2");
    EXPECT_EQ(str(first.value(QStringLiteral("badgeLabel")).toString()), "Hide Today");
}

TEST_F(CustomizeState, PagesByBadgesAndActions)
{
    setConfig([](CorvelConfig& c) { c.tabs = pages({P::dashboard, P::plan}); });
    // Moving the first page earlier or the last page later is refused. Moving Plan earlier swaps
    // the two pages and is stored at once.
    EXPECT_FALSE(ui->nudgeTab(pageValue(P::dashboard), -1)) << "Move earlier on the first";
    EXPECT_FALSE(ui->nudgeTab(pageValue(P::plan), 1)) << "Move later on the last";
    EXPECT_TRUE(ui->nudgeTab(pageValue(P::plan), -1));
    EXPECT_EQ(stored().tabs, pages({P::plan, P::dashboard}));
    EXPECT_TRUE(ui->hideTab(pageValue(P::plan)));
    EXPECT_FALSE(ui->hideTab(pageValue(P::dashboard))) << "the last page stays";
    // showTab appends a hidden page at the end. Agents is never added.
    ui->showTab(pageValue(P::media));
    ui->showTab(pageValue(P::agents));
    EXPECT_EQ(stored().tabs, pages({P::dashboard, P::media})) << "appended; agents never shows";

    setConfig([](CorvelConfig& c) {
        c.tabs = pages({P::dashboard, P::plan, P::timer, P::notes, P::shelf, P::media, P::apps, P::system});
    });
    // With all eight pages other than Agents in the bar, the hidden list is empty.
    EXPECT_TRUE(ui->hiddenPages().isEmpty()) << "every page but agents is in the bar";
}

TEST_F(CustomizeState, ClosedPanelSlotsByDragAndByClick)
{
    setConfig([](CorvelConfig& c) { c.compact = {}; });
    // Drag from the left box onto the right box: a copy, not a swap.
    setConfig([](CorvelConfig& c) { c.compact.left = CompactSlot::of(S::music); });
    // Dragging the left box's Music slot onto the right box copies it: both sides then hold Music.
    ui->begin(DragItem::ofSlot(CompactSlot::of(S::music)));
    ui->enter(Zone::SlotBox, QStringLiteral("right"));
    EXPECT_EQ(str(ui->hover()), "right");
    EXPECT_TRUE(ui->drop(Zone::SlotBox, QStringLiteral("right")));
    EXPECT_EQ(stored().compact.left, CompactSlot::of(S::music));
    EXPECT_EQ(stored().compact.right, CompactSlot::of(S::music));

    // Click a chip twice: nothing picked; a box click then changes nothing.
    ui->pick(QStringLiteral("timer"));
    ui->pick(QStringLiteral("timer"));
    EXPECT_FALSE(ui->picked().has_value());
    const CorvelConfig before = model->config();
    ui->clickBox(QStringLiteral("left"));
    EXPECT_EQ(model->config(), before);

    // Click a chip, another chip, then a side.
    ui->pick(QStringLiteral("timer"));
    ui->pick(QStringLiteral("none"));
    EXPECT_EQ(str(ui->pickedKey()), "none");
    ui->clickBox(QStringLiteral("left"));
    EXPECT_EQ(stored().compact.left, CompactSlot::none());
    EXPECT_FALSE(ui->picked().has_value());

    // A pick does not survive a change of section, even to the same one.
    ui->pick(QStringLiteral("auto"));
    // choose() clears the pick even when it names the section already shown.
    ui->choose(CustomizeUI::Section::Closed);
    EXPECT_FALSE(ui->picked().has_value());

    // The box actions assign at once.
    ui->assign(QStringLiteral("event"), QStringLiteral("right"));
    EXPECT_EQ(stored().compact.right, CompactSlot::of(S::event));
    EXPECT_EQ(str(ui->leftBox().value(QStringLiteral("label")).toString()), "Left of the notch: Empty");
    EXPECT_EQ(str(ui->rightBox().value(QStringLiteral("label")).toString()), "Right of the notch: Event");
}

TEST_F(CustomizeState, PriorityReordersLiveAndRestoresOffTheEditor)
{
    setConfig([](CorvelConfig& c) { c.compact = {}; });
    // The default order is battery, event, agents, focus, timer, music, app, with Timer fifth.
    // Over Event it takes second place. Over Focus, now fifth, it goes back to the default order.
    // The release outside the host then restores the default.
    const std::vector<S> defaults(defaultCompactPriority.begin(), defaultCompactPriority.end());
    // battery event agents focus timer music app: the fifth (timer) over the second (event).
    ui->begin(DragItem::priority(S::timer));
    ui->enter(Zone::Priority, QStringLiteral("event"));
    EXPECT_EQ(model->config().compact.priority,
              (std::vector<S>{S::battery, S::timer, S::event, S::agents, S::focus, S::music, S::app}));
    ui->enter(Zone::Priority, QStringLiteral("focus"));
    EXPECT_EQ(model->config().compact.priority, defaults) << "back over the fifth place";
    ui->enter(Zone::Priority, QStringLiteral("battery"));
    releaseAt({20, 20});
    EXPECT_EQ(model->config().compact.priority, defaults);

    // App dropped on Battery becomes first and Battery second, which its label reads as "priority
    // 2 of 7". Raising the first or lowering the last is refused, and lowering App gives the first
    // place back to Battery.
    ui->begin(DragItem::priority(S::app));
    ui->enter(Zone::Priority, QStringLiteral("battery"));
    EXPECT_TRUE(ui->drop(Zone::Priority, QStringLiteral("battery")));
    EXPECT_EQ(stored().compact.priority.front(), S::app);
    EXPECT_EQ(str(ui->priority().at(1).toMap().value(QStringLiteral("label")).toString()),
              "Battery, priority 2 of 7");

    EXPECT_FALSE(ui->nudgePriority(QStringLiteral("app"), -1)) << "Raise on the first";
    EXPECT_FALSE(ui->nudgePriority(QStringLiteral("music"), 1)) << "Lower on the last";
    EXPECT_TRUE(ui->nudgePriority(QStringLiteral("app"), 1));
    EXPECT_EQ(stored().compact.priority.front(), S::battery);
}

TEST_F(CustomizeState, BehaviourSwitchesAreStoredAndTheClipboardIsNot)
{
    setConfig([](CorvelConfig&) {});
    // Each setter writes its flag to both the model and the store in a single save. The moment
    // rows also check a neighbouring flag, so a switch touches only its own. A close delay of 5 is
    // limited to 1.2.
    const struct {
        const char* name;
        std::function<void()> act;
        std::function<bool(const BehaviorConfig&)> check;
    } rows[] = {
        {"click to open", [&] { ui->setOpenOnHover(false); },
         [](const BehaviorConfig& b) { return !b.openOnHover; }},
        {"no swell", [&] { ui->setPeekOnHover(false); },
         [](const BehaviorConfig& b) { return !b.peekOnHover; }},
        {"no sounds", [&] { ui->setSounds(false); }, [](const BehaviorConfig& b) { return !b.sounds; }},
        {"no charging moment", [&] { ui->setMoment(CustomizeUI::Moment::Charging, false); },
         [](const BehaviorConfig& b) { return !b.momentCharging && b.momentAudio; }},
        {"no welcome back", [&] { ui->setMoment(CustomizeUI::Moment::Welcome, false); },
         [](const BehaviorConfig& b) { return !b.welcomeBack && b.momentDevices; }},
        {"open after 0.05", [&] { ui->setOpenDelay(0.05); },
         [](const BehaviorConfig& b) { return b.openDelay == 0.05; }},
        {"close after at most 1.2", [&] { ui->setCloseDelay(5); },
         [](const BehaviorConfig& b) { return b.closeDelay == 1.2; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        written.clear();
        row.act();
        EXPECT_TRUE(row.check(model->config().behavior));
        EXPECT_TRUE(row.check(stored().behavior));
        EXPECT_EQ(saves(), 1);
    }
    // The Behavior reset restores them all.
    ui->setSection(CustomizeUI::Section::Behavior);
    EXPECT_EQ(str(ui->resetLabel()), "Reset behavior");
    ui->resetSection();
    EXPECT_EQ(stored().behavior, BehaviorConfig{});

    written.clear();
    // Changing clipboard recording writes no layout key. It is switched back on for the following
    // tests.
    features.clipboard().setRecording(false);
    EXPECT_EQ(saves(), 0) << "clipboard history is no part of the layout";
    features.clipboard().setRecording(true);
}

TEST_F(CustomizeState, TwoTapResetWithinThreeSeconds)
{
    setConfig([](CorvelConfig& c) {
        c.tabs = pages({P::media});
        c.behavior.sounds = false;
    });
    QSignalSpy cues(ui.get(), &CustomizeUI::cueWanted);
    // The first tap arms the reset, and after 3.01 s it disarms with nothing changed. A second tap
    // within 2.9 s of a new arming resets the whole configuration and store to the defaults.
    ui->tapReset();
    EXPECT_TRUE(ui->resetArmed());
    delays.advance(3.01);
    EXPECT_FALSE(ui->resetArmed()) << "disarmed after 3 s";
    EXPECT_EQ(model->config().tabs, pages({P::media}));

    defaults->setNumber(QStringLiteral("corvel.speed"), 1.3);
    ui->tapReset();
    delays.advance(2.9);
    ui->tapReset();
    EXPECT_FALSE(ui->resetArmed());
    EXPECT_EQ(model->config(), CorvelConfig::defaultConfig());
    EXPECT_EQ(stored(), CorvelConfig::defaultConfig());
    // The arming taps emit no cue; the reset alone emits "off". The speed key is left at 1.3, and
    // no later timer re-arms the button.
    ASSERT_EQ(cues.count(), 1);
    EXPECT_EQ(str(cues.at(0).at(0).toString()), "off");
    EXPECT_EQ(defaults->number(QStringLiteral("corvel.speed")), 1.3) << "the speed is not the layout's";
    delays.advance(5);
    EXPECT_FALSE(ui->resetArmed());
}

TEST_F(CustomizeState, SpeedChoiceIsStoredAsItsFactor)
{
    // Standard is stored as 1.0 and Quick as 0.8, and the choice list then marks Quick alone as
    // selected.
    ui->chooseSpeed(1);
    EXPECT_EQ(defaults->number(QStringLiteral("corvel.speed")), 1.0) << "Standard keeps the key";
    ui->chooseSpeed(0);
    EXPECT_EQ(defaults->number(QStringLiteral("corvel.speed")), 0.8);
    const QVariantList choices = ui->speedChoices();
    EXPECT_TRUE(choices[0].toMap().value(QStringLiteral("selected")).toBool());
    EXPECT_FALSE(choices[1].toMap().value(QStringLiteral("selected")).toBool());
}

TEST_F(CustomizeState, NothingIsSavedWhenTheModelDoesNotPersist)
{
    // With persistsConfig off, a completed drag writes nothing, yet saving is still no longer
    // suspended afterwards.
    model->persistsConfig = false;
    written.clear();
    ui->begin(DragItem::tab(P::dashboard));
    ui->enter(Zone::SwitcherTile, pageValue(P::plan));
    EXPECT_TRUE(ui->drop(Zone::SwitcherRow));
    EXPECT_EQ(saves(), 0);
    EXPECT_FALSE(model->savingSuspended);
}

TEST_F(CustomizeState, ADropPlaysOnAndABeginTaps)
{
    // begin cues "tap" and a drop cues "on", in that order and with nothing in between.
    QSignalSpy cues(ui.get(), &CustomizeUI::cueWanted);
    ui->begin(DragItem::tab(P::dashboard));
    ui->drop(Zone::SwitcherRow);
    ASSERT_EQ(cues.count(), 2);
    EXPECT_EQ(str(cues.at(0).at(0).toString()), "tap");
    EXPECT_EQ(str(cues.at(1).at(0).toString()), "on");
}

} // namespace
