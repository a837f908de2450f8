// The clipboard rewrite against a scripted chat-completions server on
// 127.0.0.1: the five actions and their instructions, what is sent of a text,
// one rewrite at a time, failures as sentences, and cancelled or abandoned
// rewrites whose requests are aborted.
#include "Modules/AI/ClipboardAI.h"
#include "Modules/AI/AIAssistant.h"

#include "Base/Defaults.h"

#include "AwaitTask.h"
#include "ScriptedServer.h"
#include "TempDir.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvel::test;

namespace {

// Wraps text in the chat-completions reply shape: a "choices" array holding one object whose
// message has that content.
QByteArray rewriteAnswer(const std::string& content)
{
    const corvel::Json body = {{"choices", {{{"message", {{"content", content}}}}}}};
    return QByteArray::fromStdString(body.dump());
}

// The lengths pin each instruction's text without copying it here. Every instruction must end with
// the same plain-text rule.
TEST(ClipboardActions, NamesTitlesSymbolsAndInstructions)
{
    struct Row {
        ClipboardAction::Value action;
        const char* raw;
        const char* title;
        const char* symbol;
        int promptLength;
    };
    const std::vector<Row> rows = {
        {ClipboardAction::Summarize, "summarize", "Summarize", "text.append", 171},
        {ClipboardAction::Fix, "fix", "Fix spelling and grammar", "checkmark.seal", 196},
        {ClipboardAction::Polite, "polite", "Make it polite", "face.smiling", 181},
        {ClipboardAction::Translate, "translate", "Translate to English", "globe", 180},
        {ClipboardAction::Tasks, "tasks", "Pull out to-dos", "checklist", 228},
    };
    // The table's order must match allCases, since the menu order is tested by position.
    ASSERT_EQ(ClipboardAction::allCases.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(ClipboardAction::allCases[i], row.action) << "menu order";
        EXPECT_EQ(ClipboardAction::rawValue(row.action), row.raw);
        EXPECT_EQ(ClipboardAction::fromRawValue(QString::fromLatin1(row.raw)), row.action);
        EXPECT_EQ(ClipboardAction::title(row.action), row.title);
        EXPECT_EQ(ClipboardAction::symbol(row.action), row.symbol);
        EXPECT_EQ(ClipboardAction::prompt(row.action).size(), row.promptLength);
        EXPECT_TRUE(ClipboardAction::prompt(row.action)
                        .endsWith("Answer with the result only, plain text, no quotes, no preface. No "
                                  "emojis. No em-dashes."));
    }
    // fromRawValue matches the exact lowercase raw value only, with no trimming, other case,
    // spelling variant or alias.
    for (const char* other : {"", "Summarize", "summarise", " fix", "todo"})
        EXPECT_EQ(ClipboardAction::fromRawValue(QString::fromLatin1(other)), std::nullopt) << other;
    // titles() and symbols() are lists indexed by int(action), so an action's enum value must
    // match its position.
    for (ClipboardAction::Value action : ClipboardAction::allCases) {
        EXPECT_EQ(ClipboardAI::titles().at(int(action)), ClipboardAction::title(action))
            << "a title's index is its action";
        EXPECT_EQ(ClipboardAI::symbols().at(int(action)), ClipboardAction::symbol(action));
    }

    // The planning prompts kept word for word (the question prompt names this desktop instead).
    EXPECT_EQ(AIAssistant::breakDownPrompt().size(), 225);
    // The capture and evening-note prompts are also pinned by length, so any change to their
    // wording shows up here.
    EXPECT_EQ(AIAssistant::capturePrompt().size(), 367);
    EXPECT_EQ(AIAssistant::eveningNotePrompt().size(), 244);
}

// One rewrite helper wired to a client that talks to the scripted server. Members are destroyed in
// reverse order, so ai goes before the client whose raw pointer it holds, and the client goes
// before defaults and server.
class Rewrite : public ::testing::Test {
protected:
    TempDir dir;
    // The API key is given through the environment for the fixture's lifetime.
    ScopedEnv key{"QB_AI_KEY", std::string("sk-clip")};
    ScriptedServer server;
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    std::unique_ptr<AIClient> client;
    ClipboardAI ai;

    Rewrite()
    {
        // Points the client at the scripted server's /v1 path through the in-memory settings.
        defaults->setString(QStringLiteral("ai.base"), server.base() + QStringLiteral("/v1"));
        AIClient::Setup setup;
        setup.defaults = defaults.get();
        // The key file is a path inside the temporary folder that the test never creates.
        setup.keyFile = dir / "none";
        client = std::make_unique<AIClient>(setup);
        ai.setClient(client.get());
    }
    // Parses the body of the latest request the server got, so it is only valid after at least one
    // request.
    corvel::Json sent() const { return corvel::Json::parse(server.requests().last().body.toStdString()); }
    QString userSent() const
    {
        // Message 1 is the user's text; message 0 is the system instruction checked below.
        return QString::fromStdString(sent()["messages"][1]["content"].get<std::string>());
    }
};

TEST_F(Rewrite, ResultOrFailureAndWhatIsSent)
{
    // The expected result shows the reply trimmed and a spaced em-dash turned into ", ".
    server.queue(200, rewriteAnswer("  Meet at 5 \u2014 bring the slides.  "));
    const QString text = QStringLiteral("meet 5, slides!!\n");
    await(ai.run(ClipboardAction::Fix, text));
    EXPECT_EQ(ai.result(), QStringLiteral("Meet at 5, bring the slides."));
    EXPECT_EQ(ai.failure(), "");
    EXPECT_FALSE(ai.isBusy());
    EXPECT_EQ(sent()["max_tokens"], 500);
    EXPECT_EQ(QString::fromStdString(sent()["messages"][0]["content"].get<std::string>()),
              ClipboardAction::prompt(ClipboardAction::Fix));
    // The user message is the text exactly, trailing newline and all.
    EXPECT_EQ(userSent(), text) << "neither trimmed nor checked";

    // Characters as a reader counts them: 5000 letters give 4000; a family of
    // emoji is one character, however many bytes.
    server.queue(200, rewriteAnswer("ok"));
    // 5000 letters are sent as their first 4000.
    await(ai.run(ClipboardAction::Summarize, QString(5000, QLatin1Char('a'))));
    EXPECT_EQ(userSent().size(), 4000);
    // A family emoji: three people joined by two zero-width joiners, 8 UTF-16 units that a reader
    // counts as one character. With 4001 of them the cap drops the last family whole, leaving 4000
    // × 8 = 32000 units.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QString emoji;
    for (int i = 0; i < 4001; ++i)
        emoji += family;
    server.queue(200, rewriteAnswer("ok"));
    await(ai.run(ClipboardAction::Summarize, emoji));
    EXPECT_EQ(userSent(), emoji.left(emoji.size() - family.size()));

    server.queue(200, rewriteAnswer("Nothing to do."));
    // An empty text still makes a request.
    await(ai.run(ClipboardAction::Tasks, QString()));
    EXPECT_EQ(userSent(), "") << "an empty text is sent as it is";

    // A failure replaces the result; the next run clears both first.
    server.queue(500, "{}");
    // The spy starts before the failing run and sees exactly one resultChanged, from clearing the
    // earlier "Nothing to do." The failure leaves the result empty and emits no second change.
    QSignalSpy cleared(&ai, &ClipboardAI::resultChanged);
    await(ai.run(ClipboardAction::Polite, QStringLiteral("x")));
    EXPECT_EQ(ai.result(), "");
    EXPECT_EQ(ai.failure(), "The AI helper is not reachable right now.");
    EXPECT_EQ(cleared.size(), 1);

    // With AI switched off, the run fails with a sentence and sends nothing; the request count
    // before and after must match.
    defaults->setBool(QStringLiteral("ai.enabled"), false);
    const int requests = int(server.requests().size());
    await(ai.run(ClipboardAction::Translate, QStringLiteral("hola")));
    EXPECT_EQ(ai.failure(), "The AI helper is switched off in Settings.");
    EXPECT_EQ(ai.result(), "");
    EXPECT_EQ(int(server.requests().size()), requests);
}

TEST_F(Rewrite, OneAtATimeAndIndependentOfThePlanner)
{
    // Holding makes the server keep each request open until answerHeld replies, so a rewrite stays
    // busy.
    server.holds = true;
    ai.start(int(ClipboardAction::Summarize), QStringLiteral("first"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openHeld() == 1; }, 10000));
    EXPECT_EQ(ai.busyTitle(), QStringLiteral("Summarize\u2026"));
    EXPECT_EQ(ai.busyAction(), int(ClipboardAction::Summarize));
    // The spy is attached while Summarize is busy. The run for Fix then finishes without any busy
    // change and leaves Summarize running.
    QSignalSpy changes(&ai, &ClipboardAI::busyChanged);
    await(ai.run(ClipboardAction::Fix, QStringLiteral("second")));
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(ai.busy(), ClipboardAction::Summarize);
    // An action number outside the enum while busy. The later "Short." result shows the held
    // rewrite was not replaced.
    ai.start(99, QStringLiteral("unknown action"));

    // The planner's assistant is not held up by it.
    AIAssistant assistant(client.get());
    // Holding is switched off so the planner's request is answered at once, while the rewrite's
    // request is still held.
    server.holds = false;
    PlannerStore planner(PlannerStore::Setup{dir / "planner.json", false, {}, {}, {}});
    PlannerStore::Task task;
    task.title = QStringLiteral("T");
    planner.add(task);
    server.queue(200, rewriteAnswer(R"({"steps":["Do it"]})"));
    // breakDown returns 1, the one step in the queued answer, while the rewrite is still busy.
    EXPECT_EQ(await(assistant.breakDown(task.id, planner)), 1);
    EXPECT_TRUE(ai.isBusy());

    // Releasing the held Summarize request lets the first rewrite finish with its answer.
    ASSERT_TRUE(server.answerHeld({200, rewriteAnswer("Short.")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ai.isBusy(); }, 10000));
    EXPECT_EQ(ai.result(), "Short.");
    // Dismissing clears both the result and the busy title.
    ai.dismiss();
    EXPECT_EQ(ai.result(), "");
    EXPECT_EQ(ai.busyTitle(), "");
}

TEST_F(Rewrite, CancelledOrAbandonedRewritesAreAborted)
{
    server.holds = true;
    ai.start(int(ClipboardAction::Polite), QStringLiteral("be nice"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openHeld() == 1; }, 10000));
    // cancel is reached by name through the meta-object, so it must stay a slot or an invokable
    // method.
    QMetaObject::invokeMethod(&ai, "cancel");
    EXPECT_FALSE(ai.isBusy());
    // A new rewrite starts before the old one's end has come back.
    ai.start(int(ClipboardAction::Fix), QStringLiteral("teh"));
    // One open held request with two received means the first connection was closed when cancel
    // aborted it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server.openHeld() == 1 && server.requests().size() == 2; }, 10000))
        << "the first request was closed";
    // Lets any late signal from the aborted reply arrive before the state is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(ai.busy(), ClipboardAction::Fix) << "the cancelled rewrite's end changed nothing";
    EXPECT_EQ(ai.failure(), "");
    ASSERT_TRUE(server.answerHeld({200, rewriteAnswer("the")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ai.isBusy(); }, 10000));
    EXPECT_EQ(ai.result(), "the");

    // The pane that owned it goes while the model answers.
    auto owned = std::make_unique<ClipboardAI>();
    owned->setClient(client.get());
    owned->start(int(ClipboardAction::Tasks), QStringLiteral("buy milk"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openHeld() == 1; }, 10000));
    // Destroying the helper mid-request must close its connection, which shows as no held request
    // left.
    owned.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.openHeld() == 0; }, 10000));
}

} // namespace
