// The main window's plan-by-voice cards over a real daily plan and a voice
// session on a fake recogniser: every phase drawn and looked at, the buttons
// acting on the plan, and the card leaving a session running that the panel
// still shows. CORVEL_RENDER_DIR=<folder> writes the PNGs.
#include "QuickRender.h"
#include "VoicePlanHarness.h"

#include "UI/PanelParts/Plan/PlanningModel.h"

#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Links the statically built QML plugins into the test binary so that the inline QML's `import
// Quelby.Main` and the modules it pulls in resolve.
Q_IMPORT_QML_PLUGIN(Quelby_MainPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ShieldPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)

using namespace corvel::test;
using Mode = DailyPlanState::Mode;
using Phase = VoicePlanSession::Phase;

namespace {

// Fixture that uses the harness's daily plan, voice session and fake recogniser. It wires one
// PlanningModel to the plan and the session, the way the main window's cards see them.
class PlanCards : public VoicePlanHarness, public ::testing::Test {
protected:
    TestKit kit;
    PlanningModel model;

    // build() runs first because the model takes raw pointers from `plan` and `session`, which
    // must exist by then.
    void SetUp() override
    {
        build();
        model.setPlan(plan.get());
        model.setVoice(session.get());
    }

    // Loads the named card type at 20,20 inside a 560×360 dark rectangle. The card is exposed
    // through the `card` alias, so its properties can be set from C++ after loading.
    std::unique_ptr<QuickView> open(const char* type)
    {
        auto view = std::make_unique<QuickView>(
            *kit.services,
            QStringLiteral(
                "import Quelby.Main\nimport QtQuick\nRectangle { color: \"#1c1c1e\"; width: 560; height: "
                "360; property alias card: card\n") +
                QString::fromUtf8(type) + QStringLiteral(" { id: card; x: 20; y: 20; width: 520 } }"),
            QVariantMap{}, QSize(560, 360));
        EXPECT_EQ(view->error().toStdString(), "");
        QObject* card = view->root()->property("card").value<QObject*>();
        card->setProperty("model", QVariant::fromValue(&model));
        // property() returns an invalid QVariant when the card declares no `voice` property, so
        // only cards that have one get the session; VoicePlanCard is named outright as well.
        if (card->property("voice").isValid() || QByteArray(type) == "VoicePlanCard")
            card->setProperty("voice", QVariant::fromValue(session.get()));
        view->settle(60);
        return view;
    }
    // A missing item counts as not shown, so a name in a hidden list passes whether the card hides
    // it or never creates it.
    static bool shows(QuickView& view, const char* name)
    {
        QQuickItem* item = view.find(QString::fromUtf8(name));
        return item && item->isVisible();
    }
    // Emits the item's `clicked` signal directly rather than sending mouse events, so overlap and
    // hit testing play no part. A failed ASSERT returns only from this helper, and the test goes
    // on.
    static void click(QuickView& view, const char* name)
    {
        QQuickItem* item = view.find(QString::fromUtf8(name));
        ASSERT_TRUE(item && item->isVisible()) << name;
        QMetaObject::invokeMethod(item, "clicked");
        view.settle(30);
    }
};

// Typing moves the plan from choose to planning. The mode is put back to choose before Cancel is
// clicked, so Cancel is seen taking choose to none.
TEST_F(PlanCards, TheChoiceCard)
{
    plan->setMode(Mode::choose);
    auto view = open("PlanChoiceCard");
    EXPECT_EQ(view->find(QStringLiteral("choiceCardTitle"))->property("text").toString(),
              QStringLiteral("What needs doing today?"));
    EXPECT_GE(view->find(QStringLiteral("typeItTile"))->height(), 112);
    view->settle(300);
    view->save(QStringLiteral("plan-choice-card"));
    click(*view, "typeItTile");
    EXPECT_EQ(plan->mode(), Mode::planning);
    plan->setMode(Mode::choose);
    click(*view, "choiceCardCancel");
    EXPECT_EQ(plan->mode(), Mode::none);
}

TEST_F(PlanCards, EveryPhaseOfTheVoiceCard)
{
    plan->beginVoice();
    auto view = open("VoicePlanCard");
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    };
    // Rows run in order on one live view, and each arrange builds on the state the rows before it
    // left. For example, confirm shows the demo plan loaded into the AI just before its phase is
    // set.
    const std::vector<Row> rows = {
        {"listening-nothing-heard",
         [] {},
         {"cardLevelBars", "cardHeard", "cardDoneTalking", "cardTypeInstead", "cardCancel"},
         {"cardLooksGood", "cardFailure"}},
        {"listening",
         [&] {
             // A partial transcript and a level of 0.75 stand in for speech, so the heard line and
             // the level bars have content.
             Q_EMIT recognizer.partial(
                 QStringLiteral("email Sam, then two hours on the Q4 deck after lunch"));
             Q_EMIT recognizer.level(0.75);
         },
         {"cardLevelBars", "cardHeard", "cardDoneTalking", "cardCancel"},
         {"cardThinking"}},
        {"thinking",
         [&] { session->showDemo(Phase::thinking, QStringLiteral("email Sam, then the deck")); },
         {"cardThinking", "cardThinkingHeard", "cardCancel"},
         {"cardTypeInstead", "cardLevelBars"}},
        {"confirm",
         [&] {
             plan->ai().loadVoiceDemo(now);
             session->showDemo(Phase::confirm, {});
         },
         {"cardSay", "cardProposal", "cardLooksGood", "cardEdit", "cardTypeInstead"},
         {"cardCancel"}},
        {"needs-permission",
         [&] { session->showDemo(Phase::needsPermission, {}); },
         {"cardPermission", "cardOpenSettings", "cardTypeInstead", "cardCancel"},
         {"cardLevelBars"}},
        {"failed",
         [&] { session->showDemo(Phase::failed, {}, VoicePlanSession::noPlan()); },
         {"cardFailure", "cardTryAgain", "cardTypeInstead", "cardCancel"},
         {"cardSay"}},
    };
    // SCOPED_TRACE tags every failure with the row's name. Each row is checked after a short
    // settle and saved after a longer one, as voice-plan-card-<name>.png.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange();
        view->settle(60);
        for (const char* name : row.shown)
            EXPECT_TRUE(shows(*view, name)) << name;
        for (const char* name : row.hidden)
            EXPECT_FALSE(shows(*view, name)) << name;
        view->settle(300);
        view->save(QStringLiteral("voice-plan-card-") + QString::fromUtf8(row.name));
    }
    // The failed row passed noPlan() as the message, and the card must show that text verbatim.
    EXPECT_EQ(view->find(QStringLiteral("cardFailure"))->property("text").toString(),
              VoicePlanSession::noPlan());
}

// The card closing while the panel's voice view still shows the session leaves
// it listening; the last of them to go cancels it.
TEST_F(PlanCards, TheCardLeavesASessionThePanelStillShows)
{
    plan->beginVoice();
    // A second PlanningModel plays the panel; voiceShown() makes it a viewer of the same session,
    // so opening the card brings the count to 2.
    PlanningModel panel;
    panel.setPlan(plan.get());
    panel.setVoice(session.get());
    panel.voiceShown();
    {
        auto view = open("VoicePlanCard");
        EXPECT_EQ(session->viewers(), 2);
    }
    // The card's view was destroyed at the end of the block above, yet with the panel still a
    // viewer the plan stays in voice mode and the session keeps listening.
    EXPECT_EQ(plan->mode(), Mode::voice);
    EXPECT_EQ(session->phase(), Phase::listening);
    // The panel is now the last viewer, so hiding it cancels the session: the mode drops to none
    // and the phase to idle.
    panel.voiceHidden();
    EXPECT_EQ(plan->mode(), Mode::none);
    EXPECT_EQ(session->phase(), Phase::idle);
}

} // namespace
