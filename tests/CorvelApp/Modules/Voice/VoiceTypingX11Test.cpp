// Typing by voice on a private X server (Xvfb with openbox, owned by this
// test): XTest key presses land in a real text field of a Qt Quick window,
// any Unicode character included, and the keyboard mapping is the same
// afterwards as before. Skipped without Xvfb.
#include "Base/Defaults.h"
#include "ManualDelays.h"
#include "Modules/Voice/VoiceState.h"
#include "Patience.h"
#include "Platform/KeyTyper.h"
#include "Platform/PasteKeys.h"
#include "VoiceFakes.h"
#include "XvfbSession.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace corvel::test;

namespace {

// Points at the session main owns for the whole run, so it is set for every test; tests read it to
// decide whether to skip and to name the display for their own X connections.
XvfbSession* server = nullptr;

bool haveX()
{
    // Both checks are needed: main picks the offscreen platform when the server did not start, and
    // a test that went on would then have no X server to type into.
    return server && server->serverRunning() && QGuiApplication::platformName() == QLatin1String("xcb");
}

// The server's whole keyboard mapping, read on a connection of the test's own.
std::vector<xcb_keysym_t> keyboardMapping()
{
    // A fresh connection per call, closed at the end, so each call reads the mapping as the server
    // holds it now; the tests poll this until the restored mapping shows up.
    xcb_connection_t* c = xcb_connect(server->display().c_str(), nullptr);
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Keycodes from min to max inclusive, e.g. 8 to 255 gives 248 keycodes, all requested in one
    // go.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr);
    std::vector<xcb_keysym_t> syms;
    if (reply) {
        const xcb_keysym_t* begin = xcb_get_keyboard_mapping_keysyms(reply);
        // The reply is flat: one row of keysyms per keycode, every row the same width, which the
        // spare-key count in the second test relies on.
        syms.assign(begin, begin + xcb_get_keyboard_mapping_keysyms_length(reply));
        std::free(reply);
    }
    xcb_disconnect(c);
    return syms;
}

// A window with one text field that has the keyboard.
class TextField {
public:
    // Builds the window from inline QML whose one TextInput has focus: true and objectName
    // "field", so its key events reach the field once the window is active; when create() yields
    // no window, ready() returns false.
    TextField()
    {
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\n"
                          "Window { width: 480; height: 80; visible: true; title: \"Typing target\"\n"
                          "  TextInput { objectName: \"field\"; anchors.fill: parent; focus: true;\n"
                          "              font.pixelSize: 24 } }\n",
                          QUrl());
        // qobject_cast gives null if the root object is not a QQuickWindow; because m_window is
        // declared after m_engine, the window is destroyed before the engine.
        m_window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!m_window)
            return;
        m_field = m_window->findChild<QQuickItem*>(QStringLiteral("field"));
        m_window->requestActivate();
    }

    bool ready()
    {
        // && short-circuits, so a missing window or field returns false at once; otherwise it
        // waits up to patienceMs for activation and again up to patienceMs for the field's focus.
        return m_window && m_field && QTest::qWaitForWindowActive(m_window.get(), patienceMs) &&
               QTest::qWaitFor([this] { return m_field->hasActiveFocus(); }, patienceMs);
    }
    QString text() const { return m_field->property("text").toString(); }
    // Waits until the field holds `expected`; false when it never does.
    bool shows(const QString& expected) const
    {
        // qWaitFor keeps the event loop running while it polls, which is what lets the X key
        // events arrive and change the field during the wait.
        return QTest::qWaitFor([&] { return text() == expected; }, patienceMs);
    }

private:
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem* m_field = nullptr;
};

// Mixes plain ASCII with accented and symbol characters, so both kinds go through the same typing
// path.
const QString sample = QStringLiteral("Hello, World! héllo ✓");

TEST(VoiceTypingX11, EveryCharacterLandsInTheFieldAndTheKeyboardIsPutBack)
{
    if (!haveX())
        GTEST_SKIP() << "no Xvfb: " << (server ? server->problem() : std::string());
    TextField field;
    ASSERT_TRUE(field.ready());
    // Snapshot taken before the typer exists, so whatever begin() or character() changes in the
    // mapping must be undone after end() for the final comparison to hold.
    const std::vector<xcb_keysym_t> before = keyboardMapping();

    X11KeyTyper typer;
    ASSERT_TRUE(typer.available());
    ASSERT_TRUE(typer.begin(sample));
    QString expected;
    // One grapheme at a time with the field checked after each, so a failure names the first
    // character that did not land.
    for (const QString& character : KeyTyping::graphemes(sample)) {
        ASSERT_TRUE(typer.character(character));
        expected += character;
        ASSERT_TRUE(field.shows(expected))
            << "after " << expected.toStdString() << " the field holds " << field.text().toStdString();
    }
    typer.end();
    EXPECT_EQ(field.text(), sample);
    // Polled rather than compared once, so a mapping restored shortly after end() returns still
    // counts.
    EXPECT_TRUE(QTest::qWaitFor([&] { return keyboardMapping() == before; }, patienceMs));
}

TEST(VoiceTypingX11, MoreDifferentCharactersThanFreeKeysStillType)
{
    if (!haveX())
        GTEST_SKIP() << "no Xvfb: " << (server ? server->problem() : std::string());
    TextField field;
    ASSERT_TRUE(field.ready());
    const std::vector<xcb_keysym_t> before = keyboardMapping();
    xcb_connection_t* c = xcb_connect(server->display().c_str(), nullptr);
    // Keysyms per keycode: the flat mapping's length divided by the keycode count, e.g. 1736
    // keysyms over 248 keycodes gives 7.
    const int perCode =
        int(before.size()) / (xcb_get_setup(c)->max_keycode - xcb_get_setup(c)->min_keycode + 1);
    xcb_disconnect(c);
    int spare = 0;
    // Walks the mapping one row at a time; a row counts as spare only when all its keysyms are 0,
    // and the bool from std::all_of adds 0 or 1.
    for (std::size_t code = 0; code + std::size_t(perCode) <= before.size(); code += std::size_t(perCode))
        spare += std::all_of(before.begin() + qsizetype(code), before.begin() + qsizetype(code) + perCode,
                             [](xcb_keysym_t sym) { return sym == 0; });
    ASSERT_GT(spare, 1);
    QString text;
    // spare + 20 distinct characters, e.g. 30 for 10 spare keycodes, each a single UTF-16 unit, so
    // text.left(i + 1) is exactly the first i + 1 characters typed.
    for (int i = 0; i < spare + 20; ++i)
        text += QChar(char16_t(0x4e00 + i));

    X11KeyTyper typer;
    ASSERT_TRUE(typer.begin(text));
    const QStringList characters = KeyTyping::graphemes(text);
    for (qsizetype i = 0; i < characters.size(); ++i) {
        ASSERT_TRUE(typer.character(characters.at(i)));
        if (i + 1 < characters.size())
            typer.upcoming(characters.at(i + 1));
        ASSERT_TRUE(field.shows(text.left(i + 1))) << "character " << i << " of " << characters.size();
    }
    typer.end();
    EXPECT_TRUE(QTest::qWaitFor([&] { return keyboardMapping() == before; }, patienceMs));
}

TEST(VoiceTypingX11, TheAssistantTypesARequestIntoTheAppInFront)
{
    if (!haveX())
        GTEST_SKIP() << "no Xvfb: " << (server ? server->problem() : std::string());
    TextField field;
    ASSERT_TRUE(field.ready());

    ManualDelays delays;
    FakeRecognizer recognizer;
    FakeOutput output;
    std::unique_ptr<Defaults> defaults(Defaults::inMemory());
    VoiceState::Services services;
    services.recognizer = &recognizer;
    services.output = &output;
    services.delays = &delays;
    services.defaults = defaults.get();
    VoiceState voice(services);
    voice.signedIn = [] { return true; };
    // Matches the 0.03 the loop below advances the manual delays by, so each advance covers
    // exactly one pause.
    voice.typingPause = [] { return 0.03; };
    X11KeyTyper typer;
    X11PasteKeys keys;
    VoiceDesktop desktop;
    desktop.typer = &typer;
    // Names the front application through X11PasteKeys; with no name the reply has no "in ..."
    // part, as the check at the end expects.
    desktop.frontApp = [&keys]() -> std::optional<VoiceDesktop::Front> {
        if (const auto name = keys.frontApplication())
            return VoiceDesktop::Front{*name, {}};
        return std::nullopt;
    };
    voice.setDesktop(desktop);

    voice.handle(QStringLiteral("type ") + sample, VoiceState::Source::typed);
    ASSERT_EQ(voice.phase(), VoiceState::Phase::working) << voice.reply().toStdString();
    const QString front = keys.frontApplication().value_or(QString());
    EXPECT_EQ(voice.appName(), front);
    // Each pause lets the next character go once the field shows the last.
    QString expected;
    for (const QString& character : KeyTyping::graphemes(sample)) {
        expected += character;
        ASSERT_TRUE(field.shows(expected)) << field.text().toStdString();
        delays.advance(0.03);
    }
    EXPECT_EQ(voice.phase(), VoiceState::Phase::done);
    EXPECT_EQ(voice.reply(),
              front.isEmpty() ? QStringLiteral("Typed it.") : QStringLiteral("Typed it in %1.").arg(front));
    EXPECT_EQ(voice.typed(), sample);
}

} // namespace

int main(int argc, char** argv)
{
    // The server and environment are set up before QGuiApplication, which reads DISPLAY and
    // QT_QPA_PLATFORM when it is built; without a server the offscreen platform still lets the app
    // start and haveX() skips each test.
    XvfbSession xvfb(1280, 800, true);
    server = &xvfb;
    if (xvfb.serverRunning()) {
        ::setenv("DISPLAY", xvfb.display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        ::unsetenv("DISPLAY");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
