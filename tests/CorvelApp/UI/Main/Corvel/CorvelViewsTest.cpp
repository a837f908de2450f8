// The Corvel section drawn offscreen over the app's real states in each state
// a user meets: the previews and cards, the Pages editor (dragging a tile
// with the mouse, the badges, a hidden page dragged in, the still picture of
// a drag), the Closed corvel editor (click-to-assign, a chip dragged onto a
// box), the Behavior editor, the two-tap reset and a narrow window. Texts,
// sizes and clicks as laid out; CORVEL_RENDER_DIR=<folder> writes each state
// as a PNG.
#include "AtRest.h"
#include "MainFixture.h"

#include "UI/Main/Corvel/CustomizeUI.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Draws a CorvelSection offscreen over the fixture's real model and drives it the way a user
// would. Items are found by objectName through the tree of drawn items, and QTest mouse events are
// sent at their scene centres. SetUp builds the MainContext whose action callbacks record into the
// fixture's fields. section() then points the editor's button-state and pointer sources at the
// fields buttonDown and pointerAt, so a test decides when the release poll sees the button lifted.
// Timed behaviour runs on the fixture's manual delays, so a test moves time forward with
// delays.advance. The static plugin imports make the Quelby QML modules resolvable, so the
// source's "import Quelby.Main" loads.
Q_IMPORT_QML_PLUGIN(Quelby_MainPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelViewsPlugin)

using corvel::test::QuickView;
using P = CorvelPage;
using S = CompactSource;

namespace {

// gtest prints std::string values readably when an EXPECT_EQ fails, which a raw QString does not.
std::string str(const QString& text)
{
    return text.toStdString();
}

// The fixture mixes gtest with MainFixture, which supplies the states, defaults, delays, model and
// features that the tests read.
class CorvelViews : public ::testing::Test, public corvel::test::MainFixture {
protected:
    // Each test gets a fresh MainContext. The third constructor argument is passed as false. The
    // context shares the fixture's delays, so delays.advance also moves the section's timers. The
    // window frame is fixed at 1000 by 1400, the same as section()'s default size.
    void SetUp() override
    {
        context = std::make_unique<MainContext>(states(), MainPrefs(*defaults), false);
        context->delays = &delays;
        context->playMomentAction = [this](const QString& name) { played << name; };
        context->openCorvelAction = [this] { opened += 1; };
        context->windowFrameSource = [] { return QRectF(0, 0, 1000, 1400); };
    }

    // The QML source is built by formatting the size into the width and height, for example 640 x
    // 1400 for the narrow test, and the context is passed in as an initial property. An empty
    // error() means the component loaded. The 80 ms settle lets the first layout and its
    // animations run before anything is measured.
    std::unique_ptr<QuickView> section(QSize size = QSize(1000, 1400))
    {
        auto view = std::make_unique<QuickView>(
            *kit.services,
            QStringLiteral("import Quelby.Main\nCorvelSection { width: %1; height: %2 }")
                .arg(size.width())
                .arg(size.height()),
            QVariantMap{{QStringLiteral("context"), QVariant::fromValue(context.get())}}, size);
        EXPECT_EQ(str(view->error()), "");
        view->settle(80);
        // The hooks are installed only when the root exposes a CustomizeUI under "ui"; otherwise
        // the editor keeps its own sources. QTest events do not change the real button state that
        // a poll would read, so these lambdas feed it buttonDown and pointerAt instead.
        if (CustomizeUI* editing = ui(*view)) {
            editing->primaryDown = [this] { return buttonDown; };
            editing->pointer = [this] { return pointerAt; };
        }
        return view;
    }
    static CustomizeUI* ui(QuickView& view)
    {
        // Returns null both when there is no root and when the "ui" property does not hold a
        // CustomizeUI, so callers that dereference it rely on the section having loaded.
        return view.root() ? view.root()->property("ui").value<CustomizeUI*>() : nullptr;
    }
    static QString text(QQuickItem* item)
    {
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    // The first item below `item` with this name, through the drawn items as well as the object tree.
    static QQuickItem* inside(QQuickItem* item, const QString& wanted)
    {
        if (!item)
            return nullptr;
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == wanted)
                return child;
            if (QQuickItem* deeper = inside(child, wanted))
                return deeper;
        }
        return nullptr;
    }
    static QQuickItem* find(QuickView& view, const QString& name) { return inside(view.root(), name); }
    // Maps the item's midpoint into scene coordinates, which are the window coordinates QTest
    // expects, rounding to whole pixels.
    static QPoint centre(QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // The centre of an item once its slide has ended.
    static QPoint restingCentre(QQuickItem* item)
    {
        return corvel::test::atRest([item] { return QPointF(centre(item)); }).toPoint();
    }
    void click(QuickView& view, QQuickItem* item)
    {
        // On a null item the ASSERT returns from click() only; the test goes on, but the failure
        // is recorded.
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(&view.window(), Qt::LeftButton, {}, centre(item));
        // The 60 ms settle lets the click's handlers and bindings run before the caller checks the
        // model.
        view.settle(60);
    }
    // Presses on `from`, moves in small steps to `to`, releases there.
    void dragMouse(QuickView& view, QPoint from, QPoint to, bool release = true)
    {
        // buttonDown is set before the press, so the editor's poll never sees the button up
        // partway through the drag.
        buttonDown = true;
        QTest::mousePress(&view.window(), Qt::LeftButton, {}, from);
        // Twelve intermediate moves let the items along the path receive the moves in turn. For a
        // drag from (100, 0) to (400, 0) the first move lands at (125, 0) and the twelfth at (400,
        // 0).
        const int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            const QPoint at = from + (to - from) * i / steps;
            QTest::mouseMove(&view.window(), at);
            view.settle(10);
        }
        // With release false the button stays down and the drag stays live, so the test can check
        // the mid-drag state; the caller then has to send the release and clear buttonDown itself.
        if (release) {
            QTest::mouseRelease(&view.window(), Qt::LeftButton, {}, to);
            buttonDown = false;
            view.settle(60);
        }
    }
    // A copy of the model's current page order, compared as a whole.
    std::vector<P> tabs() const { return model->config().tabs; }

    std::unique_ptr<MainContext> context;
    // played collects each name passed to playMomentAction, and opened counts calls to
    // openCorvelAction.
    QStringList played;
    int opened = 0;
    // These are read by the editor's poll through the lambdas installed in section(). The pointer
    // starts at (500, 500), inside the 1000 x 1400 window.
    bool buttonDown = false;
    QPointF pointerAt{500, 500};
};

// Checks the default layout as it first draws: titles, preview and card sizes, the notes, the page
// tiles and the hidden tray, then the two action buttons.
TEST_F(CorvelViews, TheSectionAsItOpens)
{
    auto view = section();
    EXPECT_EQ(str(view->root()->property("title").toString()), "Corvel");
    EXPECT_EQ(str(view->root()->property("subtitle").toString()),
              "Drag to rearrange the pages and the closed corvel. Changes show on your notch right away.");

    // The previews at the real panel's size around a 198 x 32 notch.
    QQuickItem* compact = find(*view, QStringLiteral("compactPreview"));
    ASSERT_NE(compact, nullptr);
    EXPECT_EQ(compact->width(), 198 + 108);
    EXPECT_EQ(compact->height(), 32 + 2);
    QQuickItem* expanded = find(*view, QStringLiteral("expandedPreview"));
    ASSERT_NE(expanded, nullptr);
    EXPECT_EQ(expanded->width(), 408 + 16) << "a notch of 216 or less gives the 408-wide panel";
    EXPECT_EQ(expanded->height(), 32 + 258);
    QQuickItem* closedCard = find(*view, QStringLiteral("closedCard"));
    ASSERT_NE(closedCard, nullptr);
    EXPECT_EQ(closedCard->width(), 270);
    EXPECT_EQ(closedCard->height(), 236);
    EXPECT_EQ(str(text(inside(closedCard, QStringLiteral("previewNote")))), "Left Auto, right Auto");
    EXPECT_EQ(str(text(inside(find(*view, QStringLiteral("openCard")), QStringLiteral("previewNote")))),
              "6 pages");
    // Both auto: the first source of the priority on both wings, symbol and value.
    EXPECT_TRUE(inside(find(*view, QStringLiteral("leftWing")), QStringLiteral("sampleSymbol"))->isVisible());
    EXPECT_EQ(str(text(inside(find(*view, QStringLiteral("rightWing")), QStringLiteral("sampleValue")))),
              "82%");
    // The open preview's switcher: one item per page, the Today page lit.
    QQuickItem* switcher = find(*view, QStringLiteral("previewSwitcher"));
    ASSERT_NE(switcher, nullptr);
    // childItems() also counts the Repeater itself, so six pages give seven children.
    EXPECT_EQ(switcher->childItems().size(), 6 + 1) << "six pages and the repeater";
    EXPECT_NE(find(*view, QStringLiteral("previewToday")), nullptr) << "the panel's own Today page";

    // The editor at its fixed size on the 744 x 252 black panel.
    QQuickItem* editor = find(*view, QStringLiteral("customizeEditor"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->width(), 728);
    EXPECT_EQ(editor->height(), 236);
    EXPECT_EQ(find(*view, QStringLiteral("editorPanel"))->scale(), 1);
    EXPECT_EQ(str(text(find(*view, QStringLiteral("resetLabel")))), "Reset pages");
    for (const char* id : {"tab-dashboard", "tab-plan", "tab-timer", "tab-notes", "tab-shelf", "tab-media"})
        EXPECT_NE(find(*view, QString::fromLatin1(id)), nullptr) << id;
    EXPECT_NE(find(*view, QStringLiteral("hidden-Apps")), nullptr);
    EXPECT_NE(find(*view, QStringLiteral("hidden-Controls")), nullptr);
    EXPECT_EQ(find(*view, QStringLiteral("hidden-Agents")), nullptr) << "agents is shown nowhere";
    view->save(QStringLiteral("corvel-section"));

    // The button reaches the context's openCorvelAction, which the fixture counts in opened.
    click(*view, find(*view, QStringLiteral("openCorvelButton")));
    EXPECT_EQ(opened, 1);
    // The play button of the "moment-audio" card passes "audio" to playMomentAction.
    click(*view, inside(find(*view, QStringLiteral("moment-audio")), QStringLiteral("playButton")));
    EXPECT_EQ(played, QStringList{QStringLiteral("audio")});
}

// Dashboard is dragged onto Notes without a release. On the way it crosses Plan, Timer and Notes,
// and each crossing moves it into that place, giving plan, timer, notes, dashboard, shelf, media
// while saving stays suspended.
TEST_F(CorvelViews, DraggingATileReordersTheSwitcher)
{
    auto view = section();
    QQuickItem* dashboard = find(*view, QStringLiteral("tab-dashboard"));
    QQuickItem* notes = find(*view, QStringLiteral("tab-notes"));
    ASSERT_TRUE(dashboard && notes);
    const QPoint over = restingCentre(notes);
    dragMouse(*view, restingCentre(dashboard), over, false);
    EXPECT_TRUE(ui(*view)->dragging());
    EXPECT_TRUE(model->savingSuspended);
    EXPECT_EQ(tabs(), (std::vector<P>{P::plan, P::timer, P::notes, P::dashboard, P::shelf, P::media}))
        << "the page moved live under the pointer";
    QQuickItem* image = find(*view, QStringLiteral("dragImage"));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->isVisible());
    // The token travels only under the app's private type, never as text
    // another application's drop target would take.
    const QVariantMap payload =
        QQmlProperty(image, QStringLiteral("Drag.mimeData"), qmlContext(image)).read().toMap();
    EXPECT_EQ(payload.keys(), QStringList{QStringLiteral("application/x-quelby-customize")});
    EXPECT_EQ(str(payload.value(QStringLiteral("application/x-quelby-customize")).toString()),
              "corvel.tab:dashboard");
    EXPECT_EQ(QQmlProperty(image, QStringLiteral("Drag.keys"), qmlContext(image)).read().toStringList(),
              QStringList{QStringLiteral("application/x-quelby-customize")});
    view->save(QStringLiteral("corvel-pages-dragging"));
    // `over` is where Dashboard now sits, so the release drops it on its own tile: the order
    // stays, the drag ends and saving resumes.
    QTest::mouseRelease(&view->window(), Qt::LeftButton, {}, over);
    buttonDown = false;
    view->settle(60);
    EXPECT_FALSE(ui(*view)->dragging()) << "dropped on its own tile";
    EXPECT_FALSE(model->savingSuspended);
    EXPECT_EQ(tabs(), (std::vector<P>{P::plan, P::timer, P::notes, P::dashboard, P::shelf, P::media}));
    EXPECT_EQ(str(text(inside(find(*view, QStringLiteral("openCard")), QStringLiteral("previewNote")))),
              "6 pages");
}

// Hiding the window in mid-drag ends the drag, puts back the order taken before it and resumes
// saving.
TEST_F(CorvelViews, ClosingTheWindowDuringADragRestoresAndSavesAgain)
{
    auto view = section();
    const std::vector<P> before = tabs();
    dragMouse(*view, restingCentre(find(*view, QStringLiteral("tab-dashboard"))),
              restingCentre(find(*view, QStringLiteral("tab-shelf"))), false);
    ASSERT_NE(tabs(), before);
    ASSERT_TRUE(model->savingSuspended);
    view->window().hide();
    view->settle(30);
    EXPECT_FALSE(ui(*view)->dragging());
    EXPECT_EQ(tabs(), before);
    EXPECT_FALSE(model->savingSuspended) << "the configuration never stays unsaved";
}

TEST_F(CorvelViews, BadgesAndTheHiddenTray)
{
    auto view = section();
    // The minus badge hides Plan, which then appears in the tray under its title, Tasks.
    click(*view, inside(find(*view, QStringLiteral("tab-plan")), QStringLiteral("hideBadge")));
    EXPECT_EQ(tabs(), (std::vector<P>{P::dashboard, P::timer, P::notes, P::shelf, P::media}));
    ASSERT_NE(find(*view, QStringLiteral("hidden-Tasks")), nullptr);
    EXPECT_EQ(str(text(inside(find(*view, QStringLiteral("openCard")), QStringLiteral("previewNote")))),
              "5 pages");

    // Drag the hidden page back onto the Focus tile: it lands in that place.
    const QPoint timer = restingCentre(find(*view, QStringLiteral("tab-timer")));
    // With Plan hidden, Timer is at index 1. Holding the hidden page over it puts the placeholder
    // there, and the release inserts Plan at that index.
    dragMouse(*view, restingCentre(find(*view, QStringLiteral("hidden-Tasks"))), timer, false);
    EXPECT_EQ(ui(*view)->gapIndex(), 1);
    EXPECT_NE(find(*view, QStringLiteral("ghost")), nullptr);
    view->save(QStringLiteral("corvel-pages-placeholder"));
    QTest::mouseRelease(&view->window(), Qt::LeftButton, {}, timer);
    view->settle(60);
    EXPECT_EQ(tabs(), (std::vector<P>{P::dashboard, P::plan, P::timer, P::notes, P::shelf, P::media}));

    // Every page shown: the tray says so.
    click(*view, inside(find(*view, QStringLiteral("hidden-Apps")), QStringLiteral("showBadge")));
    click(*view, inside(find(*view, QStringLiteral("hidden-Controls")), QStringLiteral("showBadge")));
    QQuickItem* every = find(*view, QStringLiteral("everyPageShown"));
    ASSERT_NE(every, nullptr);
    EXPECT_TRUE(every->isVisible());
    EXPECT_EQ(str(text(every)), "Every page is in the tab bar.");
    view->save(QStringLiteral("corvel-pages-all-shown"));

    // Down to one page: no minus badge on it.
    CorvelConfig one = model->config();
    one.tabs = {P::notes};
    model->setConfig(one);
    view->settle(40);
    EXPECT_FALSE(inside(find(*view, QStringLiteral("tab-notes")), QStringLiteral("hideBadge"))->isVisible());
}

TEST_F(CorvelViews, APageDraggedOffTheWindowIsHidden)
{
    auto view = section();
    QQuickItem* media = find(*view, QStringLiteral("tab-media"));
    ASSERT_NE(media, nullptr);
    const QPoint from = restingCentre(media);
    // Moving up to y = 5 takes the pointer off every drop zone while the button is still held.
    dragMouse(*view, from, QPoint(from.x(), 5), false);
    ASSERT_TRUE(ui(*view)->dragging());
    // Let go off the window: no zone takes it, the poll ends the drag there.
    pointerAt = QPointF(-50, -50);
    QTest::mouseRelease(&view->window(), Qt::LeftButton, {}, QPoint(from.x(), 5));
    buttonDown = false;
    view->settle(30);
    EXPECT_TRUE(ui(*view)->dragging()) << "not before six polls";
    // Polls run every 0.05 s, so six in a row take 0.30 s; advancing 0.31 s completes them and the
    // drag ends, hiding Media.
    delays.advance(0.31);
    view->settle(30);
    EXPECT_FALSE(ui(*view)->dragging());
    EXPECT_EQ(tabs(), (std::vector<P>{P::dashboard, P::plan, P::timer, P::notes, P::shelf}));
    EXPECT_FALSE(model->savingSuspended);
}

// Switches to the Closed corvel editor, then assigns Timer to the right box by picking and
// clicking, Music to the left box by dragging a chip, and reorders the priority chips by dragging.
TEST_F(CorvelViews, ClosedCorvelByClickAndByDrag)
{
    auto view = section();
    click(*view, find(*view, QStringLiteral("segment-Closed corvel")));
    EXPECT_EQ(ui(*view)->section(), CustomizeUI::Section::Closed);
    EXPECT_EQ(str(text(find(*view, QStringLiteral("resetLabel")))), "Reset closed corvel");
    QQuickItem* notch = find(*view, QStringLiteral("notchDrawing"));
    ASSERT_NE(notch, nullptr);
    EXPECT_EQ(notch->width(), 150) << "a 198-point notch is drawn 150 wide";
    EXPECT_EQ(notch->height(), 50);
    QQuickItem* box = inside(find(*view, QStringLiteral("box-right")), QStringLiteral("boxFrame"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->width(), 178);
    EXPECT_EQ(box->height(), 40);

    // A click on a chip only picks it. The following click on the box assigns the pick and clears
    // it, and the right wing's sample shows the Timer value.
    click(*view, find(*view, QStringLiteral("chip-timer")));
    EXPECT_EQ(str(ui(*view)->pickedKey()), "timer");
    view->save(QStringLiteral("corvel-closed-picked"));
    click(*view, box);
    EXPECT_EQ(model->config().compact.right, CompactSlot::of(S::timer));
    EXPECT_FALSE(ui(*view)->picked().has_value());
    EXPECT_EQ(str(text(inside(find(*view, QStringLiteral("closedCard")), QStringLiteral("previewNote")))),
              "Left Auto, right Timer");
    EXPECT_EQ(str(text(inside(find(*view, QStringLiteral("rightWing")), QStringLiteral("sampleValue")))),
              "4:59");

    // The music chip dragged onto the left box.
    QQuickItem* left = inside(find(*view, QStringLiteral("box-left")), QStringLiteral("boxFrame"));
    ASSERT_NE(left, nullptr);
    const QPoint leftBox = restingCentre(left);
    // Held over the left box without a release, the box reports itself as the hover target,
    // "left".
    dragMouse(*view, restingCentre(find(*view, QStringLiteral("chip-music"))), leftBox, false);
    EXPECT_EQ(str(ui(*view)->hover()), "left");
    view->save(QStringLiteral("corvel-closed-dragging"));
    QTest::mouseRelease(&view->window(), Qt::LeftButton, {}, leftBox);
    view->settle(60);
    EXPECT_EQ(model->config().compact.left, CompactSlot::of(S::music));
    EXPECT_EQ(model->config().compact.right, CompactSlot::of(S::timer));
    EXPECT_TRUE(inside(find(*view, QStringLiteral("rightWing")), QStringLiteral("sampleValue"))->isVisible());
    QQuickItem* note = inside(find(*view, QStringLiteral("leftWing")), QStringLiteral("sampleSymbol"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible()) << "the music symbol on the left wing";

    // A priority chip dragged over another takes its place.
    dragMouse(*view, restingCentre(find(*view, QStringLiteral("priority-app"))),
              restingCentre(find(*view, QStringLiteral("priority-event"))));
    EXPECT_EQ(model->config().compact.priority,
              (std::vector<S>{S::battery, S::app, S::event, S::agents, S::focus, S::timer, S::music}));
    view->save(QStringLiteral("corvel-closed"));
}

TEST_F(CorvelViews, BehaviorSwitches)
{
    auto view = section();
    click(*view, find(*view, QStringLiteral("segment-Behavior")));
    view->save(QStringLiteral("corvel-behavior"));
    // The click segment turns openOnHover off, and the swell toggle turns peekOnHover off. The
    // clipboard toggle changes the clipboard's recording, not the stored behaviour, so sounds
    // stays on.
    click(*view, find(*view, QStringLiteral("clickSegment")));
    EXPECT_FALSE(model->config().behavior.openOnHover);
    click(*view, find(*view, QStringLiteral("swellToggle")));
    EXPECT_FALSE(model->config().behavior.peekOnHover);
    click(*view, find(*view, QStringLiteral("clipboardToggle")));
    EXPECT_FALSE(features.clipboard().recording());
    EXPECT_TRUE(model->config().behavior.sounds);
    view->settle(400);
    view->save(QStringLiteral("corvel-behavior-changed"));
    // The section reset restores the default behaviour but leaves clipboard recording off. It is
    // switched back on so the next steps start from recording.
    click(*view, find(*view, QStringLiteral("resetSection")));
    EXPECT_EQ(model->config().behavior, BehaviorConfig{});
    EXPECT_FALSE(features.clipboard().recording()) << "the clipboard is not the panel's behaviour";
    features.clipboard().setRecording(true);

    // The moments and the feel, in the section's cards.
    click(*view, inside(find(*view, QStringLiteral("moment-welcome")), QStringLiteral("momentSwitch")));
    EXPECT_FALSE(model->config().behavior.welcomeBack);
    EXPECT_EQ(str(text(inside(find(*view, QStringLiteral("openAfterRow")), QStringLiteral("delayValue")))),
              "0.22 s");
    // The open delay's knob dragged to its left end, then a reset: the knob follows the stored delay.
    QQuickItem* slider = inside(find(*view, QStringLiteral("openAfterRow")), QStringLiteral("slider"));
    ASSERT_NE(slider, nullptr);
    // The knob's centre is visualPosition times the slider width less 18, plus 9. For example, 0.5
    // on a 218-wide slider is 109 from its left edge.
    const QPoint knob =
        slider
            ->mapToScene(QPointF(slider->property("visualPosition").toDouble() * (slider->width() - 18) + 9,
                                 slider->height() / 2))
            .toPoint();
    // Dragging 200 px left stops the open delay at its lowest value, 0.05.
    dragMouse(*view, knob, knob - QPoint(200, 0));
    EXPECT_DOUBLE_EQ(model->config().behavior.openDelay, 0.05);
    EXPECT_EQ(str(text(inside(find(*view, QStringLiteral("openAfterRow")), QStringLiteral("delayValue")))),
              "0.05 s");
    click(*view, find(*view, QStringLiteral("resetSection")));
    // After the reset the slider's value follows the stored delay, 0.22.
    EXPECT_DOUBLE_EQ(slider->property("value").toDouble(), 0.22);
    // Relaxed stores 1.3 under "corvel.speed" and is the third speed choice, index 2.
    click(*view, find(*view, QStringLiteral("speed-Relaxed")));
    EXPECT_EQ(defaults->number(QStringLiteral("corvel.speed")), 1.3);
    EXPECT_TRUE(ui(*view)->speedChoices().at(2).toMap().value(QStringLiteral("selected")).toBool());
}

// The configuration is edited before the view is built, so the section opens on a single Music
// page. The first click only arms the reset. After 3.1 s the button disarms and nothing has
// changed; two clicks in a row then restore the default configuration.
TEST_F(CorvelViews, ResetAllTakesTwoClicks)
{
    CorvelConfig edited = model->config();
    edited.tabs = {P::media};
    model->setConfig(edited);
    auto view = section();
    QQuickItem* reset = find(*view, QStringLiteral("resetAllButton"));
    click(*view, reset);
    EXPECT_EQ(str(reset->property("title").toString()), "Click again to reset");
    view->save(QStringLiteral("corvel-reset-armed"));
    delays.advance(3.1);
    view->settle(30);
    EXPECT_EQ(str(reset->property("title").toString()), "Reset all");
    EXPECT_EQ(tabs(), (std::vector<P>{P::media}));
    click(*view, reset);
    click(*view, reset);
    EXPECT_EQ(model->config(), CorvelConfig::defaultConfig());
}

// At 640 wide the window is narrower than the 728-wide editor, so the panel scales below 1 while
// its region keeps a height of 252.
TEST_F(CorvelViews, AStillPictureOfADragAndANarrowWindow)
{
    auto view = section(QSize(640, 1400));
    QQuickItem* panel = find(*view, QStringLiteral("editorPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_LT(panel->scale(), 1) << "narrower than the editor: it shrinks";
    EXPECT_EQ(find(*view, QStringLiteral("editorRegion"))->height(), 252);
    CustomizeRules::LaunchEdits edits;
    // Applying launch edits starts a still drag of the Apps page with the placeholder at index 2,
    // with no mouse input at all; stop() then removes the placeholder.
    edits.drag = CustomizeRules::DragItem::tab(P::apps);
    edits.gap = 2;
    ui(*view)->apply(edits);
    view->settle(200);
    EXPECT_NE(find(*view, QStringLiteral("ghost")), nullptr);
    view->save(QStringLiteral("corvel-narrow-still-drag"));
    ui(*view)->stop();
    view->settle(30);
    EXPECT_EQ(find(*view, QStringLiteral("ghost")), nullptr);
}

} // namespace
