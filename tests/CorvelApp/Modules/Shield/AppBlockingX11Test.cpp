// App blocking on a private X server with openbox: real windows of a small
// test client, named by desktop entries in a temporary folder, come forward
// and are iconified, asked to close, or left alone, and the window before
// comes back.
#include "Modules/Shield/ShieldEngine.h"
#include "Modules/Shield/WorkspaceAppControl.h"

#include "Modules/Focus/FocusSession.h"
#include "Patience.h"
#include "Platform/X11Workspace.h"
#include "TempDir.h"
#include "X11TestServer.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using corvel::test::TempDir;

// One window of the test client, its report lines as they come.
class TestWindow {
public:
    // Stdout is kept apart from stderr, so only the client's stdout report lines reach m_lines,
    // each one trimmed of its line ending.
    explicit TestWindow(QStringList arguments)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // The slot runs only while an event loop spins, as inside QTest::qWaitFor. Reading while
        // canReadLine() holds takes every complete line and leaves a partial line buffered until
        // its end arrives.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
            while (m_process.canReadLine())
                m_lines.push_back(QString::fromUtf8(m_process.readLine()).trimmed());
        });
        m_process.start(QStringLiteral(CORVEL_X11_TEST_WINDOW), arguments);
    }
    ~TestWindow()
    {
        // The client is killed rather than asked to close, so it ends even when it ignores close
        // requests. The wait of up to 3000 ms keeps the QProcess from being destroyed while it
        // still runs.
        m_process.kill();
        m_process.waitForFinished(3000);
    }

    // The window id, once the client has mapped it.
    quint32 id()
    {
        // The first report line is expected to carry the id as its second space-separated field;
        // for example, a first line "X 123" gives 123.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_lines.isEmpty(); }, corvel::test::patienceMs))
            << "the client reports its window";
        // When nothing arrives within the patience time, the failed expectation is recorded and 0
        // is returned instead of reading an empty list.
        return m_lines.isEmpty() ? 0 : m_lines.first().section(QLatin1Char(' '), 1).toUInt();
    }
    // Only whole trimmed lines that match exactly are counted, so a report that repeats, such as
    // ICONIC, adds one for each time it arrives.
    int count(const QString& line) const { return int(m_lines.count(line)); }
    // `times` is compared with the running total, so a caller passes the attempt number to wait
    // for the n-th report of the same line.
    bool waitFor(const QString& line, int times = 1)
    {
        return QTest::qWaitFor([&] { return count(line) >= times; }, corvel::test::patienceMs);
    }

private:
    QProcess m_process;
    QStringList m_lines;
};

// The StartupWMClass line ties a client started with that --class to the entry's id. For example,
// a client with class ChatApp belongs to org.example.Chat, though the entry's name is Chat.
void entry(const std::filesystem::path& folder, const char* id, const char* name, const char* wmClass)
{
    std::ofstream(folder / (std::string(id) + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=true\nStartupWMClass=" << wmClass << "\n";
}

class AppBlockingX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        const XvfbSession* server = X11TestServer::session();
        // GTEST_SKIP returns from SetUp, so the entries, the workspace and the test body never run
        // without a server and a window manager.
        if (!server)
            GTEST_SKIP() << "no X server";
        if (!server->windowManagerRunning())
            GTEST_SKIP() << "no window manager: " << server->problem();
        std::filesystem::create_directories(dir / "applications");
        entry(dir / "applications", "org.example.Editor", "Editor", "Editor");
        entry(dir / "applications", "org.example.Chat", "Chat", "ChatApp");
        entry(dir / "applications", "org.example.Talk", "Talk", "Talker");
        entry(dir / "applications", "org.example.Dock", "Dock", "DockApp");
        entry(dir / "applications", "org.gnome.Nautilus", "Files", "Nautilus");
        // Only this temporary folder is searched, so the known apps are exactly the five entries
        // written above.
        environment.folders = {(dir / "applications").string()};
        workspace = std::make_unique<X11Workspace>(X11TestServer::display());
        ASSERT_TRUE(workspace->available());
    }

    // This is a linear scan of what the window manager currently lists. A window it does not list,
    // like the dock in the last test, gives false even while it is mapped.
    bool listed(quint32 id) const
    {
        for (const Workspace::Window& window : workspace->windows())
            if (window.id == id)
                return true;
        return false;
    }
    void waitListed(const std::vector<quint32>& ids)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return std::all_of(ids.begin(), ids.end(), [&](quint32 id) { return listed(id); }); },
            corvel::test::patienceMs));
    }
    // Activation goes through the window manager and is asynchronous, so success is judged by
    // waiting until the active window really is `id`.
    bool activate(quint32 id)
    {
        workspace->activate(id);
        return QTest::qWaitFor([&] { return workspace->activeWindow() == id; }, corvel::test::patienceMs);
    }

    // The engine on the real windows, with `book` and its list applying now (block-now).
    void makeEngine(ShieldBook book)
    {
        // The Self value carries this test process's pid and the same own id that setup.own gets
        // below.
        control = std::make_shared<WorkspaceAppControl>(
            *workspace, nullptr, WorkspaceAppControl::Self{qint32(QCoreApplication::applicationPid()),
                                                           QStringLiteral("com.ferrolin.quelby")},
            AppIdentity::ProcessInfo::proc(), environment);
        QList<RunningApps::KnownApp> known;
        // Each desktop entry becomes a known app made of its id, its localized name, its
        // StartupWMClass and an empty fourth field.
        for (const corvel::DesktopEntry& e : DesktopApps::listed(environment))
            known.push_back({QString::fromStdString(e.appID()), QString::fromStdString(e.localizedName),
                             QString::fromStdString(e.startupWMClass), QString()});
        control->setKnownApps(known);
        // The one control fills both of the first two driver slots, once shared and once as a raw
        // pointer. The raw pointer stays valid because `engine` is declared after `control` and is
        // therefore destroyed first.
        ShieldEngine::Drivers drivers{control, control.get(), std::make_unique<DemoBrowserScripting>(),
                                      std::make_unique<DemoDndSwitch>(false)};
        ShieldEngine::Setup setup;
        // front() requires the book to hold at least one rule. blocking() always makes exactly
        // one, and that rule becomes the deep rule.
        book.prefs.deepRuleID = book.rules.front().id;
        // With blockNow set, the rule's list applies from start instead of waiting for any
        // schedule.
        book.prefs.blockNow = true;
        setup.initial = std::move(book);
        setup.own = QStringLiteral("com.ferrolin.quelby");
        engine = std::make_unique<ShieldEngine>(std::move(drivers), std::move(setup));
        // Each block is recorded by its key, which the tests compare with desktop entry ids such
        // as org.example.Chat.
        engine->onBlock = [this](const ShieldBlock& block) { blocks.push_back(block.key()); };
        engine->start(focus);
        // The wrapper copies the handler installed at this moment and calls it first, so the
        // engine's own handling still runs. `seen` then records each bundle that comes to the
        // front, with an empty string when none does.
        engine->apps().onFront = [this, fronts = engine->apps().onFront](const std::optional<QString>& bundle) {
            fronts(bundle);
            seen.push_back(bundle.value_or(QString()));
        };
    }

    // Each call makes one rule holding one app. In allowOnly mode the list names what stays
    // allowed instead of what is blocked.
    static ShieldBook blocking(const char* app, AppAction action = AppAction::hide,
                               ShieldMode mode = ShieldMode::block)
    {
        ShieldRule rule;
        rule.name = QStringLiteral("Distractions");
        rule.apps = {QString::fromUtf8(app)};
        rule.appAction = action;
        rule.mode = mode;
        ShieldBook book;
        book.rules = {rule};
        return book;
    }

    TempDir dir;
    DesktopApps::Environment environment;
    std::unique_ptr<X11Workspace> workspace;
    std::shared_ptr<WorkspaceAppControl> control;
    FocusSession focus;
    std::unique_ptr<ShieldEngine> engine;
    std::vector<QString> blocks;
    QStringList seen;
};

} // namespace

TEST_F(AppBlockingX11, ABlockedAppEndsIconicAndTheWindowBeforeComesBack)
{
    TestWindow editor({QStringLiteral("--class"), QStringLiteral("Editor")});
    TestWindow chat({QStringLiteral("--class"), QStringLiteral("ChatApp")});
    const quint32 editorID = editor.id();
    const quint32 chatID = chat.id();
    waitListed({editorID, chatID});
    ASSERT_TRUE(activate(editorID));
    makeEngine(blocking("org.example.Chat"));
    // This waits until the engine has taken the editor as the last allowed app, so it knows the
    // window to bring back before the chat window comes forward.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return engine->apps().lastAllowed() == QLatin1String("org.example.Editor"); },
                        corvel::test::patienceMs));
    workspace->activate(chatID);
    EXPECT_TRUE(chat.waitFor(QStringLiteral("ICONIC"))) << "the chat window is iconified";
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return workspace->activeWindow() == editorID; }, corvel::test::patienceMs))
        << "the editor is in front again";
    EXPECT_EQ(blocks, std::vector<QString>{QStringLiteral("org.example.Chat")});
    // Bringing the editor back must not iconify it.
    EXPECT_EQ(editor.count(QStringLiteral("ICONIC")), 0);
}

TEST_F(AppBlockingX11, TheThirdTryAsksTheWindowsToCloseAndAWindowThatRefusesIsHidden)
{
    TestWindow editor({QStringLiteral("--class"), QStringLiteral("Editor")});
    TestWindow talk({QStringLiteral("--class"), QStringLiteral("Talker")}); // refuses to close
    const quint32 editorID = editor.id();
    const quint32 talkID = talk.id();
    waitListed({editorID, talkID});
    ASSERT_TRUE(activate(editorID));
    makeEngine(blocking("org.example.Talk", AppAction::quit));

    // The ICONIC total must equal the attempt number, so every try iconifies the window again.
    // Only the third try also sends a close request, which shows as a single DELETE.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        workspace->activate(talkID);
        ASSERT_TRUE(talk.waitFor(QStringLiteral("ICONIC"), attempt));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return workspace->activeWindow() == editorID; }, corvel::test::patienceMs));
        EXPECT_EQ(talk.count(QStringLiteral("DELETE")), attempt == 3 ? 1 : 0);
    }
    // This client ignores the close request, so the window is still listed, and it stays
    // iconified.
    EXPECT_TRUE(listed(talkID)) << "it refused, and stays hidden";

    // One that agrees to close goes. Its appearing is a launch, its first
    // activation another try: each try ends iconic, or gone. Each try waits
    // for the editor to come back first: an activation sent while the engine
    // still brings it back can be over before the engine sees it.
    TestWindow quitter({QStringLiteral("--class"), QStringLiteral("Talker"), QStringLiteral("--close-on-delete")});
    const quint32 quitterID = quitter.id();
    // The ICONIC here comes from the launch alone, before any activation.
    ASSERT_TRUE(quitter.waitFor(QStringLiteral("ICONIC")));
    // The loop makes at most two more tries and stops as soon as the window is gone.
    for (int tries = 1; tries < 3 && listed(quitterID); ++tries) {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return workspace->activeWindow() == editorID; }, corvel::test::patienceMs));
        workspace->activate(quitterID);
        // `tries` iconic reports came before this activation, so a report beyond that count, or
        // the window's removal, ends this try.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !listed(quitterID) || quitter.count(QStringLiteral("ICONIC")) > tries; },
            corvel::test::patienceMs));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listed(quitterID); }, corvel::test::patienceMs));
    // Across all of its tries, the window was asked to close exactly once.
    EXPECT_EQ(quitter.count(QStringLiteral("DELETE")), 1);
}

TEST_F(AppBlockingX11, DocksAndAlwaysAllowedAppsAreLeftAlone)
{
    TestWindow editor({QStringLiteral("--class"), QStringLiteral("Editor")});
    TestWindow files({QStringLiteral("--class"), QStringLiteral("Nautilus")});
    TestWindow chat({QStringLiteral("--class"), QStringLiteral("ChatApp")});
    const quint32 editorID = editor.id();
    const quint32 filesID = files.id();
    const quint32 chatID = chat.id();
    waitListed({editorID, filesID, chatID});
    ASSERT_TRUE(activate(editorID));
    // Everything but the editor is blocked.
    makeEngine(blocking("org.example.Editor", AppAction::hide, ShieldMode::allowOnly));

    // The file manager is not on the allow list, yet it comes forward without being iconified.
    // Waiting for its id in `seen` proves the engine saw it in front.
    ASSERT_TRUE(activate(filesID));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.contains(QStringLiteral("org.gnome.Nautilus")); },
                                corvel::test::patienceMs));
    // A dock of an app the list would block: openbox does not even list it,
    // and it is no app the user switches to.
    TestWindow dock({QStringLiteral("--class"), QStringLiteral("DockApp"), QStringLiteral("--type"),
                     QStringLiteral("dock")});
    // A nonzero id shows the dock was mapped and reported before the next activation.
    ASSERT_NE(dock.id(), 0u);
    ASSERT_TRUE(activate(editorID));
    workspace->activate(chatID);
    ASSERT_TRUE(chat.waitFor(QStringLiteral("ICONIC"))) << "the allow-only list blocks the rest";
    EXPECT_EQ(files.count(QStringLiteral("ICONIC")), 0) << "the file manager is always allowed";
    EXPECT_EQ(dock.count(QStringLiteral("ICONIC")), 0) << "a dock is no app the user switches to";
    // Only the chat activation counted as a block; the file manager and the dock added none.
    EXPECT_EQ(blocks, std::vector<QString>{QStringLiteral("org.example.Chat")});
}
