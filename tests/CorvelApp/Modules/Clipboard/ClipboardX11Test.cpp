// The clipboard history against the real X clipboard of a private Xvfb:
// another application (xclip) copies text, an image and a file list; the
// app's own writes stay out of the history and reach other applications;
// the paste keystroke arrives at a small X client of the test's own.
#include "Base/Defaults.h"
#include "Modules/Clipboard/ClipboardState.h"
#include "Modules/Shelf/TrayStorage.h"
#include "Platform/IdleTime.h"
#include "Platform/PasteKeys.h"
#include "Platform/Pasteboard.h"

#include "ManualDelays.h"
#include "Patience.h"
#include "TempDir.h"
#include "XvfbSession.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;
using corvel::test::patienceMs;

namespace {

// A fixed path; SetUp skips every fixture test when it is absent.
const QString xclip = QStringLiteral("/usr/bin/xclip");
// Set by main before any test runs.
XvfbSession* server = nullptr;

// Both checks matter: main switches Qt to offscreen when the server fails to start.
bool haveX()
{
    return server && server->serverRunning() && QGuiApplication::platformName() == QLatin1String("xcb");
}

// Another application takes the clipboard with this content (xclip stays in
// the background serving it until someone else takes the clipboard).
bool xclipCopy(const fs::path& file, const QString& type)
{
    // startDetached returns once xclip is launched, not once it owns the clipboard, so callers
    // then wait on the history.
    return QProcess::startDetached(xclip, {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                           QStringLiteral("-t"), type, QStringLiteral("-i"),
                                           QString::fromStdString(file.string())});
}

// What another application reads from the clipboard; the event loop runs
// meanwhile, since this process may be the one serving it.
QString xclipRead()
{
    QProcess p;
    p.start(xclip, {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
    const bool done = QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, patienceMs);
    // On timeout a marker string comes back, so the comparison fails with a readable value.
    return done ? QString::fromUtf8(p.readAllStandardOutput()) : QStringLiteral("<timed out>");
}

class X11Clipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveX())
            GTEST_SKIP() << "no Xvfb: " << (server ? server->problem() : std::string("not started"));
        if (!QFile::exists(xclip))
            GTEST_SKIP() << "xclip is not installed (scripts/install-deps.sh installs it)";
        // No power gate is set here, unlike the in-process fixture; a skip above ends SetUp before
        // any clipboard is made.
        ClipboardState::Setup setup;
        setup.pasteboard = &pasteboard;
        setup.keys = &keys;
        setup.defaults = defaults.get();
        setup.delays = &delays;
        clipboard = std::make_unique<ClipboardState>(setup);
        clipboard->updateWatch();
    }
    // At least n rather than exactly n; tests that care about the exact size check it separately.
    bool waitForItems(int n)
    {
        return QTest::qWaitFor([&] { return clipboard->items().size() >= n; }, patienceMs);
    }
    // Binary mode, so PNG bytes reach xclip unchanged.
    fs::path write(const std::string& name, const std::string& bytes)
    {
        const fs::path p = dir.path() / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    corvel::test::TempDir dir;
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    // The real Qt clipboard on the Xvfb display; its changeCount also counts this process's own
    // writes.
    QtPasteboard pasteboard;
    X11PasteKeys keys;
    corvel::test::ManualDelays delays;
    std::unique_ptr<ClipboardState> clipboard;
};

TEST_F(X11Clipboard, RecordsTextImageAndFilesOnceEachNewestFirst)
{
    EXPECT_FALSE(clipboard->blocked());
    // UTF8_STRING is the X target for UTF-8 text.
    ASSERT_TRUE(xclipCopy(write("text", "copied in another app"), QStringLiteral("UTF8_STRING")));
    ASSERT_TRUE(waitForItems(1));
    EXPECT_EQ(clipboard->items().first().kind, ClipboardState::Kind::text);
    EXPECT_EQ(clipboard->items().first().text, QStringLiteral("copied in another app"));

    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QByteArray png = TrayStorage::png(image);
    ASSERT_TRUE(xclipCopy(write("shot.png", png.toStdString()), QStringLiteral("image/png")));
    ASSERT_TRUE(waitForItems(2));
    EXPECT_EQ(clipboard->items().first().kind, ClipboardState::Kind::image);
    EXPECT_EQ(clipboard->items().first().text, QStringLiteral("Image 640\u00D7480"));
    EXPECT_EQ(clipboard->imageBytes(clipboard->items().first()), png) << "the bytes as offered";

    const fs::path doc = write("report.pdf", "%PDF");
    // A one-line uri-list ending in CRLF.
    const std::string list = "file://" + doc.string() + "\r\n";
    ASSERT_TRUE(xclipCopy(write("list", list), QStringLiteral("text/uri-list")));
    ASSERT_TRUE(waitForItems(3));
    EXPECT_EQ(clipboard->items().first().kind, ClipboardState::Kind::files);
    EXPECT_EQ(clipboard->items().first().text, QStringLiteral("report.pdf"));

    // The image again is new (the newest is the file list); once more, it is not.
    ASSERT_TRUE(xclipCopy(dir.path() / "shot.png", QStringLiteral("image/png")));
    ASSERT_TRUE(waitForItems(4));
    // The change count proves the second copy reached the pasteboard; after a further 300 ms there
    // must still be four items, because it equals the newest.
    const int count = pasteboard.changeCount();
    ASSERT_TRUE(xclipCopy(dir.path() / "shot.png", QStringLiteral("image/png")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pasteboard.changeCount() > count; }, patienceMs));
    QTest::qWait(300);
    EXPECT_EQ(clipboard->items().size(), 4);
}

TEST_F(X11Clipboard, KeepsThirtyAtMost)
{
    // 31 copies, each awaited as the newest so none are lost; the first is pushed out and copy 1
    // ends up last.
    for (int i = 0; i < 31; ++i) {
        ASSERT_TRUE(xclipCopy(write("n" + std::to_string(i), "copy " + std::to_string(i)),
                              QStringLiteral("UTF8_STRING")));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !clipboard->items().isEmpty() &&
                       clipboard->items().first().text == QStringLiteral("copy %1").arg(i);
            },
            patienceMs))
            << i;
    }
    EXPECT_EQ(clipboard->items().size(), 30);
    EXPECT_EQ(clipboard->items().last().text, QStringLiteral("copy 1"));
}

TEST_F(X11Clipboard, OwnWritesReachOthersButNotTheHistory)
{
    ASSERT_TRUE(xclipCopy(write("a", "first"), QStringLiteral("UTF8_STRING")));
    ASSERT_TRUE(waitForItems(1));
    ASSERT_TRUE(xclipCopy(write("b", "second"), QStringLiteral("UTF8_STRING")));
    ASSERT_TRUE(waitForItems(2));

    const int before = pasteboard.changeCount();
    clipboard->pasteAt(1);
    EXPECT_EQ(pasteboard.changeCount(), before + 1) << "the write is counted before it returns";
    // Reading through xclip shows the write reached other X clients.
    EXPECT_EQ(xclipRead(), QStringLiteral("first"));
    // Gives the change notice time to arrive; the history must still hold two, with first moved to
    // the top.
    QTest::qWait(200);
    EXPECT_EQ(clipboard->items().size(), 2);
    EXPECT_EQ(clipboard->items().first().text, QStringLiteral("first"));

    clipboard->use(QStringLiteral("written by the app"), false);
    EXPECT_EQ(xclipRead(), QStringLiteral("written by the app"));
    QTest::qWait(200);
    EXPECT_EQ(clipboard->items().size(), 2);

    // The next copy of another application is recorded again.
    ASSERT_TRUE(xclipCopy(write("c", "third"), QStringLiteral("UTF8_STRING")));
    ASSERT_TRUE(waitForItems(3));
}

// A small X client of the test: a window with a WM_CLASS that takes the
// keyboard focus and records the key presses it receives.
class KeyWindow {
public:
    // Opens its own connection to the display named in DISPLAY, creates a 200 by 100 window that
    // selects key presses and structure changes, sets WM_CLASS, maps it, then gives it the focus.
    explicit KeyWindow(const char* wmClass, std::size_t wmClassLength)
    {
        c = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window = xcb_generate_id(c);
        const uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClassLength), wmClass);
        xcb_map_window(c, window);
        xcb_flush(c);
        // Waits for MapNotify before focusing, since X refuses focus on a window that is not yet
        // viewable.
        mapped = waitFor(XCB_MAP_NOTIFY, patienceMs);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(c);
        // A round trip: the reply means the server has handled the focus change before the test
        // goes on.
        xcb_get_input_focus_reply_t* sync = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        std::free(sync);
    }
    ~KeyWindow() { xcb_disconnect(c); }

    // The presses received within `ms`: (keysym-independent) keycode and modifier state.
    std::vector<std::pair<int, int>> presses(int ms) { return pressesUntil(0, ms); }
    // The presses received until one of `keycode` came, or `ms` passed.
    std::vector<std::pair<int, int>> pressesUntil(int keycode, int ms)
    {
        std::vector<std::pair<int, int>> result;
        (void)QTest::qWaitFor(
            [&] {
                // Each poll drains every pending event, keeps only key presses and frees each
                // event.
                while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                    // Masking with 0x7f clears the bit X sets on events delivered through
                    // SendEvent.
                    if ((e->response_type & 0x7f) == XCB_KEY_PRESS) {
                        auto* key = reinterpret_cast<xcb_key_press_event_t*>(e);
                        result.emplace_back(key->detail, key->state);
                    }
                    std::free(e);
                }
                // A keycode of 0 never matches, so presses() always waits the full time.
                return keycode != 0 && std::any_of(result.begin(), result.end(),
                                                   [&](const auto& press) { return press.first == keycode; });
            },
            ms);
        return result;
    }
    // Reads the whole keyboard map and returns the first keycode listing the keysym, or 0 if none;
    // index i over keysyms per keycode gives the row, e.g. index 9 with 4 per keycode is
    // min_keycode + 2.
    int keycodeOf(uint32_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr);
        int found = 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
        for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(mapping); ++i) {
            if (syms[i] == keysym) {
                found = setup->min_keycode + i / mapping->keysyms_per_keycode;
                break;
            }
        }
        std::free(mapping);
        return found;
    }

private:
    // True once any event of that type has arrived; every other event is discarded.
    bool waitFor(uint8_t type, int ms)
    {
        return QTest::qWaitFor(
            [&] {
                bool seen = false;
                while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                    seen = seen || (e->response_type & 0x7f) == type;
                    std::free(e);
                }
                return seen;
            },
            ms);
    }

    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;

public:
    // False when MapNotify did not come in time; tests assert it before relying on the window.
    bool mapped = false;
};

TEST_F(X11Clipboard, PasteBackSendsTheKeystrokeToTheWindowInFront)
{
    // WM_CLASS holds instance and class as two NUL-terminated strings; sizeof counts both
    // terminators.
    static const char editor[] = "gedit\0Gedit";
    KeyWindow window(editor, sizeof editor);
    ASSERT_TRUE(window.mapped);
    ASSERT_TRUE(keys.available());
    EXPECT_EQ(keys.frontApplication(), QStringLiteral("Gedit"));

    ASSERT_TRUE(xclipCopy(write("a", "to paste"), QStringLiteral("UTF8_STRING")));
    ASSERT_TRUE(waitForItems(1));
    EXPECT_EQ(clipboard->items().first().source, QStringLiteral("Gedit"));
    clipboard->pasteAt(0);
    // Key presses are gathered for 100 ms before the manual delay advances; none may arrive.
    EXPECT_TRUE(window.presses(100).empty()) << "not before the short wait";
    // Advancing by exactly pasteDelay releases the keystroke.
    delays.advance(ClipboardState::pasteDelay);
    const int v = window.keycodeOf(0x76);
    const auto presses = window.pressesUntil(v, patienceMs);
    ASSERT_FALSE(presses.empty());
    const auto vPress = std::find_if(presses.begin(), presses.end(), [&](auto p) { return p.first == v; });
    ASSERT_NE(vPress, presses.end());
    // In the X modifier state Shift is 1 and Control is 4, so masking with 5 keeps only these two.
    EXPECT_EQ(vPress->second & 0x5, 0x4) << "Ctrl held, Shift not";
    EXPECT_EQ(xclipRead(), QStringLiteral("to paste"));
}

TEST_F(X11Clipboard, TerminalsGetCtrlShiftV)
{
    static const char terminal[] = "xterm\0XTerm";
    KeyWindow window(terminal, sizeof terminal);
    // Called directly, with no ClipboardState; the front window's class decides which keys are
    // sent.
    ASSERT_TRUE(keys.paste());
    const int v = window.keycodeOf(0x76);
    const auto presses = window.pressesUntil(v, patienceMs);
    const auto vPress = std::find_if(presses.begin(), presses.end(), [&](auto p) { return p.first == v; });
    ASSERT_NE(vPress, presses.end());
    EXPECT_EQ(vPress->second & 0x5, 0x5) << "Ctrl and Shift held";
}

TEST(X11Idle, ScreensaverExtensionCountsFromTheLastInput)
{
    if (!haveX())
        GTEST_SKIP() << "no Xvfb";
    LinuxIdleTime idle;
    X11PasteKeys keys;
    ASSERT_TRUE(idle.screensaverSeconds());
    // 1.2 s without input, so the first reading is at least 1 s.
    QTest::qWait(1200);
    const double before = *idle.idleSeconds();
    EXPECT_GE(before, 1.0);
    static const char editor[] = "gedit\0Gedit";
    KeyWindow window(editor, sizeof editor);
    // Any later reading lower than before shows the idle count was reset.
    keys.paste(); // synthetic input counts as input
    EXPECT_TRUE(QTest::qWaitFor([&] { return *idle.idleSeconds() < before; }, patienceMs)) << before;
}

} // namespace

int main(int argc, char** argv)
{
    // A 1280 by 800 server; if it fails, Qt runs offscreen and the X tests skip.
    XvfbSession xvfb(1280, 800, false);
    server = &xvfb;
    if (xvfb.serverRunning()) {
        ::setenv("DISPLAY", xvfb.display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        ::unsetenv("DISPLAY");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Built after the environment is set, so Qt picks the chosen platform and display.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
