// The voice view: its rules as tables (bars, mascot, contents, hints, the
// head-cut heard line, the listed steps, the tick's pop, the drawn check, the
// gradient) and the view offscreen over the assistant's state in each phase,
// at the height the panel gives it. CORVEL_RENDER_DIR=<folder> writes the PNGs.
#include "ManualDelays.h"
#include "QuickRender.h"

#include "Modules/Voice/VoiceState.h"
#include "Panel/GlowController.h"
#include "Platform/AccessibilitySettings.h"
#include "UI/Kit/Mascot/MascotCanvas.h"
#include "UI/Kit/Tokens/Typo.h"
#include "UI/PanelParts/Voice/VoiceLayout.h"
#include "UI/PanelParts/Voice/VoiceLook.h"
#include "UI/PanelParts/Voice/VoicePhaseKind.h"
#include "UI/PanelParts/Voice/VoiceStepRows.h"

#include <QDateTime>
#include <QPainter>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <cmath>

// Registers the statically linked QML modules so the QML strings below can import
// Quelby.PanelParts and the views can load their types. Without these imports, QuickView reports
// an import error instead of building the view.
Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)

using corvel::test::QuickView;
using corvel::test::TestKit;

namespace {

using Kind = VoicePhaseKind::Value;

// barMotion returns a pair of numbers for each phase. Listening's first number rises with the
// level, from 0.25 at level 0 to 1 at level 1. Off, Done and Error give (0, 1) whatever the level.
// Speaking gives (1, 7) in any phase, so it overrides the phase.
TEST(VoiceLook, BarsMoveByPhaseAndSpeech)
{
    // One expected barMotion result per phase, speech flag and input level.
    struct Row {
        Kind phase;
        bool speaking;
        double level;
        QPointF motion;
    };
    const Row rows[] = {
        {Kind::Listening, false, 0, {0.25, 2}},
        {Kind::Listening, false, 1, {1, 6}},
        {Kind::Thinking, false, 0.5, {0.6, 3.5}},
        {Kind::Working, false, 0.5, {0.8, 5}},
        {Kind::Off, false, 0.5, {0, 1}},
        {Kind::Done, false, 0.5, {0, 1}},
        {Kind::Error, false, 0.5, {0, 1}},
        {Kind::Done, true, 0, {1, 7}}, // speaking moves in any phase
    };
    for (const Row& row : rows) {
        // Prints the phase as a number so a failing row can be told apart.
        SCOPED_TRACE(int(row.phase));
        EXPECT_EQ(VoiceLook::barMotion(row.phase, row.speaking, row.level), row.motion);
    }
    // At amplitude 0 every bar sits at 6.8 at any time, here 123.4. The done and error views rely
    // on this when they expect still bars at 6.8.
    for (int bar = 0; bar < 4; ++bar)
        EXPECT_DOUBLE_EQ(VoiceLook::barHeight(bar, 123.4, 0, 7), 6.8);
    // At amplitude 1 each bar ranges over 7.4 ... 19.4, neighbours 1.3 radians apart.
    double low = 100, high = 0;
    // Samples bar 2 every millisecond for ten seconds. At the rate 7 that covers 70 radians, more
    // than eleven turns, in steps of 0.007 radians. Both extremes are therefore met within the
    // 1e-3 tolerance checked below.
    for (double t = 0; t < 10; t += 0.001) {
        low = std::min(low, VoiceLook::barHeight(2, t, 1, 7));
        high = std::max(high, VoiceLook::barHeight(2, t, 1, 7));
    }
    // The measured range is 7.4 to 19.4: a span of 12 around a middle of 13.4.
    EXPECT_NEAR(low, 7.4, 1e-3);
    EXPECT_NEAR(high, 19.4, 1e-3);
    // With rate 7, a time shift of 1.3/7 seconds is 1.3 radians. Bar 1 at time 0 equals bar 0 at
    // that later time, so each bar runs 1.3 radians ahead of the one before it.
    EXPECT_DOUBLE_EQ(VoiceLook::barHeight(1, 0, 1, 7), VoiceLook::barHeight(0, 1.3 / 7, 1, 7));
}

// Thinking and Working share the Thinking mascot and the "work" content. Done and Error share
// "done". Off shows the "listen" content with the Idle mascot. Only Listening's tip reads "Done
// talking"; every other phase offers "Stop". Speaking turns every phase's mascot to Speaking.
TEST(VoiceLook, PhaseChoosesMascotContentAndTip)
{
    struct Row {
        Kind phase;
        int mascot;
        const char* tag;
        const char* tip;
    };
    const Row rows[] = {
        {Kind::Off, QmlMascotMode::Idle, "listen", "Stop"},
        {Kind::Listening, QmlMascotMode::Listening, "listen", "Done talking"},
        {Kind::Thinking, QmlMascotMode::Thinking, "work", "Stop"},
        {Kind::Working, QmlMascotMode::Thinking, "work", "Stop"},
        {Kind::Done, QmlMascotMode::Idle, "done", "Stop"},
        {Kind::Error, QmlMascotMode::Idle, "done", "Stop"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.phase));
        EXPECT_EQ(VoiceLook::mascotMode(row.phase, false), row.mascot);
        EXPECT_EQ(VoiceLook::mascotMode(row.phase, true), QmlMascotMode::Speaking);
        EXPECT_EQ(VoiceLook::contentTag(row.phase), QString::fromUtf8(row.tag));
        EXPECT_EQ(VoiceLook::mascotTip(row.phase), QString::fromUtf8(row.tip));
    }
}

// hintIndex is the whole number of 3.5-second spans, taken modulo eight. For example, 7 × 3.5 + 1
// = 25.5 s gives 25.5 / 3.5 = 7.28, so index 7. Then 28 s gives 8, which wraps to 0.
TEST(VoiceLook, HintsTurnEveryThreeAndAHalfSecondsFromTheClock)
{
    EXPECT_EQ(VoiceLook::hintIndex(0), 0);
    EXPECT_EQ(VoiceLook::hintIndex(3.49), 0);
    EXPECT_EQ(VoiceLook::hintIndex(3.5), 1);
    EXPECT_EQ(VoiceLook::hintIndex(7 * 3.5 + 1), 7);
    // Exactly on a boundary the next span has already begun: 3.5 gives 1, while 3.49 still gives
    // 0.
    EXPECT_EQ(VoiceLook::hintIndex(8 * 3.5), 0); // eight in turn
    EXPECT_EQ(VoiceLook::hint(0), QStringLiteral("Try “Open Notes”"));
    EXPECT_EQ(VoiceLook::hint(7), QStringLiteral("Try “What's 18 percent of 2400?”"));
    // referenceSeconds takes milliseconds since the Unix epoch and counts seconds from
    // 978307200000 ms. So 3500 ms past that point reads 3.5, and the hints turn with the wall
    // clock rather than with when the view opened.
    EXPECT_DOUBLE_EQ(VoiceLook::referenceSeconds(978307200000.0 + 3500), 3.5);
}

TEST(VoiceLook, TextsAroundTheAssistantsName)
{
    // The switch text puts "Hey" before the assistant's name and "on" or "off" after it.
    EXPECT_EQ(VoiceLook::wakeSwitchText(QStringLiteral("Quelby"), true), QStringLiteral("Hey Quelby on"));
    EXPECT_EQ(VoiceLook::wakeSwitchText(QStringLiteral("Quelby"), false), QStringLiteral("Hey Quelby off"));
    EXPECT_TRUE(VoiceLook::wakeSwitchTip(QStringLiteral("Quelby"))
                    .startsWith(QStringLiteral("Listen for “Hey Quelby”")));
    EXPECT_EQ(VoiceLook::controlNotice(QStringLiteral("Quelby")),
              QStringLiteral("Quelby is controlling your computer. Press Esc to stop."));
    // oneLine turns a line break into a space, so heard text never wraps by its own newlines.
    EXPECT_EQ(VoiceLook::oneLine(QStringLiteral("call\nmom")), QStringLiteral("call mom"));
}

// headCut drops words from the start, not the end, so the most recent speech stays visible.
TEST(VoiceLook, AHeardTextLongerThanThreeLinesKeepsItsEnd)
{
    const QFont font = Typo::font(14, QFont::Medium);
    // The same text width the layout test measures lines against: the panel's 408 less 36.
    const double width = 408 - 36;
    const QString shortText = QStringLiteral("Open Notes and write a note");
    EXPECT_EQ(VoiceLook::headCut(shortText, width, font, 3), shortText);
    QString longText;
    // Numbered words make the kept tail checkable word by word.
    for (int i = 1; i <= 60; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    longText = longText.trimmed();
    const QString cut = VoiceLook::headCut(longText, width, font, 3);
    // The leading ellipsis marks that earlier words were dropped.
    EXPECT_TRUE(cut.startsWith(QStringLiteral("…"))) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith(QStringLiteral("word59 word60"))) << cut.toStdString();
    EXPECT_LE(VoiceLayout::lines(cut, width, font), 3);
    // If the cut left a single line, more would have been removed than three lines require.
    EXPECT_GE(VoiceLayout::lines(cut, width, font), 2) << "no more is cut than needed";
}

TEST(VoiceLook, TheLastThreeFinishedStepsAreListed)
{
    // A step is a map with "text" and "done", the shape listedSteps reads.
    const auto step = [](int n, bool done) {
        return QVariantMap{{QStringLiteral("text"), QStringLiteral("step %1").arg(n)},
                           {QStringLiteral("done"), done}};
    };
    // Steps 1 and 2 are finished and step 3 is not, so two rows are listed in their original
    // order.
    const QVariantList two = VoiceLook::listedSteps({step(1, true), step(2, true), step(3, false)});
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[1].toMap()[QStringLiteral("text")], QStringLiteral("step 2"));
    // Five finished steps: only the last three, steps 3 to 5, are kept, oldest first.
    const QVariantList five = VoiceLook::listedSteps(
        {step(1, true), step(2, true), step(3, true), step(4, true), step(5, true), step(6, false)});
    ASSERT_EQ(five.size(), 3);
    EXPECT_EQ(five[0].toMap()[QStringLiteral("text")], QStringLiteral("step 3"));
    EXPECT_EQ(five[2].toMap()[QStringLiteral("text")], QStringLiteral("step 5"));
    // With no finished step the list is empty.
    EXPECT_TRUE(VoiceLook::listedSteps({step(1, false)}).isEmpty());
}

TEST(VoiceLook, ATickPopsOnlyForAStepJustDone)
{
    // tickPops takes the finish time and now in the same unit. 300 before now counts as just done,
    // 1000 before does not.
    const double now = 1'000'000;
    EXPECT_TRUE(VoiceLook::tickPops(now - 300, now, false));
    EXPECT_FALSE(VoiceLook::tickPops(now - 1000, now, false));
    // Reduced motion suppresses the pop even for a fresh step.
    EXPECT_FALSE(VoiceLook::tickPops(now - 300, now, true)); // reduced motion
    // A step with no finish time (a null QVariant) never pops.
    EXPECT_FALSE(VoiceLook::tickPops(QVariant(), now, false));
}

// The listed steps keep their rows by the step's id: a new list changes only
// the rows whose steps came, went or changed, so a row already shown is not
// made again (its tick would pop again, its entrance play again).
TEST(VoiceStepRows, RowsFollowTheStepsById)
{
    // Each step carries an id, a text and done set to true, so the rows are matched by id.
    const auto step = [](const char* id, const char* text) {
        return QVariant(QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)},
                                    {QStringLiteral("text"), QString::fromLatin1(text)},
                                    {QStringLiteral("done"), true}});
    };
    // One model, reused across the whole table, so each row of the table is applied to the rows
    // left by the one before.
    VoiceStepRows rows;
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&rows, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    // The reset spy is never cleared, because a reset anywhere in the table would rebuild every
    // delegate.
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    // Reads the model back through StepIdRole and joins the ids with spaces, for comparison with
    // the table.
    const auto ids = [&] {
        QStringList out;
        for (int i = 0; i < rows.rowCount(); ++i)
            out << rows.data(rows.index(i), VoiceStepRows::StepIdRole).toString();
        return out.join(QLatin1Char(' '));
    };
    struct Row {
        const char* name;
        QVariantList steps;
        const char* ids;
        // Expected signal counts. Insertions and removals are signalled one row at a time: going
        // from "c b d" to the two id-less steps emits three removals, not one.
        int inserted, removed, moved, changed;
    };
    const Row table[] = {
        {"the first two", {step("a", "Opened Notes"), step("b", "Pressed ctrl+n")}, "a b", 2, 0, 0, 0},
        {"one more", {step("a", "Opened Notes"), step("b", "Pressed ctrl+n"), step("c", "Typed")}, "a b c", 1, 0, 0, 0},
        {"the oldest leaves as a fourth comes", {step("b", "Pressed ctrl+n"), step("c", "Typed"), step("d", "Saved")},
         "b c d", 1, 1, 0, 0},
        {"the same list again", {step("b", "Pressed ctrl+n"), step("c", "Typed"), step("d", "Saved")}, "b c d", 0, 0, 0, 0},
        {"a step's text changes", {step("b", "Pressed ctrl+n"), step("c", "Typed the note"), step("d", "Saved")},
         "b c d", 0, 0, 0, 1},
        {"reordered", {step("c", "Typed the note"), step("b", "Pressed ctrl+n"), step("d", "Saved")}, "c b d", 0, 0, 1, 0},
        {"steps without an id are known by their text",
         {QVariant(QVariantMap{{QStringLiteral("text"), QStringLiteral("x")}}),
          QVariant(QVariantMap{{QStringLiteral("text"), QStringLiteral("y")}})},
         "text:x text:y", 2, 3, 0, 0},
        {"none", {}, "", 0, 2, 0, 0},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        // Only these four spies are cleared, so each row's counts cover just its own setSteps
        // call.
        inserted.clear();
        removed.clear();
        moved.clear();
        changed.clear();
        rows.setSteps(row.steps);
        // Id-less steps get keys of the form "text:" plus their text, as the "text:x text:y" row
        // shows.
        EXPECT_EQ(ids().toStdString(), row.ids);
        // count must track rowCount after every change.
        EXPECT_EQ(rows.count(), rows.rowCount());
        EXPECT_EQ(inserted.size(), row.inserted);
        EXPECT_EQ(removed.size(), row.removed);
        EXPECT_EQ(moved.size(), row.moved);
        EXPECT_EQ(changed.size(), row.changed);
    }
    // No row of the table may fall back to a model reset. Each change has to arrive as inserts,
    // removals, moves or data changes.
    EXPECT_EQ(reset.size(), 0);
}

TEST(VoiceLook, TheCheckIsDrawnFromItsStartToItsEnd)
{
    // At progress 0 only the start point (26, 54) is returned.
    EXPECT_EQ(VoiceLook::checkPoints(100, 100, 0), QVariantList{QPointF(26, 54)});
    const QVariantList half = VoiceLook::checkPoints(100, 100, 0.2);
    // At 0.2 the line has left the start but not reached the corner, so it holds two points.
    ASSERT_EQ(half.size(), 2); // still on the first stroke
    // At full progress the check is start (26, 54), corner (44, 70), end (75, 34) in a 100 by 100
    // box.
    const QVariantList whole = VoiceLook::checkPoints(100, 100, 1);
    ASSERT_EQ(whole.size(), 3);
    EXPECT_EQ(whole[1].toPointF(), QPointF(44, 70));
    EXPECT_EQ(whole[2].toPointF(), QPointF(75, 34));
}

TEST(VoiceLook, GradientAndAnimations)
{
    // Six color stops whose last repeats the first, so the gradient closes on itself.
    const QVariantList colors = VoiceLook::intelligenceColors();
    ASSERT_EQ(colors.size(), 6);
    EXPECT_EQ(colors.front().value<QColor>(), QColor(52, 211, 153));
    EXPECT_EQ(colors.back().value<QColor>(), colors.front().value<QColor>());
    EXPECT_EQ(colors[3].value<QColor>(), QColor(255, 95, 162));
    // Under reduced motion, size gives a fixed 200 ms curve. Otherwise it gives a spring, whose
    // response is 0.9 for a second argument of 2.
    EXPECT_EQ(VoiceLook::size(true, 1).duration, 200);
    EXPECT_FALSE(VoiceLook::size(true, 1).isSpring);
    EXPECT_TRUE(VoiceLook::size(false, 1).isSpring);
    EXPECT_DOUBLE_EQ(VoiceLook::size(false, 2).response, 0.9);
}

// ---- The view ----

class VoiceViewTest : public testing::Test {
protected:
    // The view at the panel's width and the height the panel gives it for this state.
    std::unique_ptr<QuickView> open(VoiceState& voice, const QString& name)
    {
        // The notch and panel width match VoiceLayoutTest, so the rendered height equals the
        // asserted layout height.
        const QSizeF notch(185, 32);
        const double width = 408;
        // Rounded up because the window size is whole pixels; rounding down would clip the bottom
        // row.
        const int height = int(std::ceil(VoiceLayout::height(voice, notch, width)));
        auto view = std::make_unique<QuickView>(
            *kit.services,
            QStringLiteral("import Quelby.PanelParts\nVoiceView { assistantName: \"Quelby\" }"),
            QVariantMap{{QStringLiteral("voice"), QVariant::fromValue(&voice)}}, QSize(int(width), height));
        // An empty error string means the QML loaded; otherwise the message appears in the
        // failure.
        EXPECT_EQ(view->error().toStdString(), "");
        view->settle(900); // the content's entrance and the check's drawing
        // Names the PNG "voice-" plus the state; it is written only when CORVEL_RENDER_DIR is set.
        view->save(QStringLiteral("voice-") + name);
        return view;
    }
    // A missing item, a hidden one, or one still fading counts as not shown, because opacity must
    // exceed 0.99.
    static bool shown(QuickView& view, const char* name)
    {
        QQuickItem* item = view.find(QString::fromUtf8(name));
        return item && item->isVisible() && item->opacity() > 0.99;
    }
    // Every item below the root with this objectName, in the visual tree.
    static QList<QQuickItem*> all(QQuickItem* item, const QString& name)
    {
        QList<QQuickItem*> found;
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == name)
                found.push_back(child);
            found += all(child, name);
        }
        return found;
    }
    static QString text(QuickView& view, const char* name)
    {
        QQuickItem* item = view.find(QString::fromUtf8(name));
        // Returns "<missing>" for an absent item, so a comparison fails with a readable value
        // rather than a null dereference.
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }

    // Provides the services the views need and the accessibility settings the reduced-motion tests
    // change.
    TestKit kit;
    // A temporary folder for the app icon the launch-icon test writes.
    corvel::test::TempDir iconDir;
};

TEST_F(VoiceViewTest, ListeningShowsWhatIsHeardAHintAndTheSwitch)
{
    VoiceState voice;
    voice.loadDemo(QStringLiteral("listening"));
    auto view = open(voice, QStringLiteral("listening"));
    EXPECT_TRUE(shown(*view, "listeningContent"));
    EXPECT_FALSE(shown(*view, "workingContent"));
    EXPECT_FALSE(shown(*view, "doneContent"));
    EXPECT_EQ(text(*view, "voiceWord"), QStringLiteral("Listening"));
    EXPECT_EQ(text(*view, "heardLine"), QStringLiteral("Open Notes and write a note saying"));
    EXPECT_EQ(text(*view, "wakeSwitchText"), QStringLiteral("Hey Quelby on"));
    // Hints cross-fade, so two hint items may exist at once. Only those whose parent is marked
    // shown are counted.
    int hints = 0;
    for (QQuickItem* hint : all(view->root(), QStringLiteral("hint")))
        if (hint->parentItem()->property("shown").toBool()) { // the one coming or shown, not one leaving
            ++hints;
            EXPECT_TRUE(hint->property("text").toString().startsWith(QStringLiteral("Try “")));
        }
    EXPECT_EQ(hints, 1);
    // The step counter appears only while working.
    EXPECT_FALSE(view->find(QStringLiteral("stepCounter"))->isVisible());
    // The switch turns wake listening off, and its text follows.
    QMetaObject::invokeMethod(view->find(QStringLiteral("wakeSwitch")), "clicked");
    view->settle(30);
    // The click reaches the voice state, not just the view, and the bound text then reads "off".
    EXPECT_FALSE(voice.wakeEnabled());
    EXPECT_EQ(text(*view, "wakeSwitchText"), QStringLiteral("Hey Quelby off"));
}

TEST_F(VoiceViewTest, ThinkingQuotesTheRequestAboveStop)
{
    VoiceState voice;
    voice.loadDemo(QStringLiteral("thinking"));
    auto view = open(voice, QStringLiteral("thinking"));
    EXPECT_TRUE(shown(*view, "workingContent"));
    EXPECT_FALSE(shown(*view, "listeningContent"));
    EXPECT_EQ(text(*view, "doingText"), QStringLiteral("Thinking about it"));
    EXPECT_EQ(text(*view, "thinkingQuote"), QStringLiteral("“Open Notes and write a note saying buy milk”"));
    EXPECT_FALSE(view->find(QStringLiteral("finishedSteps"))->isVisible());
    EXPECT_FALSE(view->find(QStringLiteral("stepCounter"))->isVisible());
    QQuickItem* stop = view->find(QStringLiteral("stopButton"));
    ASSERT_TRUE(stop);
    // Stop sits 16 above the panel's bottom edge.
    EXPECT_DOUBLE_EQ(stop->mapToItem(view->root(), QPointF(0, stop->height())).y(),
                     view->root()->height() - 16);
}

TEST_F(VoiceViewTest, WorkingCountsAllStepsAndListsTheFinishedOnes)
{
    VoiceState voice;
    voice.loadDemo(QStringLiteral("working"));
    auto view = open(voice, QStringLiteral("working"));
    // The counter names the current step: two finished steps make the one in progress step 3.
    EXPECT_EQ(text(*view, "stepCounter"), QStringLiteral("Step 3"));
    EXPECT_TRUE(view->find(QStringLiteral("stepCounter"))->isVisible());
    EXPECT_EQ(text(*view, "doingText"), QStringLiteral("Writing the note"));
    EXPECT_EQ(text(*view, "appName"), QStringLiteral("in Notes"));
    // Counts only visible rows, since a row leaving may still exist in the tree.
    int rows = 0;
    for (QQuickItem* item : all(view->root(), QStringLiteral("finishedStep")))
        rows += item->isVisible() ? 1 : 0;
    EXPECT_EQ(rows, 2);
    EXPECT_FALSE(view->find(QStringLiteral("thinkingQuote"))->isVisible());
    EXPECT_FALSE(view->find(QStringLiteral("typingRow"))->isVisible());
}

// A step finished just now pops its tick as its row comes in; one finished a
// while ago shows its tick at once. A new step leaves the rows already shown
// as they are.
TEST_F(VoiceViewTest, AStepJustFinishedPopsItsTickAndTheShownRowsStay)
{
    VoiceState voice;
    voice.loadDemo(QStringLiteral("thinking"));
    // From thinking, a first step with no result turns the phase to working, with nothing finished
    // yet.
    voice.agentStep(QStringLiteral("Opening Notes"), std::nullopt); // working, nothing finished yet
    auto view = open(voice, QStringLiteral("working-first-step"));
    EXPECT_TRUE(all(view->root(), QStringLiteral("finishedStep")).isEmpty());
    // No panel drives the size here, so the view is resized to VoiceLayout's height for the new
    // state, as the panel would be.
    const auto grow = [&] {
        view->root()->setHeight(std::ceil(VoiceLayout::height(voice, QSizeF(185, 32), 408)));
        view->window().resize(408, int(view->root()->height()));
    };

    // Starting a second step marks the first as finished just now, so its row arrives with a
    // popping tick.
    voice.agentStep(QStringLiteral("Making a new note"), std::nullopt); // the first is done now
    grow();
    view->settle(30);
    QList<QQuickItem*> rows = all(view->root(), QStringLiteral("finishedStep"));
    ASSERT_EQ(rows.size(), 1);
    // A guarded pointer, so a row destroyed and rebuilt would show as null or as a different item.
    QPointer<QQuickItem> first = rows.front();
    QQuickItem* tick = all(first, QStringLiteral("stepTick")).value(0);
    ASSERT_TRUE(tick);
    EXPECT_TRUE(tick->property("pop").toBool()) << "its row came as the step was finished";
    // Thirty milliseconds in, the tick's scale k has not yet reached 1.
    EXPECT_NE(tick->property("k").toDouble(), 1) << "the tick is popping";
    view->settle(500);
    EXPECT_NEAR(tick->property("k").toDouble(), 1, 0.01) << "and settles at full size";

    voice.agentStep(QStringLiteral("Writing the note"), std::nullopt);
    grow();
    view->settle(30);
    rows = all(view->root(), QStringLiteral("finishedStep"));
    ASSERT_EQ(rows.size(), 2);
    // The first row is the same object after the new step, so VoiceStepRows matched it by id and
    // did not recreate it.
    EXPECT_EQ(rows.front(), first.data()) << "the row already shown stays";
    EXPECT_NEAR(tick->property("k").toDouble(), 1, 0.01) << "and its tick does not pop again";
    QQuickItem* second = all(rows.back(), QStringLiteral("stepTick")).value(0);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->property("pop").toBool());
    EXPECT_NE(second->property("k").toDouble(), 1) << "the new tick is popping";
    view->settle(500);
    EXPECT_NEAR(second->property("k").toDouble(), 1, 0.01);
    view->save(QStringLiteral("voice-working-two-done"));

    // The demonstration's steps were finished long ago: their ticks stand at full size.
    VoiceState demo;
    demo.loadDemo(QStringLiteral("working"));
    auto still = open(demo, QStringLiteral("working-demo-ticks"));
    for (QQuickItem* item : all(still->root(), QStringLiteral("stepTick"))) {
        EXPECT_FALSE(item->property("pop").toBool());
        EXPECT_DOUBLE_EQ(item->property("k").toDouble(), 1);
    }
}

// The icon of the app just opened shows in the header only while the
// assistant works or answers.
TEST_F(VoiceViewTest, TheLaunchIconShowsWhileWorkingOrDone)
{
    // A solid 64 by 64 image saved as the icon file, so the header has a real picture to load.
    QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
    icon.fill(QColor(52, 211, 153));
    const QString file = QString::fromStdString((iconDir.path() / "app.png").string());
    ASSERT_TRUE(icon.save(file));
    const std::pair<const char*, bool> rows[] = {{"listening", false}, {"working", true}, {"done", true},
                                                 {"thinking", false}};
    for (const auto& [demo, shownInHeader] : rows) {
        SCOPED_TRACE(demo);
        VoiceState voice;
        voice.loadDemo(QString::fromUtf8(demo));
        // Records Notes as opened with the icon's path. The voice state then exposes launchIcon
        // and launchTick, which are handed to the root below.
        voice.computerOpenedApp(QStringLiteral("Notes"), file);
        auto view = open(voice, QStringLiteral("launch-icon-") + QString::fromUtf8(demo));
        view->root()->setProperty("launchIcon", voice.launchIcon());
        view->root()->setProperty("launchTick", voice.launchTick());
        // Gives the image time to load and the header time to settle before checking.
        view->settle(600);
        QQuickItem* image = view->find(QStringLiteral("launchIcon"));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->isVisible(), shownInHeader);
        if (shownInHeader) {
            EXPECT_EQ(image->property("status").toInt(), 1) << "drawn (Image.Ready)";
            // However large the file, the header draws the icon 17 wide.
            EXPECT_EQ(image->width(), 17);
            view->save(QStringLiteral("voice-launch-icon-") + QString::fromUtf8(demo));
        }
    }
}

TEST_F(VoiceViewTest, TypingShowsTheTypedTextOnOneLine)
{
    VoiceState voice;
    voice.loadDemo(QStringLiteral("typing"));
    auto view = open(voice, QStringLiteral("typing"));
    EXPECT_TRUE(shown(*view, "typingRow"));
    EXPECT_EQ(text(*view, "typedText"), QStringLiteral("Call mom about Sunday lunch"));
}

TEST_F(VoiceViewTest, DoneAndErrorShowTheAnswerWithACheckOrASign)
{
    // Per phase: the sign that must show, the one that must not, and the status word.
    struct Row {
        const char* demo;
        const char* sign;
        const char* absent;
        const char* word;
    };
    const Row rows[] = {{"done", "drawnCheck", "errorSign", "Done"},
                        {"error", "errorSign", "drawnCheck", "Error"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.demo);
        VoiceState voice;
        voice.loadDemo(QString::fromUtf8(row.demo));
        auto view = open(voice, QString::fromUtf8(row.demo));
        EXPECT_TRUE(shown(*view, "doneContent"));
        EXPECT_FALSE(shown(*view, "workingContent"));
        EXPECT_EQ(text(*view, "voiceWord"), QString::fromUtf8(row.word));
        EXPECT_TRUE(view->find(QString::fromUtf8(row.sign))->isVisible());
        EXPECT_FALSE(view->find(QString::fromUtf8(row.absent))->isVisible());
        EXPECT_EQ(text(*view, "heardQuote"), QStringLiteral("“Open Notes and write a note saying buy milk”"));
        // The reply shown is the voice state's reply, unchanged.
        EXPECT_EQ(text(*view, "replyText"), voice.reply());
        // Without speech the bars stand still.
        for (QQuickItem* bar : all(view->root(), QStringLiteral("voiceBar")))
            EXPECT_DOUBLE_EQ(bar->height(), 6.8);
    }
}

TEST_F(VoiceViewTest, TheCheckIsDrawnWhenTheAnswerComes)
{
    VoiceState voice;
    voice.loadDemo(QStringLiteral("done"));
    auto view = open(voice, QStringLiteral("done-check"));
    QQuickItem* check = view->find(QStringLiteral("drawnCheck"));
    ASSERT_TRUE(check);
    // By the end of open's 900 ms settle, the stroke is complete and its circle has reached full
    // size.
    EXPECT_DOUBLE_EQ(check->property("progress").toDouble(), 1);
    EXPECT_NEAR(check->property("circle").toDouble(), 1, 0.01);
}

TEST_F(VoiceViewTest, UnderReducedMotionTheBarsStandStillWhileSpeaking)
{
    // The first argument turns reduced motion on, as in the badge test's loop below.
    kit.settings->set(true, false, false);
    VoiceState voice;
    voice.loadDemo(QStringLiteral("listening"));
    auto view = open(voice, QStringLiteral("listening-reduced"));
    // Bar heights are sampled before and after 200 ms. Listening would otherwise animate them,
    // since barMotion is non-zero there.
    QList<double> before;
    for (QQuickItem* bar : all(view->root(), QStringLiteral("voiceBar")))
        before.push_back(bar->height());
    view->settle(200);
    QList<double> after;
    for (QQuickItem* bar : all(view->root(), QStringLiteral("voiceBar")))
        after.push_back(bar->height());
    // Four bars, matching barHeight's indices 0 to 3.
    ASSERT_EQ(before.size(), 4);
    EXPECT_EQ(before, after);
}

TEST_F(VoiceViewTest, ALaunchPopsTheBadgeInButNotUnderReducedMotion)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        // Each pass builds a new badge after setting the motion preference, so the setting is in
        // place when it loads.
        kit.settings->set(reduced, false, false);
        QuickView view(*kit.services, QStringLiteral("import Quelby.PanelParts\nLaunchBadge {}"), {},
                       QSize(80, 80));
        ASSERT_EQ(view.error().toStdString(), "");
        // The badge stays transparent until its tick changes.
        EXPECT_DOUBLE_EQ(view.root()->property("op").toDouble(), 0); // hidden until a launch
        // Changing tick announces a launch. Under reduced motion the opacity must stay 0;
        // otherwise it passes 0.5 within 400 ms.
        view.root()->setProperty("tick", 1);
        view.settle(400);
        if (reduced) {
            EXPECT_DOUBLE_EQ(view.root()->property("op").toDouble(), 0);
        } else {
            EXPECT_GT(view.root()->property("op").toDouble(), 0.5);
            // No icon was given, so the globe stands in.
            EXPECT_TRUE(view.find(QStringLiteral("badgeGlobe"))->isVisible()); // no icon: the globe
            view.save(QStringLiteral("launch-badge"));
        }
    }
}

TEST_F(VoiceViewTest, TheThinkingOutlineDrawsAroundItsShape)
{
    // The outline fills a 200 by 80 item inset by 12 on every side, with radius 28.
    QuickView view(*kit.services,
                   QStringLiteral("import Quelby.PanelParts\nItem { width: 200; height: 80\n"
                                  "ThinkingOutline { objectName: \"outline\"; anchors.fill: parent; "
                                  "anchors.margins: 12; radius: 28 } }"),
                   {}, QSize(200, 80));
    ASSERT_EQ(view.error().toStdString(), "");
    view.settle(100);
    const QImage image = view.grab();
    // The line lies on the shape's edge, the middle stays clear.
    EXPECT_NE(image.pixelColor(100, 12 - 4 + 4), QColor(Qt::black));
    // The centre of the shape stays unpainted.
    EXPECT_EQ(image.pixelColor(100, 40), QColor(Qt::black));
    view.save(QStringLiteral("thinking-outline"));
}

TEST(VoiceLook, TheCardsHeights)
{
    const QFont font = Typo::font(14, QFont::Medium);
    const QFont mono = VoiceLook::monoFont(12);
    const auto card = [](std::initializer_list<std::pair<const char*, QVariant>> fields) {
        QVariantMap map;
        for (const auto& [key, value] : fields)
            map.insert(QString::fromUtf8(key), value);
        return map;
    };
    // A question long enough to wrap past three lines, used to show that question and detail are
    // capped.
    const QString five =
        QStringLiteral("Should I move every one of the meetings you have on Thursday afternoon to "
                       "Friday morning, and tell each of their organisers by mail, and then also "
                       "block the afternoon so that nothing else lands there again this week?");
    // Guards the premise: if this text fit in fewer lines, the capping row below would prove
    // nothing.
    ASSERT_GE(VoiceLayout::lines(five, 408 - 32, font), 4);
    struct Row {
        const char* name;
        QVariantMap card;
        double height;
    };
    // Worked heights. Each permission adds 40 (162 for one, 202 for two). A confirm card is 18 per
    // question line, 12, 36 and 16: 82 without a detail and 118 with a one-line detail, which adds
    // 36. The long question counts three lines (54) and its long detail 52, for 170. An ask card
    // is 18 plus 106, or 124.
    const Row rows[] = {
        {"two permissions",
         card({{"kind", QStringLiteral("permission")},
               {"permissions",
                QStringList{QStringLiteral("screenRecording"), QStringLiteral("accessibility")}}}),
         202},
        {"one permission",
         card({{"kind", QStringLiteral("permission")},
               {"permissions", QStringList{QStringLiteral("accessibility")}}}),
         162},
        {"confirm without a detail",
         card({{"kind", QStringLiteral("confirm")},
               {"question", QStringLiteral("Send it?")},
               {"detail", QString()}}),
         18 + 12 + 36 + 16},
        {"confirm with a one-line detail",
         card({{"kind", QStringLiteral("confirm")},
               {"question", QStringLiteral("Run it?")},
               {"detail", QStringLiteral("ls")}}),
         36 + 18 + 12 + 36 + 16},
        {"a long question counts three lines",
         card({{"kind", QStringLiteral("confirm")}, {"question", five}, {"detail", five}}),
         52 + 54 + 12 + 36 + 16},
        {"ask", card({{"kind", QStringLiteral("ask")}, {"question", QStringLiteral("Which day?")}}),
         18 + 106},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(VoiceLayout::cardHeight(row.card, 408, font, mono), row.height);
    }
    // Two permissions are counted in words, one is named, and none falls back to a general title.
    EXPECT_EQ(VoiceLook::permissionTitle(QStringLiteral("Quelby"), {QStringLiteral("screenRecording"),
                                                                    QStringLiteral("accessibility")}),
              QStringLiteral("Quelby needs two permissions"));
    EXPECT_EQ(VoiceLook::permissionTitle(QStringLiteral("Quelby"), {QStringLiteral("accessibility")}),
              QStringLiteral("Quelby needs Accessibility"));
    EXPECT_EQ(VoiceLook::permissionTitle(QStringLiteral("Quelby"), {}),
              QStringLiteral("Quelby needs permission"));
}

// The agent the card answers, with a confirm or ask card waiting.
struct CardRig {
    // Timers the test advances by hand. It is declared before agent so it is built before the
    // agent that holds its address, and destroyed after it.
    corvel::test::ManualDelays delays;
    // Only the first dependency is given, as a function returning true; the others are left null
    // or empty.
    ComputerAgent agent{ComputerAgent::Dependencies{[] { return true; }, nullptr, nullptr, &delays, {}}};
    VoiceState voice;
    // Every callback value is recorded, so the tests can assert both what was sent and how often.
    std::vector<std::optional<bool>> decisions;
    std::vector<std::optional<QString>> answers;
    CardRig()
    {
        // The voice state reports a signed-in user, so a typed request is handled.
        voice.signedIn = [] { return true; };
        // Attaches the agent, so the voice state reflects the agent's pending decision or question
        // as a card.
        voice.attachComputer(agent);
    }
};

TEST_F(VoiceViewTest, TheComputerCardsInTheirStates)
{
    {
        VoiceState voice;
        // The permission demonstration shows a card with no agent run behind it.
        voice.loadDemo(QStringLiteral("permission"));
        auto view = open(voice, QStringLiteral("card-permission"));
        EXPECT_TRUE(shown(*view, "cardContent"));
        EXPECT_FALSE(shown(*view, "workingContent"));
        EXPECT_EQ(text(*view, "permissionTitle"), QStringLiteral("Quelby needs two permissions"));
        QStringList names;
        for (QQuickItem* item : all(view->root(), QStringLiteral("permissionName")))
            names << item->property("text").toString();
        EXPECT_EQ(names, (QStringList{QStringLiteral("Screen Recording"), QStringLiteral("Accessibility")}));
        // The panel height is the notch's 32 plus the two-permission card's 202.
        EXPECT_EQ(view->root()->height(), 32 + 202);
        // Cancel with no run going only closes the assistant.
        QMetaObject::invokeMethod(view->find(QStringLiteral("cancelButton")), "clicked");
        EXPECT_EQ(voice.phase(), VoicePhase::off);
    }
    {
        CardRig rig;
        // A typed request starts a run before the agent waits for a decision.
        rig.voice.handle(QStringLiteral("send the mail"), VoiceState::Source::typed);
        // The third element titles the allow button, which the view shows as "Send".
        rig.agent.awaitDecision({QStringLiteral("Send this email to Tavrin now?"),
                                 QStringLiteral("To: tavrin@example.org"), QStringLiteral("Send")},
                                [&rig](std::optional<bool> yes) { rig.decisions.push_back(yes); });
        auto view = open(rig.voice, QStringLiteral("card-confirm"));
        EXPECT_TRUE(shown(*view, "confirmCard"));
        EXPECT_TRUE(view->find(QStringLiteral("confirmDetail"))->isVisible());
        EXPECT_EQ(view->find(QStringLiteral("allowButton"))->property("title").toString(),
                  QStringLiteral("Send"));
        QMetaObject::invokeMethod(view->find(QStringLiteral("allowButton")), "clicked");
        // Allow answers the waiting callback exactly once, with true.
        EXPECT_EQ(rig.decisions, (std::vector<std::optional<bool>>{true}));
    }
    {
        CardRig rig;
        rig.voice.handle(QStringLiteral("book the dentist"), VoiceState::Source::typed);
        rig.agent.awaitAnswer(QStringLiteral("Which day should I put the dentist on?"),
                              [&rig](std::optional<QString> a) { rig.answers.push_back(a); });
        auto view = open(rig.voice, QStringLiteral("card-ask"));
        EXPECT_TRUE(shown(*view, "askCard"));
        // The notch plus the ask card's 18 and 106.
        EXPECT_EQ(view->root()->height(), 32 + 18 + 106);
        QQuickItem* field = view->find(QStringLiteral("answerField"));
        QQuickItem* send = view->find(QStringLiteral("sendButton"));
        // Whitespace and a newline only: nothing is sent and the field keeps its text.
        field->setProperty("text", QStringLiteral("   \n "));
        QMetaObject::invokeMethod(send, "clicked");
        EXPECT_TRUE(rig.answers.empty()) << "a blank answer is not sent";
        EXPECT_EQ(field->property("text").toString(), QStringLiteral("   \n "));
        // Surrounding spaces and the newline are trimmed before sending, and the field is then
        // cleared.
        field->setProperty("text", QStringLiteral("  Tuesday\n"));
        QMetaObject::invokeMethod(send, "clicked");
        EXPECT_EQ(rig.answers, (std::vector<std::optional<QString>>{QStringLiteral("Tuesday")}));
        EXPECT_EQ(field->property("text").toString(), QString());
        // Cancel while the agent runs stops the whole request.
        ASSERT_TRUE(rig.agent.running());
        QMetaObject::invokeMethod(view->find(QStringLiteral("askCancelButton")), "clicked");
        // Runs the delays due at the current time, which is when the stop completes.
        rig.delays.advance(0);
        EXPECT_FALSE(rig.agent.running());
        EXPECT_EQ(rig.voice.phase(), VoicePhase::off);
    }
}

// GlowController's clock runs one second behind now, through the same referenceSeconds the hints
// use.
TEST_F(VoiceViewTest, TheGlowDrawsOneRingPerSettledLook)
{
    corvel::test::ManualDelays delays;
    // Changed looks count from a second ago, so each has finished its cross-fade.
    GlowController glow(delays,
                        [] { return VoiceLook::referenceSeconds(QDateTime::currentMSecsSinceEpoch()) - 1; });
    // Placing the glow on a screen always reports success, so show goes ahead without a real
    // screen.
    glow.surface.place = [](QScreen*) { return true; };
    QuickView view(*kit.services, QStringLiteral("import Quelby.PanelParts\nGlowView {}"),
                   QVariantMap{{QStringLiteral("glow"), QVariant::fromValue(&glow)}}, QSize(480, 270));
    ASSERT_EQ(view.error().toStdString(), "");
    const auto drawn = [&view] {
        QList<QQuickItem*> rings;
        for (QQuickItem* ring : all(view.root(), QStringLiteral("glowRing")))
            if (ring->isVisible())
                rings.push_back(ring);
        return rings;
    };
    // Before any show, no ring is visible.
    EXPECT_TRUE(drawn().isEmpty()); // nothing while hidden
    const std::pair<GlowMode::Value, const char*> looks[] = {{GlowMode::Calm, "calm"},
                                                             {GlowMode::Thinking, "thinking"},
                                                             {GlowMode::Done, "done"},
                                                             {GlowMode::Error, "error"}};
    for (const auto& [look, name] : looks) {
        SCOPED_TRACE(name);
        // After 700 ms each look shows exactly one visible ring, tagged with that look, at full
        // opacity.
        glow.show(look, nullptr);
        view.settle(700);
        const QList<QQuickItem*> rings = drawn();
        ASSERT_EQ(rings.size(), 1);
        EXPECT_EQ(rings.front()->property("look").toInt(), int(look));
        EXPECT_DOUBLE_EQ(view.root()->opacity(), 1);
        view.save(QStringLiteral("glow-") + QString::fromUtf8(name));
    }
}

} // namespace
