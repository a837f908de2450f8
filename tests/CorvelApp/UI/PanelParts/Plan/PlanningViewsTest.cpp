// The planning ritual in the panel: its texts as tables, then the planning
// panel, the choice and the voice panel offscreen over a real daily plan and
// a voice session on a fake recogniser, in every state, with their buttons
// acting on the plan; and the shared voice session left running while another
// view still shows it. CORVEL_RENDER_DIR=<folder> writes the PNGs.
#include "QuickRender.h"
#include "ScriptedServer.h"
#include "VoicePlanHarness.h"

#include "Base/Defaults.h"
#include "Modules/AI/AIClient.h"
#include "UI/PanelParts/Plan/PlanningModel.h"
#include "UI/PanelParts/Plan/PlanningRules.h"

#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Drives the planning ritual end to end, first through the pure text rules and then through real
// QML views. The PlanningRules tests are tables. For each row they check the label, tone or header
// text the rules produce for a fixed Friday in New York. The PlanningViews fixture builds a daily
// plan and a voice session over a fake recogniser, loads a QML type offscreen with both as
// properties, and acts on it. It either emits a control's clicked signal or reads names it finds
// by objectName, then checks the plan's mode, picks, snoozes and the session's phase.
// PlanningWithAI rebuilds the harness with an AI client aimed at a local server that holds its
// answer.
Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)

using namespace corvel::test;
using corvel::SysTime;
using Mode = DailyPlanState::Mode;
using Phase = VoicePlanSession::Phase;
using Tone = PlanningRules::Tone;

namespace {

// Every row uses 10:00 on Friday 7 March 2025 as now, so the words Yesterday, Tomorrow and the
// weekday dates are fixed. Times carry the narrow no-break space before AM or PM, as Qt's locale
// formatting writes it.
TEST(PlanningRules, CandidateLabels)
{
    const SysTime now = ny(2025, 3, 7, 10); // Friday
    const corvel::Calendar calendar = newYork();
    // Only the due date, the timed flag and the overdue flag vary between rows; the title is the
    // same in all of them.
    const auto item = [](std::optional<SysTime> due, bool hasTime, bool overdue) {
        TodayItem i;
        i.title = QStringLiteral("Deck");
        i.due = due;
        i.hasTime = hasTime;
        i.overdue = overdue;
        return i;
    };
    struct Row {
        const char* name;
        TodayItem item;
        bool picked;
        std::optional<SysTime> slot;
        PlanningRules::Label label;
    };
    // Each row gives an item, whether it is picked, an optional slot and the expected label and
    // tone. For example, an item picked with a slot at 13:30 shows "1:30 PM · 1h 30m" in lime,
    // with the duration passed in below. The same item unpicked falls back to its due text,
    // "Yesterday" in coral.
    const std::vector<Row> rows = {
        {"no due date", item(std::nullopt, false, false), false, std::nullopt, {QString(), Tone::secondary}},
        {"today, timed",
         item(ny(2025, 3, 7, 15), true, false),
         false,
         std::nullopt,
         {QStringLiteral("3:00\u202fPM"), Tone::secondary}},
        {"today, untimed",
         item(ny(2025, 3, 7), false, false),
         false,
         std::nullopt,
         {QString(), Tone::secondary}},
        {"earlier today, timed, overdue",
         item(ny(2025, 3, 7, 9), true, true),
         false,
         std::nullopt,
         {QStringLiteral("9:00\u202fAM"), Tone::coral}},
        {"yesterday, overdue",
         item(ny(2025, 3, 6), false, true),
         false,
         std::nullopt,
         {QStringLiteral("Yesterday"), Tone::coral}},
        {"tomorrow",
         item(ny(2025, 3, 8), false, false),
         false,
         std::nullopt,
         {QStringLiteral("Tomorrow"), Tone::secondary}},
        {"tomorrow, timed",
         item(ny(2025, 3, 8, 8, 30), true, false),
         false,
         std::nullopt,
         {QStringLiteral("Tomorrow, 8:30\u202fAM"), Tone::secondary}},
        {"across the daylight-saving change",
         item(ny(2025, 3, 10), false, false),
         false,
         std::nullopt,
         {QStringLiteral("Mon, Mar 10"), Tone::secondary}},
        {"a week ago",
         item(ny(2025, 2, 28), false, true),
         false,
         std::nullopt,
         {QStringLiteral("Fri, Feb 28"), Tone::coral}},
        {"picked with a slot",
         item(ny(2025, 3, 6), false, true),
         true,
         ny(2025, 3, 7, 13, 30),
         {QStringLiteral("1:30\u202fPM · 1h 30m"), Tone::lime}},
        // The slot stays with the assistant, but an unpicked row shows its due text again.
        {"unpicked with a slot",
         item(ny(2025, 3, 6), false, true),
         false,
         ny(2025, 3, 7, 13, 30),
         {QStringLiteral("Yesterday"), Tone::coral}},
    };
    // SCOPED_TRACE names the row, so a failure in the shared loop body says which case broke.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PlanningRules::Label label = PlanningRules::candidateLabel(
            row.item, row.picked, row.slot, QStringLiteral("1h 30m"), now, calendar);
        // The comparison is done on std::string so a mismatch prints both texts readably.
        EXPECT_EQ(label.text.toStdString(), row.label.text.toStdString());
        EXPECT_EQ(label.tone, row.label.tone);
    }
}

// Checks the header texts for each count and each voice phase. Idle shares the listening texts.
// The confirm subtitle is whatever summary is passed in, and the failed subtitle is the error
// passed in.
TEST(PlanningRules, HeaderTexts)
{
    EXPECT_EQ(PlanningRules::pickHint(0), QStringLiteral("Pick a few, or type your own."));
    EXPECT_EQ(PlanningRules::pickHint(3), QStringLiteral("3 picked. Fewer is better."));
    EXPECT_EQ(PlanningRules::reviewLine(2, 4, QStringLiteral("1h 30m")),
              QStringLiteral("You finished 2 of 4 and focused 1h 30m."));
    EXPECT_EQ(PlanningRules::reviewLine(3, 3, std::nullopt), QStringLiteral("You finished 3 of 3."));
    EXPECT_EQ(PlanningRules::leaveTitle(true), QStringLiteral("Cancel"));
    EXPECT_EQ(PlanningRules::leaveTitle(false), QStringLiteral("Later"));
    EXPECT_EQ(PlanningRules::choiceTitle(true), QStringLiteral("Change today's plan"));
    EXPECT_EQ(PlanningRules::choiceTitle(false), QStringLiteral("What needs doing today?"));

    struct Row {
        Phase phase;
        const char* title;
        const char* subtitle;
    };
    const Row rows[] = {
        {Phase::idle, "Listening", "Say everything you want to get done today."},
        {Phase::listening, "Listening", "Say everything you want to get done today."},
        {Phase::needsPermission, "Allow the microphone",
         "Connect a microphone and install the speech model."},
        {Phase::thinking, "Making your plan", "One moment."},
        {Phase::confirm, "Is this right?", "Three things. Right?"},
        {Phase::failed, "That did not work", "No plan."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(PlanningRules::voiceTitle(row.phase), QString::fromUtf8(row.title));
        // The same summary and error are passed for every phase; only confirm and failed are
        // expected to echo one of them.
        EXPECT_EQ(PlanningRules::voiceSubtitle(row.phase, QStringLiteral("Three things. Right?"),
                                               QStringLiteral("No plan.")),
                  QString::fromUtf8(row.subtitle));
    }
}

// Gives each test a fresh plan, planner, voice session and fake recogniser from VoicePlanHarness,
// built without an AI client. A view opened here therefore shows no AI plan button.
class PlanningViews : public VoicePlanHarness, public ::testing::Test {
protected:
    TestKit kit;

    // build() with no argument leaves the harness without an AI client; PlanningWithAI overrides
    // SetUp to pass one.
    void SetUp() override { build(); }

    // Adds four tasks of different kinds, then settles so the plan has seen them before a view
    // opens. They are an overdue task from yesterday with priority 3, a timed task at 15:00 today,
    // an untimed task today and an undated task.
    void addTasks()
    {
        planner->add(task(QStringLiteral("Finish the Q4 deck"), ny(2025, 3, 6), false, 3));
        planner->add(task(QStringLiteral("Email Sam about the offsite"), ny(2025, 3, 7, 15), true));
        planner->add(task(QStringLiteral("Book the dentist"), ny(2025, 3, 7)));
        planner->add(task(QStringLiteral("Water the plants"), std::nullopt));
        settle();
    }

    // Loads the named QML type at 376 by 204 with plan and voice bound to the fixture's objects.
    // It expects an empty load error and settles 60 ms so bindings and layout have run before the
    // test reads items.
    std::unique_ptr<QuickView> open(const char* type = "PlanningPanel")
    {
        auto view = std::make_unique<QuickView>(
            *kit.services,
            QStringLiteral("import Quelby.PanelParts\n") + QString::fromUtf8(type) +
                QStringLiteral(" { width: 376; height: 204 }"),
            QVariantMap{{QStringLiteral("plan"), QVariant::fromValue(plan.get())},
                        {QStringLiteral("voice"), QVariant::fromValue(session.get())}},
            QSize(376, 204));
        EXPECT_EQ(view->error().toStdString(), "");
        view->settle(60);
        return view;
    }

    // An item that is missing counts as not shown, so a hidden check passes for both absent and
    // invisible items.
    static bool shows(QuickView& view, const char* name)
    {
        QQuickItem* item = view.find(QString::fromUtf8(name));
        return item && item->isVisible();
    }
    // A missing item yields a "<missing name>" text, so the comparison that follows fails with the
    // item's name instead of crashing.
    static QString text(QuickView& view, const char* name)
    {
        QQuickItem* item = view.find(QString::fromUtf8(name));
        if (!item)
            return QStringLiteral("<missing %1>").arg(QString::fromUtf8(name));
        // Capsules carry a title, texts a text.
        const QVariant title = item->property("title");
        // Reads title first because capsule buttons expose their label as title, and falls back to
        // text for plain texts.
        return title.isValid() ? title.toString() : item->property("text").toString();
    }
    // The ASSERTs only end this helper, not the calling test, so a failed click shows up as a
    // failure while the test goes on.
    static void click(QuickView& view, const char* name)
    {
        QQuickItem* item = view.find(QString::fromUtf8(name));
        ASSERT_TRUE(item) << name;
        ASSERT_TRUE(item->isVisible()) << name;
        // Emits the control's clicked signal directly rather than sending a mouse event, then
        // settles 30 ms so the handlers' effects reach the plan.
        QMetaObject::invokeMethod(item, "clicked");
        view.settle(30);
    }
};

// Picks tasks in the planning panel, adds one typed task, and starts the day.
TEST_F(PlanningViews, PickingTodaysTasks)
{
    addTasks();
    plan->beginPlanning();
    auto view = open();
    // Checks that the layout fills the 376-point width given to the view.
    EXPECT_EQ(view->find(QStringLiteral("planningLayout"))->width(), 376);
    EXPECT_EQ(text(*view, "planningTitle"), QStringLiteral("What needs doing today?"));
    EXPECT_TRUE(shows(*view, "planningField"));
    EXPECT_EQ(text(*view, "leaveButton"), QStringLiteral("Later"));
    EXPECT_FALSE(shows(*view, "aiPlanButton")) << "no AI helper without a key";
    EXPECT_FALSE(shows(*view, "planningEmpty"));
    // The picked count is read from the plan rather than fixed, so the subtitle check holds
    // whatever beginPlanning picked on its own.
    const int picks = plan->pickedCount();
    EXPECT_EQ(text(*view, "planningSubtitle"), QStringLiteral("%1 picked. Fewer is better.").arg(picks));
    view->settle(300);
    view->save(QStringLiteral("planning-panel-picking"));

    // A typed task is made and picked; a blank line makes nothing and keeps the text.
    QQuickItem* input = view->find(QStringLiteral("planningInput"));
    // Sets the text, then emits textEdited and accepted in that order, as a user typing and
    // pressing Return would.
    input->setProperty("text", QStringLiteral("Call Ana tomorrow"));
    QMetaObject::invokeMethod(input, "textEdited");
    QMetaObject::invokeMethod(input, "accepted");
    view->settle(30);
    EXPECT_EQ(plan->pickedCount(), picks + 1);
    EXPECT_EQ(input->property("text").toString(), QString());
    input->setProperty("text", QStringLiteral("   "));
    QMetaObject::invokeMethod(input, "textEdited");
    QMetaObject::invokeMethod(input, "accepted");
    view->settle(30);
    EXPECT_EQ(plan->pickedCount(), picks + 1);
    // A whitespace-only line adds no pick, and the field keeps its spaces instead of being
    // cleared.
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("   "));

    // Starting the day ends the ritual. It commits every pick, including the typed one, into
    // today's plan, which is why the plan has picks + 1 tasks.
    click(*view, "startDayButton");
    EXPECT_EQ(plan->mode(), Mode::none);
    ASSERT_TRUE(plan->todayPlan());
    EXPECT_EQ(int(plan->todayPlan()->tasks.size()), picks + 1);
}

// "Later" counts a snooze only when the day has no plan yet; "Cancel" on a day that already has
// one counts none.
TEST_F(PlanningViews, LaterSnoozesOnlyWithoutAPlan)
{
    addTasks();
    plan->beginPlanning();
    auto view = open();
    click(*view, "leaveButton");
    EXPECT_EQ(plan->mode(), Mode::none);
    EXPECT_EQ(plan->book().snoozes, 1);
    // Re-planning a day that has a plan: "Cancel" leaves the prompt alone.
    plan->beginPlanning();
    plan->commitPicked();
    plan->beginPlanning();
    view->settle(30);
    EXPECT_EQ(text(*view, "leaveButton"), QStringLiteral("Cancel"));
    click(*view, "leaveButton");
    EXPECT_EQ(plan->mode(), Mode::none);
    EXPECT_EQ(plan->book().snoozes, 1);
}

// With no tasks the empty state shows. After a plan is committed, beginReview turns the same view
// into the end-of-day review.
TEST_F(PlanningViews, NothingWaitingAndTheReview)
{
    plan->beginPlanning();
    auto view = open();
    EXPECT_TRUE(shows(*view, "planningEmpty"));
    view->settle(300);
    view->save(QStringLiteral("planning-panel-empty"));

    addTasks();
    plan->beginPlanning();
    plan->commitPicked();
    plan->beginReview();
    view->settle(60);
    EXPECT_EQ(text(*view, "planningTitle"), QStringLiteral("Wrap up the day"));
    EXPECT_FALSE(shows(*view, "planningField"));
    EXPECT_TRUE(shows(*view, "notNowButton"));
    EXPECT_TRUE(shows(*view, "reviewDoneButton"));
    EXPECT_FALSE(shows(*view, "startDayButton"));
    // The open count is read from the review summary, and at least one task must be open for the
    // subtitle and carry checks to mean anything.
    const int open = int(plan->reviewSummary().open.size());
    ASSERT_GT(open, 0);
    EXPECT_EQ(text(*view, "planningSubtitle"), QStringLiteral("You finished 0 of %1.").arg(open));
    // Every open task starts with its carry switch on, so carry holds as many entries as there are
    // open tasks.
    EXPECT_EQ(int(plan->carry().size()), open) << "every switch starts on";
    view->settle(300);
    view->save(QStringLiteral("planning-panel-review"));
    // "Not now" ends the review and clears the carry list.
    click(*view, "notNowButton");
    EXPECT_EQ(plan->mode(), Mode::none);
    EXPECT_TRUE(plan->carry().isEmpty());
}

// In choose mode only the choice shows. Its Later snoozes like the panel's, and the talk tile
// switches the plan to voice and starts listening.
TEST_F(PlanningViews, TheChoiceBetweenTypingAndTalking)
{
    plan->setMode(Mode::choose);
    auto view = open();
    EXPECT_TRUE(shows(*view, "planChoice"));
    EXPECT_FALSE(shows(*view, "planningLayout"));
    EXPECT_EQ(text(*view, "choiceTitle"), QStringLiteral("What needs doing today?"));
    view->settle(300);
    view->save(QStringLiteral("planning-choice"));
    // "Later" before any plan was made puts the prompt off and closes the ritual.
    click(*view, "choiceLater");
    EXPECT_EQ(plan->mode(), Mode::none);
    EXPECT_EQ(plan->book().snoozes, 1);
    // Choose mode is set again because Later ended the ritual, and the talk tile is only visible
    // in that mode.
    plan->setMode(Mode::choose);
    view->settle(30);
    click(*view, "talkTile");
    EXPECT_EQ(plan->mode(), Mode::voice);
    EXPECT_EQ(session->phase(), Phase::listening);
    EXPECT_TRUE(shows(*view, "voicePanel"));
}

// Walks one voice panel through each phase in the order of the rows. Each row's arrange step
// changes the shared session, so a row sees the state the previous rows left. Each row then checks
// the title and which named controls are shown or hidden, and saves a PNG.
TEST_F(PlanningViews, EveryPhaseOfPlanningByVoice)
{
    plan->beginVoice();
    auto view = open();
    struct Row {
        const char* name;
        std::function<void()> arrange;
        const char* title;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    };
    const std::vector<Row> rows = {
        {"listening",
         [&] {
             // The fake recogniser emits a partial transcript and a level of 0.75, as a live
             // recognition would while the user talks.
             Q_EMIT recognizer.partial(QStringLiteral("email Sam, then two hours on the deck"));
             Q_EMIT recognizer.level(0.75);
         },
         "Listening",
         {"levelBars", "heardText", "typeButton", "doneButton"},
         {"cancelButton", "noVoiceGroup", "proposalCard"}},
        {"idle",
         [&] { session->showDemo(Phase::idle, {}); },
         "Listening",
         {"levelBars", "typeButton", "doneButton"},
         {"cancelButton"}},
        {"thinking",
         [&] { session->showDemo(Phase::thinking, QStringLiteral("email Sam")); },
         "Making your plan",
         {"thinkingSpinner", "cancelButton"},
         {"heardText", "typeButton", "doneButton"}},
        {"confirm",
         [&] {
             // loadVoiceDemo puts a proposal into the AI part of the plan, so the confirm phase
             // has a card with items to show.
             plan->ai().loadVoiceDemo(now);
             session->showDemo(Phase::confirm, {});
         },
         "Is this right?",
         {"proposalCard", "editButton", "looksGoodButton"},
         {"cancelButton", "typeButton"}},
        {"needs permission",
         [&] { session->showDemo(Phase::needsPermission, {}); },
         "Allow the microphone",
         {"noVoiceGroup", "settingsButton", "typeButton"},
         {"doneButton", "tryAgainButton"}},
        {"failed",
         [&] { session->showDemo(Phase::failed, {}, VoicePlanSession::notHeard()); },
         "That did not work",
         {"noVoiceGroup", "typeButton", "tryAgainButton"},
         {"settingsButton", "doneButton"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Arrange, then settle 60 ms before reading, so bindings have followed the new phase.
        row.arrange();
        view->settle(60);
        EXPECT_EQ(text(*view, "voiceTitle"), QString::fromUtf8(row.title));
        for (const char* name : row.shown)
            EXPECT_TRUE(shows(*view, name)) << name;
        for (const char* name : row.hidden)
            EXPECT_FALSE(shows(*view, name)) << name;
        view->settle(300);
        // Spaces in the row name become hyphens in the file name, for example
        // "voice-panel-needs-permission".
        view->save(QStringLiteral("voice-panel-") +
                   QString::fromUtf8(row.name).replace(QLatin1Char(' '), QLatin1Char('-')));
    }
    // The failed row comes last, so the subtitle left on screen is the notHeard message that row
    // passed in.
    EXPECT_EQ(text(*view, "voiceSubtitle"), VoicePlanSession::notHeard());
}

// The demo proposal holds three rows, and its first row shows a 10:00 AM time and a 20m length.
TEST_F(PlanningViews, TheProposalListsItsItemsAndLooksGoodMakesThePlan)
{
    plan->beginVoice();
    plan->ai().loadVoiceDemo(now);
    session->showDemo(Phase::confirm, {});
    auto view = open();
    QQuickItem* rows = view->find(QStringLiteral("proposalRows"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->property("count").toInt(), 3);
    EXPECT_EQ(text(*view, "proposalTime"), QStringLiteral("10:00 AM"));
    EXPECT_EQ(text(*view, "proposalLength"), QStringLiteral("20m"));
    EXPECT_EQ(text(*view, "voiceSubtitle"), QStringLiteral("Three things planned for today. Is that right?"));
    // "Edit" listens to one more turn with the proposal kept.
    click(*view, "editButton");
    EXPECT_EQ(session->phase(), Phase::listening);
    EXPECT_EQ(recognizer.last(), QStringLiteral("command"));
    EXPECT_EQ(session->itemList().size(), 3);
    // Confirm is shown again because Edit moved the session back to listening, and Looks good is
    // only shown in confirm.
    session->showDemo(Phase::confirm, {});
    view->settle(30);
    // Looks good turns the three items into today's plan, ends the ritual and returns the session
    // to idle.
    click(*view, "looksGoodButton");
    EXPECT_EQ(plan->mode(), Mode::none);
    ASSERT_TRUE(plan->todayPlan());
    EXPECT_EQ(plan->todayPlan()->tasks.size(), 3u);
    EXPECT_EQ(session->phase(), Phase::idle);
}

// Done asks the recogniser to finish its turn. Type leaves voice for the typed picker and idles
// the session.
TEST_F(PlanningViews, DoneEndsTheTurnAndTypeLeavesForThePicker)
{
    plan->beginVoice();
    auto view = open();
    Q_EMIT recognizer.partial(QStringLiteral("gym at six"));
    click(*view, "doneButton");
    EXPECT_EQ(recognizer.last(), QStringLiteral("finish"));
    // Voice is begun again so the Type button is shown for the second half.
    plan->beginVoice();
    view->settle(30);
    click(*view, "typeButton");
    EXPECT_EQ(plan->mode(), Mode::planning);
    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_TRUE(shows(*view, "planningField"));
}

// The panel and the main window's card show the same session: one of them
// going away must not stop the talking the other still shows.
TEST_F(PlanningViews, OnlyTheLastViewShowingTheVoiceSessionCancelsIt)
{
    // Two voice panels opened without a PlanningModel leave the viewer count at 0, so they are
    // destroyed before the models take over.
    plan->beginVoice();
    auto panel = open("CorvelVoicePanel");
    auto other = open("CorvelVoicePanel");
    ASSERT_EQ(session->viewers(), 0) << "a voice panel without a model registers nothing";
    panel.reset();
    other.reset();

    // Each PlanningModel registers itself as a viewer of the shared session through voiceShown and
    // voiceHidden.
    PlanningModel first;
    first.setPlan(plan.get());
    first.setVoice(session.get());
    auto second = std::make_unique<PlanningModel>();
    second->setPlan(plan.get());
    second->setVoice(session.get());
    first.voiceShown();
    second->voiceShown();
    // A second voiceShown from the same model leaves the count at 2, not 3.
    second->voiceShown(); // shown twice counts once
    EXPECT_EQ(session->viewers(), 2);
    // Destroying the second model removes its viewer without cancelling, because the first model
    // still shows the session.
    second.reset();
    EXPECT_EQ(plan->mode(), Mode::voice) << "the other view still shows it";
    EXPECT_EQ(session->phase(), Phase::listening);
    // The last viewer going cancels the voice plan: the mode returns to none and the session to
    // idle.
    first.voiceHidden();
    EXPECT_EQ(plan->mode(), Mode::none);
    EXPECT_EQ(session->phase(), Phase::idle);

    // After "Looks good" the mode is none already: the last view going cancels nothing again.
    plan->beginVoice();
    first.voiceShown();
    // confirmVoice already ends the voice mode, so the later voiceHidden has nothing to cancel and
    // adds no snooze.
    plan->confirmVoice();
    const int snoozes = plan->book().snoozes;
    first.voiceHidden();
    EXPECT_EQ(plan->mode(), Mode::none);
    EXPECT_EQ(plan->book().snoozes, snoozes);
}

// The inner scope destroys the panel while it listens. Being the only viewer, it cancels the plan
// and tells the recogniser "stop".
TEST_F(PlanningViews, ClosingThePanelWhileListeningCancelsTheVoicePlan)
{
    plan->beginVoice();
    {
        auto view = open();
        EXPECT_TRUE(shows(*view, "voicePanel"));
        EXPECT_EQ(session->viewers(), 1);
    }
    EXPECT_EQ(plan->mode(), Mode::none);
    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_EQ(recognizer.last(), QStringLiteral("stop"));
}

// The AI planner with a key, on a local service that holds its answer.
class PlanningWithAI : public PlanningViews {
protected:
    // With holds set, the scripted server keeps its answer back, so the test can look at the busy
    // state for as long as it needs.
    ScriptedServer server;
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    std::unique_ptr<AIClient> client;

    void SetUp() override
    {
        // Holding is set before build so the first request already waits.
        server.holds = true;
        // The key and base URL live in in-memory defaults, and the key file points at a missing
        // file in the harness folder, so the defaults are the only source of the key.
        defaults->setString(QStringLiteral("ai.key"), QStringLiteral("test-key"));
        defaults->setString(QStringLiteral("ai.base"), server.base());
        AIClient::Setup setup;
        setup.defaults = defaults.get();
        setup.keyFile = dir.path() / "no-key-file";
        client = std::make_unique<AIClient>(setup);
        // Building with the client is what makes the AI plan button appear in the planning panel.
        build(client.get());
    }
};

// The plan button turns into a disabled "Planning" with an AI subtitle while the request is out.
// Leaving the ritual ends the request.
TEST_F(PlanningWithAI, ThePlanButtonWaitsForTheAIPlanner)
{
    addTasks();
    plan->beginPlanning();
    auto view = open();
    ASSERT_TRUE(shows(*view, "aiPlanButton"));
    EXPECT_EQ(text(*view, "aiPlanButton"), QStringLiteral("Plan"));
    click(*view, "aiPlanButton");
    ASSERT_TRUE(plan->ai().busy());
    view->settle(30);
    EXPECT_EQ(text(*view, "aiPlanButton"), QStringLiteral("Planning"));
    EXPECT_FALSE(view->find(QStringLiteral("aiPlanButton"))->isEnabled());
    EXPECT_EQ(text(*view, "planningSubtitle"), QStringLiteral("Planning your day with AI…"));
    view->settle(300);
    view->save(QStringLiteral("planning-panel-ai-planning"));
    // Leaving the ritual ends its job: nothing it would answer later picks for a plan no longer made.
    click(*view, "leaveButton");
    EXPECT_FALSE(plan->ai().isBusy());
    EXPECT_EQ(plan->mode(), Mode::none);
}

// Each level is passed to a LevelBars of height 34, and all nine bars are checked against a range
// with 0.05 of slack. Level 0 keeps every bar at 5, the smallest height. Level 1 keeps every bar
// between 20.8 and 34. Level 2 pins every bar at 34, the meter height, so levels above 1 go no
// higher.
TEST_F(PlanningViews, LevelBarsFollowTheLevel)
{
    struct Row {
        double level;
        double low;
        double high;
    };
    const Row rows[] = {{0, 5, 5}, {1, 20.8, 34}, {2, 34, 34}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        QuickView view(
            *kit.services,
            QStringLiteral("import Quelby.PanelParts\nLevelBars { meterHeight: 34; tint: \"#c8ff5a\" }"),
            QVariantMap{{QStringLiteral("level"), row.level}}, QSize(85, 34));
        ASSERT_EQ(view.error().toStdString(), "");
        view.settle(30);
        for (int i = 0; i < 9; ++i) {
            const double h = view.find(QStringLiteral("levelBar%1").arg(i))->height();
            EXPECT_GE(h, row.low - 0.05) << i;
            EXPECT_LE(h, row.high + 0.05) << i;
        }
        // The nine bars make up an implicit width of 85, the width the view is given.
        EXPECT_EQ(view.root()->implicitWidth(), 85);
    }
}

} // namespace
