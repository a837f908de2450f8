// The coding-agent views: their rules as tables, and the agents page, the
// agent activity, the agent card and the glyphs offscreen in each state
// (CORVEL_RENDER_DIR=<folder> writes their PNGs). Also the pane header, the
// flag and the locked value they are built with.
#include "QuickRender.h"

#include "FeatureFixture.h"

#include "AgentsTestSupport.h"

#include "Base/Locked.h"
#include "Base/PanelColors.h"
#include "Modules/Agents/AgentIcons.h"
#include "Modules/Agents/AgentsState.h"
#include "Platform/AccessibilitySettings.h"
#include "UI/PanelParts/Agents/AgentViews.h"
#include "UI/PanelParts/Common/Flag.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

// Checks the coding-agent view rules as plain tables, then loads the agents page, agent activity,
// mini card, status glyph, spinner and pane header offscreen and reads named items. Rule tests
// call AgentViewRules directly with AgentTool and AgentSession values built by the helpers below;
// view tests hand an AgentsState to QML as the `agents` context property and change its sessions
// or tools while the view is live. The `agents` state and the temporary `dir` come from
// FeatureFixture. The last test also covers Flag's change signal and Locked under concurrent
// appends.
Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)

using namespace std::chrono_literals;
using corvel::AgentKind;
using corvel::AgentSession;
using corvel::AgentStatus;
using corvel::test::QuickView;

namespace {

// Unlike the activity tests, only `text` is read; a null item yields a marker so a missing name
// shows in the failure message.
QString text(const QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// Builds a session named by `id`, working in "/home/me/<id>", that started and last updated 75 s
// ago.
AgentSession session(const char* id, const char* source, AgentStatus status,
                     std::optional<std::string> message = {}, std::vector<std::string> recent = {})
{
    AgentSession s;
    s.id = id;
    s.source = source;
    s.cwd = std::string("/home/me/") + id;
    s.status = status;
    s.message = std::move(message);
    s.recent = std::move(recent);
    s.startedAt = s.updatedAt = std::chrono::system_clock::now() - 75s;
    return s;
}

// Builds a tool state; `connection` is nullopt for tools without hooks, and `app` is its launcher
// path when it has one.
AgentTool tool(AgentKind kind, bool running, std::optional<AgentConnection> connection,
               std::optional<QString> app = {})
{
    AgentTool t;
    t.kind = kind;
    t.running = running;
    t.connection = std::move(connection);
    t.appURL = app;
    return t;
}

// The two plain connection states that most rows use.
const AgentConnection connected = AgentConnection::of(AgentConnection::State::connected);
const AgentConnection notConnected = AgentConnection::of(AgentConnection::State::notConnected);

} // namespace

// Each row pairs a tool and its session count with the whole Caption and the control title; not
// connected and unknown both fall back to the hooks note, and a failure shows its own message. In
// every row here, a tool with an app path gets "Open" and one without gets "Terminal".
TEST(AgentViewRules, CardCaptionsAndControls)
{
    using AgentViewRules::Caption;
    const QString note =
        QStringLiteral("Adds hooks to ~/.codex/hooks.json (review once with /hooks in Codex)");
    struct Row {
        const char* name;
        AgentTool tool;
        int sessions;
        Caption caption;
        QString control;
    };
    const Row rows[] = {
        {"not connected",
         tool(AgentKind::codex, true, notConnected, QStringLiteral("/a/codex.desktop")),
         0,
         {note, false, 2, note},
         "Open"},
        {"unknown", tool(AgentKind::codex, false, AgentConnection{}), 0, {note, false, 2, note}, "Terminal"},
        {"connected, running, no session",
         tool(AgentKind::codex, true, connected),
         0,
         {"Connected, waiting for a session", false, 1, {}},
         "Terminal"},
        {"connected, not running",
         tool(AgentKind::codex, false, connected),
         0,
         {"Connected", false, 1, {}},
         "Terminal"},
        {"one session", tool(AgentKind::codex, true, connected), 1, {"1 session", false, 1, {}}, "Terminal"},
        {"two sessions",
         tool(AgentKind::codex, true, connected),
         2,
         {"2 sessions", false, 1, {}},
         "Terminal"},
        {"failed",
         tool(AgentKind::codex, true, AgentConnection::failed(QStringLiteral("No luck."))),
         3,
         {"No luck.", true, 2, {}},
         "Terminal"},
        {"no hooks, running",
         tool(AgentKind::aider, true, std::nullopt),
         0,
         {"Running, no live status", false, 1, {}},
         "Terminal"},
        {"no hooks, not running, an app",
         tool(AgentKind::zed, false, std::nullopt, QStringLiteral("/a/zed.desktop")),
         0,
         {"Not running, no live status", false, 1, {}},
         "Open"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AgentViewRules::caption(row.tool, row.sessions), row.caption);
        EXPECT_EQ(AgentViewRules::controlTitle(row.tool), row.control);
    }
    // A connected tool's switch offers removal; a tool that is not connected shows the install
    // note instead.
    EXPECT_EQ(AgentViewRules::switchTooltip(tool(AgentKind::codex, true, connected)),
              QStringLiteral("Remove Corvel's hooks from OpenAI Codex"));
    EXPECT_EQ(AgentViewRules::switchTooltip(tool(AgentKind::codex, true, notConnected)), note);

    // Up to three sessions need no extra line; a fourth gives "+1 more".
    EXPECT_EQ(AgentViewRules::moreLine(3), QString());
    EXPECT_EQ(AgentViewRules::moreLine(4), QStringLiteral("+1 more"));
    EXPECT_EQ(AgentViewRules::sessionCount(0), QStringLiteral("0 sessions"));
    EXPECT_EQ(AgentViewRules::sessionCount(1), QStringLiteral("1 session"));
    // A 185-point notch gives the 376 page and a 250-point notch widens it to 410.
    EXPECT_DOUBLE_EQ(AgentViewRules::pageWidth(185), 376) << "a narrow notch";
    EXPECT_DOUBLE_EQ(AgentViewRules::pageWidth(250), 410) << "a wide notch grows the page";
    EXPECT_DOUBLE_EQ(AgentViewRules::badgeSize(20), 10);
    EXPECT_DOUBLE_EQ(AgentViewRules::badgeSize(40), 15.2);
    EXPECT_EQ(AgentViewRules::tint(AgentKind::claude), QColor(0xD9, 0x77, 0x57));

    // No sessions means no status; when sessions differ, needsInput outranks working.
    EXPECT_EQ(AgentViewRules::markStatus({}), std::nullopt);
    EXPECT_EQ(AgentViewRules::markStatus({session("a", "claude", AgentStatus::working),
                                          session("b", "claude", AgentStatus::needsInput)}),
              AgentStatus::needsInput);
    EXPECT_EQ(AgentViewRules::markStatus({session("a", "claude", AgentStatus::done)}), AgentStatus::done);
}

TEST(AgentViewRules, ActivityAndCardLines)
{
    // With no session the title says so; otherwise it is the kind's display name and the session's
    // name, and an unknown source is expected to take the default kind's name.
    EXPECT_EQ(AgentViewRules::activityTitle(std::nullopt), QStringLiteral("No agent running"));
    EXPECT_EQ(AgentViewRules::activityTitle(session("shop", "no-such-agent", AgentStatus::working)),
              QStringLiteral("Claude Code, shop"))
        << "an unknown source is shown as Claude Code";
    EXPECT_EQ(AgentViewRules::activityTitle(session("api", "codex", AgentStatus::working)),
              QStringLiteral("OpenAI Codex, api"));
    struct Row {
        const char* name;
        AgentSession session;
        const char* last;
    };
    // A waiting session shows its question, or a stock line without one; a working session shows
    // its last recent step, and an empty last step falls back to "Working".
    const Row rows[] = {
        {"a question", session("a", "claude", AgentStatus::needsInput, "Allow npm test?", {"Read a"}),
         "Allow npm test?"},
        {"a question without words", session("a", "claude", AgentStatus::needsInput), "Needs your input"},
        {"the last step", session("a", "claude", AgentStatus::working, {}, {"Read a", "Ran: make"}),
         "Ran: make"},
        {"an empty last step", session("a", "claude", AgentStatus::working, {}, {"Read a", ""}), "Working"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AgentViewRules::activityLast(row.session), QString::fromUtf8(row.last)) << row.name;

    // The mini card's title joins the session's name and its message.
    EXPECT_EQ(AgentViewRules::miniTitle(std::nullopt), QStringLiteral("No agent session running"));
    EXPECT_EQ(AgentViewRules::miniTitle(session("shop", "claude", AgentStatus::done, "Shipped.")),
              QStringLiteral("shop: Shipped."));
}

// Adds a service kit to FeatureFixture; withAgents hands the fixture's state to QML as `agents`.
class AgentViews : public ::testing::Test, protected corvel::test::FeatureFixture {
protected:
    corvel::test::TestKit kit;
    QVariantMap withAgents() { return {{"agents", QVariant::fromValue(&agents)}}; }
};

TEST_F(AgentViews, AgentsPageWithDemonstrationAgents)
{
    // The demonstration set is expected to put connected, running agents first, with three
    // sessions on the first card, one of them waiting for input.
    agents.loadDemo(std::nullopt, std::chrono::system_clock::now());
    QuickView view(
        *kit.services,
        "import Quelby.PanelParts\nAgentsPage { metrics.notch: Qt.size(185, 32); width: 376; height: 204 }",
        withAgents(), QSize(376, 204));
    ASSERT_EQ(view.error(), "");
    view.settle(150);
    EXPECT_FALSE(view.find("agentsEmpty")->isVisible());
    EXPECT_DOUBLE_EQ(view.root()->implicitWidth(), 376);
    EXPECT_EQ(text(view.find("cardName")), "Claude Code") << "connected and running comes first";
    EXPECT_EQ(text(view.find("cardCaption")), "3 sessions");
    EXPECT_TRUE(view.find("cardSwitch")->property("on").toBool());
    EXPECT_EQ(view.find("cardMark")->property("status").toInt(), int(AgentStatus::needsInput))
        << "the card shows the session that needs input";
    EXPECT_EQ(text(view.find("sessionProject")), "ferrolin-web");
    EXPECT_EQ(text(view.find("sessionStep")), "Allow Claude to run npm test?");
    EXPECT_FALSE(view.find("cardMore")->isVisible()) << "three sessions: no count line";
    view.save("agents-page");

    // A fourth Claude Code session adds "+1 more".
    QList<AgentSession> more = agents.sessions();
    // A fourth session for the same agent makes the "+1 more" line appear.
    more.append(session("extra", "claude", AgentStatus::idle));
    agents.setSessions(more);
    view.settle(80);
    EXPECT_TRUE(view.find("cardMore")->isVisible());
    EXPECT_EQ(text(view.find("cardMore")), "+1 more");
    view.save("agents-page-more");
}

TEST_F(AgentViews, AgentsPageEmptyAndFresh)
{
    // A machine without agents: the page's scan finds nothing.
    AgentsState::Setup bare;
    // The fake environment reports no agents, so the page's scan finds an empty machine.
    bare.environment = [](bool) { return std::make_unique<corvel::test::FakeAgentEnvironment>(); };
    AgentsState none(bare);
    QSignalSpy scanned(&none, &AgentsState::scanned);
    QuickView view(
        *kit.services,
        "import Quelby.PanelParts\nAgentsPage { metrics.notch: Qt.size(185, 32); width: 376; height: 204 }",
        {{"agents", QVariant::fromValue(&none)}}, QSize(376, 204));
    ASSERT_EQ(view.error(), "");
    // The spy exists before the view, so a scan that finished while the view was built is already
    // counted; otherwise the test waits up to 5 s.
    ASSERT_TRUE(scanned.count() > 0 || scanned.wait(5000)) << "the page scans when it appears";
    EXPECT_TRUE(none.rescanning());
    view.settle(80);
    EXPECT_TRUE(view.find("agentsEmpty")->isVisible());
    EXPECT_FALSE(view.find("agentsList")->isVisible());
    EXPECT_EQ(view.find("agentsEmpty")->y(), 0) << "top-aligned";
    view.save("agents-page-empty");

    // The presence demonstration: agents without hooks, buttons instead of switches.
    AgentsState::Setup setup;
    // The presence demonstration is chosen through arguments; its agents have no hooks, so each
    // card shows an open button instead of a switch.
    setup.arguments = {"quelby", "--demo-tools=presence"};
    AgentsState presence(setup);
    presence.loadDemo(std::nullopt, std::chrono::system_clock::now());
    // Setting `agents` on the root moves the live view onto the new state without rebuilding it.
    view.root()->setProperty("agents", QVariant::fromValue(&presence));
    view.settle(120);
    EXPECT_FALSE(presence.rescanning()) << "a demonstration never scans";
    EXPECT_FALSE(view.find("agentsEmpty")->isVisible());
    EXPECT_FALSE(view.find("cardSwitch")->isVisible());
    EXPECT_TRUE(view.find("cardOpen")->isVisible());
    EXPECT_EQ(text(view.find("cardCaption")), "Running, no live status");
    view.save("agents-page-presence");
}

TEST_F(AgentViews, TheSwitchConnectsAFailedAgent)
{
    // A failed Claude Code install shows red; the switch is off and installs again.
    const std::filesystem::path settings = dir / "claude.json";
    // The settings path comes from an environment variable; unparseable contents make the connect
    // attempt fail, and the test asserts that state before building the view.
    corvel::test::ScopedEnv claude("CORVEL_CLAUDE_SETTINGS", settings.string());
    std::ofstream(settings) << "not json";
    AgentsState::Setup setup;
    setup.home = dir.path();
    setup.environment = [](bool) { return std::make_unique<corvel::test::FakeAgentEnvironment>(); };
    AgentsState state(setup);
    state.setSessions({session("s", "claude", AgentStatus::working)});
    QSignalSpy scanned(&state, &AgentsState::scanned);
    // The tool scan completes asynchronously, so the test waits for `scanned` before connecting.
    state.refreshTools();
    ASSERT_TRUE(scanned.wait(5000));
    state.setConnected(AgentKind::claude, true);
    ASSERT_EQ(state.tools().front().connection->state, AgentConnection::State::failed);

    QuickView view(
        *kit.services,
        "import Quelby.PanelParts\nAgentsPage { metrics.notch: Qt.size(185, 32); width: 376; height: 204 }",
        {{"agents", QVariant::fromValue(&state)}}, QSize(376, 204));
    ASSERT_EQ(view.error(), "");
    view.settle(80);
    EXPECT_EQ(text(view.find("cardCaption")), "settings.json is not valid JSON, so it was left untouched.");
    QQuickItem* toggle = view.find("cardSwitch");
    EXPECT_FALSE(toggle->property("on").toBool());
    view.save("agents-page-failed");

    // A default ofstream truncates, so the file now holds valid JSON and the tap's second install
    // attempt is expected to succeed and turn the switch on.
    std::ofstream(settings) << "{}";
    QMetaObject::invokeMethod(toggle, "clicked");
    view.settle(60);
    EXPECT_TRUE(toggle->property("on").toBool()) << "tapping a failed switch installs";
    EXPECT_EQ(state.connection(), AgentConnection::of(AgentConnection::State::connected));
}

TEST_F(AgentViews, AgentActivityInEachState)
{
    QuickView view(
        *kit.services,
        "import Quelby.PanelParts\nAgentActivity { metrics.notch: Qt.size(185, 32); width: implicitWidth; "
        "height: 110 }",
        withAgents(), QSize(440, 110));
    ASSERT_EQ(view.error(), "");
    view.settle(120);
    EXPECT_EQ(view.find("agentActivityText")->property("title").toString(), "No agent running");
    EXPECT_FALSE(view.find("agentActivityOpen")->isVisible());
    EXPECT_FALSE(view.find("agentActivityElapsed")->isVisible());
    view.save("agent-activity-none");

    // One working and one waiting: the one waiting shows, with its question and an orange button.
    agents.setSessions({session("api", "codex", AgentStatus::working, {}, {"Ran: pytest -q"}),
                        session("shop", "claude", AgentStatus::needsInput, "Allow Claude to run npm test?")});
    view.settle(150);
    EXPECT_EQ(view.find("agentActivityText")->property("title").toString(), "Claude Code, shop");
    EXPECT_EQ(view.find("agentActivityText")->property("subtitle").toString(),
              "Allow Claude to run npm test?");
    QQuickItem* open = view.find("agentActivityOpen");
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(open->property("tint").value<QColor>(), PanelColors::orange());
    EXPECT_EQ(view.find("agentActivityMark")->property("status").toInt(), int(AgentStatus::needsInput));
    view.save("agent-activity-needs-input");

    // Left with only the working session, the subtitle becomes its last recent step.
    agents.setSessions({session("api", "codex", AgentStatus::working, {}, {"Ran: pytest -q"})});
    view.settle(150);
    EXPECT_EQ(view.find("agentActivityText")->property("subtitle").toString(), "Ran: pytest -q");
    view.save("agent-activity-working");
}

TEST_F(AgentViews, AgentCard)
{
    QuickView view(*kit.services, "import Quelby.PanelParts\nMiniClaude { width: 300 }", withAgents(),
                   QSize(300, 100));
    ASSERT_EQ(view.error(), "");
    // The card's show() signal is spied by its string signature, as it is declared in QML.
    QSignalSpy shown(view.root(), SIGNAL(show()));
    view.settle(100);
    EXPECT_EQ(text(view.find("miniAgentTitle")), "No agent session running");
    EXPECT_EQ(text(view.find("miniAgentCount")), "0 sessions");
    // With no session the mark's status is -1.
    EXPECT_EQ(view.find("miniMark")->property("status").toInt(), -1) << "no status without a session";
    view.save("mini-claude-none");

    agents.setSessions({session("shop", "claude", AgentStatus::working)});
    view.settle(100);
    EXPECT_EQ(text(view.find("miniAgentTitle")), "shop: Working");
    EXPECT_EQ(text(view.find("miniAgentCount")), "1 session");
    view.save("mini-claude-working");
    // The chip sits 7 points below the count line: the stack's 3 and its own 4.
    QQuickItem* count = view.find("miniAgentCount");
    QQuickItem* chip = view.find("miniShowClaude");
    const double countBottom = count->mapToScene(QPointF(0, count->height())).y();
    // The chip must sit exactly 7 points below the count line: the stack's 3 plus its own 4.
    EXPECT_DOUBLE_EQ(chip->mapToScene(QPointF(0, 0)).y() - countBottom, 7);
    QMetaObject::invokeMethod(view.find("miniShowClaude"), "clicked");
    EXPECT_EQ(shown.count(), 1) << "the chip asks for the agents page";
}

TEST_F(AgentViews, GlyphsDrawTheirStatus)
{
    // AgentIcons::shared() outlasts this test, so the primary kind is set for the rows and put
    // back to claude at the end.
    AgentIcons::shared().setPrimaryKind(AgentKind::gemini);
    struct Row {
        const char* name;
        int status;
        int kind;
        bool badge;
        bool ring;
        bool gradient;
        const char* label;
    };
    const Row rows[] = {
        {"no session", -1, -1, false, false, false, "Gemini CLI"},
        {"working", int(AgentStatus::working), int(AgentKind::codex), false, false, true, "OpenAI Codex"},
        {"needs input", int(AgentStatus::needsInput), int(AgentKind::claude), true, true, false,
         "Claude Code"},
        {"done", int(AgentStatus::done), int(AgentKind::cursor), true, true, false, "Cursor"},
        {"idle", int(AgentStatus::idle), int(AgentKind::claude), false, false, false, "Claude Code"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QuickView view(
            *kit.services,
            QStringLiteral("import Quelby.PanelParts\nClaudeMark { size: 40; status: %1; kind: %2 }")
                .arg(row.status)
                .arg(row.kind),
            {}, QSize(60, 60));
        ASSERT_EQ(view.error(), "");
        view.settle(60);
        // A 40-point mark is expected to lay out 48 wide, with a 36-point brand tile, 0.9 of 40.
        EXPECT_DOUBLE_EQ(view.root()->width(), 48);
        EXPECT_EQ(view.find("markBadge")->isVisible(), row.badge);
        EXPECT_EQ(view.find("spinRing")->isVisible(), row.ring);
        EXPECT_EQ(view.find("spinGradient")->isVisible(), row.gradient);
        const int drawn = view.root()->property("drawnKind").toInt();
        // A kind of -1 draws the primary kind set above.
        EXPECT_EQ(drawn, row.kind >= 0 ? row.kind : int(AgentKind::gemini));
        EXPECT_EQ(AgentGlyphs::displayName(drawn), QString::fromUtf8(row.label));
        QQuickItem* brand = view.find("tileBrand");
        EXPECT_DOUBLE_EQ(brand->width(), 36) << "the brand tile is 90 % of the tile";
        if (row.badge) {
            // The badge matches the rule checked earlier: badgeSize(40) is 15.2.
            EXPECT_DOUBLE_EQ(view.find("markBadge")->property("size").toDouble(), 15.2);
        }
        view.save(QStringLiteral("claude-mark-") +
                  QString::fromUtf8(row.name).replace(QLatin1Char(' '), QLatin1Char('-')));
    }
    AgentIcons::shared().setPrimaryKind(AgentKind::claude);
}

TEST_F(AgentViews, TheWaitingRingBlinksUnlessMotionIsReduced)
{
    QuickView view(*kit.services, "import Quelby.PanelParts\nStatusSpin { size: 34; status: 2 }", {},
                   QSize(40, 40));
    ASSERT_EQ(view.error(), "");
    QQuickItem* ring = view.find("spinRing");
    // The ring's opacity follows `now`: 1 at 10.0 s and 0.45 half a second later.
    view.root()->setProperty("now", 10.0);
    EXPECT_DOUBLE_EQ(ring->opacity(), 1);
    view.root()->setProperty("now", 10.5);
    EXPECT_DOUBLE_EQ(ring->opacity(), 0.45);
    // Turning on the first accessibility flag, reduced motion, holds the ring fully opaque; the
    // flags are reset afterwards so later tests start without it.
    kit.settings->set(true, false, false);
    view.settle(20);
    EXPECT_DOUBLE_EQ(ring->opacity(), 1) << "reduced motion: a still ring";
    kit.settings->set(false, false, false);
}

TEST_F(AgentViews, PaneHeaderFlagAndLocked)
{
    // The header must stay 24 tall whether or not it holds a trailing 80 x 40 item.
    for (const char* trailing : {"", "Rectangle { width: 80; height: 40 }"}) {
        QuickView view(
            *kit.services,
            QStringLiteral("import Quelby.PanelParts\nimport QtQuick\nPaneHeader { width: 300; symbol: "
                           "\"tray.full.fill\"; title: \"Files\"; %1 }")
                .arg(QString::fromUtf8(trailing)),
            {}, QSize(300, 40));
        ASSERT_EQ(view.error(), "");
        view.settle(30);
        EXPECT_DOUBLE_EQ(view.root()->height(), 24) << trailing;
        EXPECT_EQ(text(view.find("paneTitle")), "Files");
    }

    Flag flag;
    EXPECT_FALSE(flag.on());
    QSignalSpy changed(&flag, &Flag::onChanged);
    // Setting the same value twice must emit only one change.
    flag.setOn(true);
    flag.setOn(true);
    EXPECT_EQ(changed.count(), 1);

    Locked<std::vector<QUrl>> dropped;
    std::vector<std::thread> threads;
    // Eight threads append 500 distinct URLs each into the same Locked vector.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&dropped, t] {
            for (int i = 0; i < 500; ++i)
                dropped.append(QUrl(QStringLiteral("file:///d/%1-%2").arg(t).arg(i)));
        });
    }
    for (auto& thread : threads)
        thread.join();
    // 8 x 500 = 4000 entries show that no append was lost, and sorting then std::unique finds no
    // duplicate.
    std::vector<QUrl> all = dropped.value();
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all.size(), 4000u);
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end()) << "every one exactly once";
}
