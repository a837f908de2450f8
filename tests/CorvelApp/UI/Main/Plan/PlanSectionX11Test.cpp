// The Plan section in the app's main window (made by the window centre, as
// the app makes it) on a private X server with openbox, driven by real
// pointer and key events through XTest: picking today's tasks and starting
// the day, the evening review carrying what is left to tomorrow, quick add on
// the tasks card, moving a card on the board, and the AI planner card's brain
// dump against a scripted chat-completions server on 127.0.0.1. What the
// user did is checked in the files the states write.
#include "AtRest.h"
#include "MainFixture.h"
#include "Patience.h"
#include "PlannerHarness.h"
#include "ScriptedServer.h"
#include "XvfbSession.h"

#include "Modules/Planner/DailyPlanState.h"
#include "UI/Main/Window/MainWindowController.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

// Runs the Plan section's user flows on a real X display. main() starts an X server session before
// QGuiApplication exists and points Qt at it, and each test's SetUp skips unless that server and
// its window manager are running. PlanSectionX11 builds the window centre, opens the main window
// on the Plan section and keeps an XHands connection that injects pointer and key events through
// XTest, so the app gets them as a user's. Helpers find visible items by objectName or text,
// scroll the section so a target is on screen and click its resting centre. Results are read back
// from the feature states and from the JSON files the planner and plan states write into the
// fixture's folder.
Q_IMPORT_QML_PLUGIN(Quelby_MainPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ShieldPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)

using corvel::test::ScopedEnv;
using Mode = DailyPlanState::Mode;

namespace {

// Points at main()'s session for the whole run. SetUp skips the tests when it is null or its
// server is not running, and XHands connects to its display.
XvfbSession* server = nullptr;

// Spins the Qt event loop until the condition holds or the time runs out, so signals, timers and
// QML bindings keep running while the test waits. Returns false on timeout. The default wait is
// the shared patience setting.
bool eventually(const std::function<bool()>& condition, int ms = corvel::test::patienceMs)
{
    return QTest::qWaitFor(condition, ms);
}

// The user's hands: the pointer and the keyboard through the X server.
class XHands {
public:
    // Opens its own xcb connection to the test display and builds a keysym table for it. m_symbols
    // can be built from m_c in the initializer list only because m_c is declared first.
    XHands() : m_c(xcb_connect(server->display().c_str(), nullptr)), m_symbols(xcb_key_symbols_alloc(m_c))
    {
        // Pointer moves are given in root-window coordinates of the first screen, so click expects
        // global positions.
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    // Frees the key table before closing the connection it was made for.
    ~XHands()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_c);
    }
    // Moves the pointer to the global point, then presses and releases button 1. The press and
    // release name no window, so they go to wherever the pointer now is. The flush sends all three
    // requests together without waiting for a reply.
    void click(QPoint at)
    {
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(at.x()),
                            int16_t(at.y()), 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
    }
    // Printable ASCII and "\n" for Return.
    void type(const QString& text)
    {
        for (const QChar c : text) {
            // For printable ASCII an X keysym equals the character's code, so the character serves
            // as its own keysym.
            const xcb_keysym_t symbol = c == u'\n' ? 0xff0d : xcb_keysym_t(c.unicode());
            xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, symbol);
            // A character with no key on the server's keyboard map is skipped without notice.
            if (!codes)
                continue;
            const xcb_keycode_t code = codes[0];
            std::free(codes);
            // The symbol needs Shift when column 0 of its key, the unshifted symbol, is something
            // else. For example, 'R' shares a key with 'r': column 0 gives 'r', so Shift is held
            // around the press.
            const bool shifted = xcb_key_symbols_get_keysym(m_symbols, code, 0) != symbol;
            const xcb_keycode_t shift = shiftCode();
            if (shifted)
                xcb_test_fake_input(m_c, XCB_KEY_PRESS, shift, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(m_c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(m_c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            if (shifted)
                xcb_test_fake_input(m_c, XCB_KEY_RELEASE, shift, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_flush(m_c);
            // The short pause gives the app's event loop a turn between characters before the next
            // key arrives.
            QTest::qWait(5);
        }
    }

    // One key by its keysym, with Control held when asked (Ctrl+A, BackSpace).
    void press(xcb_keysym_t symbol, bool control = false)
    {
        // A symbol with no key on the map yields code 0, and that code is sent as it is.
        const xcb_keycode_t code = codeOf(symbol);
        const xcb_keycode_t ctrl = codeOf(0xffe3);
        if (control)
            xcb_test_fake_input(m_c, XCB_KEY_PRESS, ctrl, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        if (control)
            xcb_test_fake_input(m_c, XCB_KEY_RELEASE, ctrl, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
        // The longer wait lets the edit that a shortcut such as Ctrl+A triggers take effect before
        // the next key.
        QTest::qWait(30);
    }

private:
    // Returns the first keycode bound to the symbol, or 0 if there is none. xcb allocates the list
    // with malloc, so it is freed here.
    xcb_keycode_t codeOf(xcb_keysym_t symbol)
    {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, symbol);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }
    xcb_keycode_t shiftCode() { return codeOf(0xffe1); }

    xcb_connection_t* m_c;
    xcb_key_symbols_t* m_symbols;
    xcb_window_t m_root = 0;
};

// Wraps the text as a chat-completions reply body: one choice whose assistant message carries the
// text, serialised to JSON for the scripted server to send.
QByteArray answer(const std::string& content)
{
    const corvel::Json body = {{"choices", {{{"message", {{"role", "assistant"}, {"content", content}}}}}}};
    return QByteArray::fromStdString(body.dump());
}

// As the first base it is built before the rest of the fixture. HOME then points at a fresh
// temporary folder and QB_AI_KEY is unset for as long as the fixture lives, so the app has no AI
// key until a test gives one.
struct NoKeyHere {
    corvel::test::TempDir home;
    ScopedEnv homeVariable{"HOME", home.path().string()};
    ScopedEnv key{"QB_AI_KEY", std::nullopt};
};

// Bases are built in the order they are listed, so the environment is set before MainFixture
// builds the states. The members chat, windows, window and hands are built after all the bases.
class PlanSectionX11 : private NoKeyHere, public ::testing::Test, public corvel::test::MainFixture {
protected:
    void SetUp() override
    {
        // The tests skip instead of failing when no X server started, because main then falls back
        // to the offscreen platform. They also skip when no window manager is running, since real
        // pointer and key events need both.
        if (!server || !server->serverRunning() || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no X server: " << (server ? server->problem() : "not started");
        if (!server->windowManagerRunning())
            GTEST_SKIP() << "no window manager: " << server->problem();
        // The AI base address is pointed at the scripted server before the window centre is made,
        // so chat requests from the section reach 127.0.0.1.
        features.ai().defaults().setString(QStringLiteral("ai.base"), chat.base());
        windows = center();
        windows->showMain(MainSection::Plan);
        window = windows->mainController()->window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The window asks for activation so that keys injected through the X server reach it.
        window->requestActivate();
        ASSERT_TRUE(eventually([&] { return find(QStringLiteral("planSection")) != nullptr; }));
        // The section can appear before its layout and entry animations have finished. This pause
        // lets them settle before the first click.
        QTest::qWait(300);
    }

    // Depth-first search from the window's content item, or from `from`, for the first visible
    // item with this objectName. Returns null when there is none. A match that is hidden is not
    // returned, but its children are still searched.
    QQuickItem* find(const QString& name, QQuickItem* from = nullptr) const
    {
        QQuickItem* root = from ? from : window->contentItem();
        for (QQuickItem* child : root->childItems()) {
            if (child->objectName() == name && child->isVisible())
                return child;
            if (QQuickItem* deeper = find(name, child))
                return deeper;
        }
        return nullptr;
    }
    // The visible item whose text is `text` (a menu's item, which lives in the window's overlay).
    QQuickItem* withText(const QString& text, QQuickItem* from = nullptr) const
    {
        QQuickItem* root = from ? from : window->contentItem();
        for (QQuickItem* child : root->childItems()) {
            if (!child->isVisible())
                continue;
            if (child->property("text").toString() == text)
                return child;
            if (QQuickItem* deeper = withText(text, child))
                return deeper;
        }
        return nullptr;
    }
    // Scrolls the section so the item is on screen, as the user would, then clicks its middle.
    void click(QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        // The scroll happens only when the item lies outside the visible band of the section. The
        // item's top is then put 80 points below the view's top, clamped between 0 and the largest
        // scroll (contentHeight minus page height). For example, an item top of 1400 in a page 900
        // high with 2000 of content gives min(1320, 1100) = 1100.
        if (QQuickItem* page = find(QStringLiteral("planSection"))) {
            auto* content = page->property("contentItem").value<QQuickItem*>();
            const qreal y = page->property("contentY").toReal();
            const qreal height = page->property("contentHeight").toReal();
            const QPointF top = item->mapToItem(content, QPointF(0, 0));
            if (top.y() < y || top.y() + item->height() > y + page->height()) {
                page->setProperty("contentY",
                                  std::clamp(top.y() - 80, 0.0, std::max(0.0, height - page->height())));
                QTest::qWait(120);
            }
        }
        // Where the item rests: a page that just opened may still be sliding
        // in, and a click at its first place would miss it.
        const QPointF centre = corvel::test::atRest(
            [item] { return item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)); });
        // The pause after the click lets the press be delivered and its effects run before the
        // test checks any state.
        hands.click(centre.toPoint());
        QTest::qWait(250);
    }
    // The field must hold a quickInput item. It is clicked, and keys wait for active focus because
    // anything typed earlier would go elsewhere. A trailing "\n" submits the line.
    void typeInto(QQuickItem* field, const QString& text)
    {
        QQuickItem* input = field ? field->findChild<QQuickItem*>(QStringLiteral("quickInput")) : nullptr;
        ASSERT_NE(input, nullptr);
        click(input);
        ASSERT_TRUE(eventually([&] { return input->hasActiveFocus(); })) << "the field takes the keyboard";
        hands.type(text);
        QTest::qWait(200);
    }
    // Midnight of today plus `days` in the current calendar. For example, 1 gives tomorrow's start
    // and 0 gives today's, the value the tests compare due dates against.
    corvel::SysTime startOfDay(int days = 0)
    {
        const corvel::Calendar calendar = corvel::Calendar::current();
        return *calendar.adding(corvel::CalendarUnit::day, days,
                                calendar.startOfDay(std::chrono::system_clock::now()));
    }
    // Adds the task through the planner store, not the UI. It returns task.id as it stands after
    // add, so the test can find the same task in the store and on disk.
    QUuid add(const QString& title, std::optional<corvel::SysTime> due)
    {
        PlannerStore::Task task;
        task.title = title;
        task.due = due;
        features.planner().add(task);
        return task.id;
    }
    // Flushes first so pending writes reach planner.json, then returns the payload's tasks array
    // from that file.
    corvel::Json savedTasks()
    {
        features.planner().flush();
        return corvel::Json::parse(corvel::test::slurp(dir.path() / "planner.json"))
            .at("payload")
            .at("tasks");
    }

    corvel::test::ScriptedServer chat;
    std::unique_ptr<WindowCenter> windows;
    QQuickWindow* window = nullptr;
    XHands hands;
};

} // namespace

// The two tasks due today are offered in the picker, and the line typed there adds a third.
TEST_F(PlanSectionX11, PickingStartingAndTheEveningReview)
{
    const QUuid report = add(QStringLiteral("Write the report"), startOfDay());
    const QUuid gym = add(QStringLiteral("Go to the gym"), startOfDay());
    QTest::qWait(100);

    click(find(QStringLiteral("planMyDay")));
    ASSERT_EQ(features.plan().mode(), Mode::planning);
    // The typed line becomes a new task that comes in picked, so the store grows from 2 to 3 and
    // so does the picked count.
    typeInto(find(QStringLiteral("pickerField")), QStringLiteral("Call Tovi today\n"));
    ASSERT_TRUE(eventually([&] { return features.planner().tasks().size() == 3; }));
    EXPECT_EQ(features.plan().pickedCount(), 3);
    // The task made from the typed line is the last one in the store.
    const QUuid tovi = features.planner().tasks().back().id;

    click(find(QStringLiteral("startDay")));
    ASSERT_EQ(features.plan().mode(), Mode::none);
    ASSERT_TRUE(features.plan().todayPlan());
    EXPECT_EQ(features.plan().todayPlan()->tasks.size(), 3u);
    const corvel::Json plans = corvel::Json::parse(corvel::test::slurp(dir.path() / "plans.json"));
    EXPECT_EQ(plans.at("payload").at("plans").size(), 1u) << "today's plan is on disk";

    // Ticking the report in the planned list.
    QQuickItem* entry = find(QStringLiteral("planned:") + TodayItem::key(TaskRef::planner(report)));
    click(entry);
    EXPECT_EQ(features.planner().task(report)->status, PlannerStore::Status::done);

    // The evening: switch the wrap-up on, wrap up, keep the gym today, carry the call.
    click(find(QStringLiteral("reviewSwitch"))->findChild<QQuickItem*>(QStringLiteral("rowSwitch")));
    ASSERT_TRUE(features.plan().book().prefs.reviewOn);
    click(find(QStringLiteral("wrapUp")));
    ASSERT_EQ(features.plan().mode(), Mode::review);
    QQuickItem* gymRow = find(QStringLiteral("leftOver:") + TodayItem::key(TaskRef::planner(gym)));
    ASSERT_NE(gymRow, nullptr);
    // Carry switches start on. Clicking the gym's switch turns it off, so the gym stays due today
    // while the other open task is carried to tomorrow.
    click(gymRow->findChild<QQuickItem*>(QStringLiteral("carrySwitch")));
    EXPECT_FALSE(features.plan().carry().contains(TaskRef::planner(gym)));
    click(find(QStringLiteral("finishReview")));
    ASSERT_EQ(features.plan().mode(), Mode::none);

    // What is on disk, read back by a store of its own.
    features.planner().flush();
    // A second store reading the same file shows that the carry and the done status were saved,
    // not only held in memory.
    PlannerStore reread(dir.path() / "planner.json");
    ASSERT_TRUE(reread.task(tovi));
    EXPECT_EQ(reread.task(tovi)->due, startOfDay(1)) << "the call moved to tomorrow";
    EXPECT_EQ(reread.task(gym)->due, startOfDay()) << "the gym stays today";
    EXPECT_EQ(reread.task(report)->status, PlannerStore::Status::done);
    ASSERT_TRUE(features.plan().todayPlan()->review);
    EXPECT_EQ(features.plan().todayPlan()->review->carried, std::vector<TaskRef>{TaskRef::planner(tovi)});
}

TEST_F(PlanSectionX11, QuickAddAndMovingACardOnTheBoard)
{
    // A blank line submitted with Return makes no task and leaves the blanks in the field.
    typeInto(find(QStringLiteral("taskField")), QStringLiteral("   \n"));
    EXPECT_TRUE(features.planner().tasks().empty()) << "blanks make nothing";
    QQuickItem* input =
        find(QStringLiteral("taskField"))->findChild<QQuickItem*>(QStringLiteral("quickInput"));
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("   ")) << "the blanks stay";
    // Ctrl+A then BackSpace clears the blanks before the real line is typed.
    hands.press('a', true);
    hands.press(0xff08);
    ASSERT_EQ(input->property("text").toString(), QString());
    // The "#home" part becomes a tag and is taken off the title, as the checks on the saved file
    // show.
    typeInto(find(QStringLiteral("taskField")), QStringLiteral("Pay rent #home\n"));
    ASSERT_TRUE(eventually([&] { return features.planner().tasks().size() == 1; }));
    const corvel::Json saved = savedTasks();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].at("title"), "Pay rent");
    EXPECT_EQ(saved[0].at("tags"), corvel::Json::array({"home"}));
    EXPECT_EQ(input->property("text").toString(), QString());

    // segment3 inside the task tabs opens the board.
    click(find(QStringLiteral("segment3"), find(QStringLiteral("taskTabs"))));
    ASSERT_NE(find(QStringLiteral("taskBoard")), nullptr);
    const QString key = TodayItem::key(TaskRef::planner(features.planner().tasks().front().id));
    QQuickItem* card = find(QStringLiteral("boardCard:") + key);
    ASSERT_NE(card, nullptr);
    click(card->findChild<QQuickItem*>(QStringLiteral("boardMove")));
    // The menu opens on a later frame; a loaded machine can take a while to draw it.
    QQuickItem* toDoing = nullptr;
    ASSERT_TRUE(eventually([&] { return (toDoing = withText(QStringLiteral("Move to Doing"))) != nullptr; }));
    ASSERT_NE(withText(QStringLiteral("Move to Done")), nullptr);
    // The menu offers only the columns the card is not already in.
    EXPECT_EQ(withText(QStringLiteral("Move to To do")), nullptr) << "not to its own column";
    click(toDoing);
    ASSERT_TRUE(
        eventually([&] { return features.planner().tasks().front().status == PlannerStore::Status::doing; }));
    EXPECT_EQ(savedTasks()[0].at("status"), "doing");
    // boardColumn1 is Doing. The card shows there only after the status change is drawn, hence the
    // wait.
    EXPECT_TRUE(eventually([&] {
        return find(QStringLiteral("boardCard:") + key, find(QStringLiteral("boardColumn1"))) != nullptr;
    })) << "the card is in Doing";
}

TEST_F(PlanSectionX11, TheBrainDumpAgainstTheChatService)
{
    // Setting a key and rechecking makes the AI state see it, which brings up the brain dump card.
    features.ai().defaults().setString(QStringLiteral("ai.key"), QStringLiteral("sk-test"));
    features.ai().recheck();
    QTest::qWait(100);
    // The queued reply's content is itself JSON listing three task titles, and each becomes a
    // task.
    chat.queue(200, answer(R"({"tasks":["Call Tovi tomorrow","Finish the deck","Pay rent"]})"));
    typeInto(find(QStringLiteral("dumpField")),
             QStringLiteral("call tovi tomorrow, finish the deck, pay rent"));
    click(find(QStringLiteral("addTasks")));
    // The longer wait covers the HTTP round trip to the scripted server.
    ASSERT_TRUE(eventually([&] { return features.planner().tasks().size() == 3; }, 10000));
    ASSERT_EQ(chat.requests().size(), 1u);
    // The key reaches the server as a Bearer authorization header.
    EXPECT_EQ(chat.requests().front().header("authorization"), "Bearer sk-test");
    QQuickItem* input =
        find(QStringLiteral("dumpField"))->findChild<QQuickItem*>(QStringLiteral("quickInput"));
    EXPECT_TRUE(eventually([&] { return input->property("text").toString().isEmpty(); })) << "made: emptied";
    EXPECT_EQ(savedTasks().size(), 3u);
    EXPECT_TRUE(eventually([&] { return find(QStringLiteral("aiTip")) != nullptr; }));
    EXPECT_EQ(find(QStringLiteral("aiTip"))->property("text").toString(), QStringLiteral("Added 3 tasks."));
}

// The X server session must exist before QGuiApplication so that DISPLAY and the xcb platform are
// in place. Without one, Qt falls back to offscreen and every test skips. The session bus is set
// to a socket path that does not exist, so the app reaches no desktop bus.
int main(int argc, char** argv)
{
    XvfbSession xvfb(1512, 982, true);
    server = &xvfb;
    if (xvfb.serverRunning()) {
        ::setenv("DISPLAY", xvfb.display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
