// Global hot keys on the private X server, pressed through XTest from a
// connection of the test's own, with another client holding a key.
#include "Platform/X11HotKeys.h"
#include "Patience.h"
#include "X11TestServer.h"

#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

namespace {

// Keysyms; Keyboard::code turns each into a keycode through the server's current keyboard map.
constexpr xcb_keysym_t altSym = 0xffe9;
constexpr xcb_keysym_t superSym = 0xffeb;
constexpr xcb_keysym_t shiftSym = 0xffe1;
constexpr xcb_keysym_t controlSym = 0xffe3;
constexpr xcb_keysym_t capsSym = 0xffe5;
constexpr xcb_keysym_t numSym = 0xff7f;
constexpr xcb_keysym_t spaceSym = 0x20;
constexpr xcb_keysym_t jSym = 'j';

// A keyboard of the test: presses keys through XTest and can hold a grab.
class Keyboard {
public:
    // A connection of its own, plus a key-symbol table that code() reads from.
    explicit Keyboard(const QByteArray& display) : m_c(xcb_connect(display.constData(), nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_c);
    }
    ~Keyboard()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_c);
    }

    // Returns the first keycode that carries the keysym, or 0 when no key does; the array from xcb
    // is malloc'd, hence std::free.
    xcb_keycode_t code(xcb_keysym_t sym)
    {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, sym);
        const xcb_keycode_t first = codes ? codes[0] : 0;
        std::free(codes);
        return first;
    }
    // Holds the modifiers down, taps the key, lets all go.
    void chord(std::initializer_list<xcb_keysym_t> modifiers, xcb_keysym_t key)
    {
        // Modifiers go down in the given order and come up in that same order after the key has
        // been tapped; a single flush at the end sends the whole chord together.
        for (const xcb_keysym_t m : modifiers)
            fake(XCB_KEY_PRESS, code(m));
        fake(XCB_KEY_PRESS, code(key));
        fake(XCB_KEY_RELEASE, code(key));
        for (const xcb_keysym_t m : modifiers)
            fake(XCB_KEY_RELEASE, code(m));
        xcb_flush(m_c);
    }
    // Used on Caps Lock and Num Lock: one tap turns a lock on and the next turns it off.
    void tap(xcb_keysym_t key) { chord({}, key); }
    // Grabs the key as another application would; the X error code, 0 when it held.
    int grab(uint16_t modifiers, xcb_keysym_t key)
    {
        // A checked grab plus request_check waits for the server's verdict, so the status is known
        // on return; 10 is what the tests read as BadAccess.
        xcb_generic_error_t* error =
            xcb_request_check(m_c, xcb_grab_key_checked(m_c, 1, m_root, modifiers, code(key),
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const int status = error ? error->error_code : 0;
        std::free(error);
        return status;
    }
    void ungrab(uint16_t modifiers, xcb_keysym_t key)
    {
        // The ungrab is unchecked; the round trip below is what orders it before the next client's
        // request.
        xcb_ungrab_key(m_c, code(key), m_root, modifiers);
        // A round trip: the server has done it before any other client asks.
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

private:
    void fake(uint8_t type, xcb_keycode_t keycode)
    {
        // Not flushed here: chord flushes once after all its events.
        xcb_test_fake_input(m_c, type, keycode, XCB_CURRENT_TIME, m_root, 0, 0, 0);
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t* m_symbols = nullptr;
};

class X11HotKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!X11TestServer::session())
            GTEST_SKIP() << "no X server for the hot keys";
        keyboard.emplace(X11TestServer::display());
        keys.emplace(X11TestServer::display());
    }

    // Presses once and waits until the count moves (the grab reaches the server first).
    bool pressedOnce(std::initializer_list<xcb_keysym_t> modifiers, xcb_keysym_t key, const int& count)
    {
        const int before = count;
        keyboard->chord(modifiers, key);
        return QTest::qWaitFor([&] { return count > before; }, corvel::test::patienceMs);
    }
    // No press arrives within half a second.
    bool stays(const int& count)
    {
        // qWait keeps handling events during the half second, so a late run would still be
        // counted; this proves only that none came within that window.
        const int before = count;
        QTest::qWait(500);
        return count == before;
    }

    std::optional<Keyboard> keyboard;
    std::optional<X11HotKeys> keys;
};

} // namespace

TEST_F(X11HotKeysTest, APressRunsTheClosureWhateverTheLocks)
{
    int palette = 0;
    ::testing::internal::CaptureStderr();
    std::unique_ptr<HotKey> key =
        keys->add(1, QKeyCombination(Qt::MetaModifier, Qt::Key_Space), [&] { ++palette; });
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("HOTKEY id=1 status=0\n"), std::string::npos);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(keys->report().failed().empty());

    EXPECT_TRUE(pressedOnce({superSym}, spaceSym, palette));
    EXPECT_TRUE(stays(palette)) << "one press, one run";

    // Caps Lock and Num Lock are modifiers too; the key works under each.
    keyboard->tap(capsSym);
    EXPECT_TRUE(pressedOnce({superSym}, spaceSym, palette)) << "with Caps Lock on";
    keyboard->tap(numSym);
    EXPECT_TRUE(pressedOnce({superSym}, spaceSym, palette)) << "with Caps Lock and Num Lock on";
    keyboard->tap(capsSym);
    EXPECT_TRUE(pressedOnce({superSym}, spaceSym, palette)) << "with Num Lock on";
    keyboard->tap(numSym);

    // Plain Space, Super+Shift+Space and Alt+Space are each a different combination from
    // Meta+Space, so none of them may run the closure.
    keyboard->chord({}, spaceSym);
    keyboard->chord({superSym, shiftSym}, spaceSym);
    keyboard->chord({altSym}, spaceSym);
    EXPECT_TRUE(stays(palette)) << "other modifiers are other keys";
}

TEST_F(X11HotKeysTest, EachKeyRunsOnlyItsOwnClosure)
{
    int palette = 0;
    int talk = 0;
    const auto first = keys->add(1, QKeyCombination(Qt::MetaModifier, Qt::Key_Space), [&] { ++palette; });
    const auto second =
        keys->add(2, QKeyCombination(Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_Space), [&] { ++talk; });
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(pressedOnce({superSym, shiftSym}, spaceSym, talk));
    EXPECT_EQ(palette, 0);
    // Id 2 is still held by second, so even a different combination is refused, and idInUse is
    // recorded under that id.
    EXPECT_EQ(keys->add(2, QKeyCombination(Qt::ControlModifier, Qt::Key_K), [] {}), nullptr)
        << "an id already live";
    EXPECT_EQ(keys->report().failed().at(2), HotKeys::idInUse);
}

TEST_F(X11HotKeysTest, AKeyAnotherClientHoldsIsReported)
{
    const uint16_t controlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    // Control plus Mod1, the mask that Alt carries on this server, since the test's chord presses
    // altSym for Qt::AltModifier.
    ASSERT_EQ(keyboard->grab(controlAlt, jSym), 0);
    QSignalSpy changes(&keys->report(), &HotKeyReport::failedChanged);

    int runs = 0;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(
        keys->add(3, QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_J), [&] { ++runs; }),
        nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("HOTKEY id=3 status=10\n"), std::string::npos);
    EXPECT_EQ(keys->report().failed().at(3), 10) << "BadAccess";
    EXPECT_EQ(changes.count(), 1);
    // An identical failure leaves the report unchanged, so failedChanged stays at one emission.
    EXPECT_EQ(
        keys->add(3, QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_J), [&] { ++runs; }),
        nullptr);
    EXPECT_EQ(changes.count(), 1) << "the same failure again publishes nothing";
    // The other client's grab takes the press, so runs does not move.
    keyboard->chord({controlSym, altSym}, jSym);
    EXPECT_TRUE(stays(runs));

    // The failed attempt released what it had taken: once the other client
    // lets go, the key can be had, and the failure is cleared.
    keyboard->ungrab(controlAlt, jSym);
    const auto key =
        keys->add(3, QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_J), [&] { ++runs; });
    ASSERT_NE(key, nullptr);
    EXPECT_FALSE(keys->report().failed().contains(3));
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(pressedOnce({controlSym, altSym}, jSym, runs));
}

TEST_F(X11HotKeysTest, TheWindowManagersOwnKeyIsReported)
{
    if (!X11TestServer::session()->windowManagerRunning())
        GTEST_SKIP() << "no window manager: " << X11TestServer::session()->problem();
    // openbox opens its window menu on Alt+Space, as most window managers do.
    EXPECT_EQ(keys->add(5, QKeyCombination(Qt::AltModifier, Qt::Key_Space), [] {}), nullptr);
    EXPECT_EQ(keys->report().failed().at(5), 10);
}

TEST_F(X11HotKeysTest, DroppingTheKeyReleasesIt)
{
    int runs = 0;
    auto key = keys->add(4, QKeyCombination(Qt::MetaModifier, Qt::Key_K), [&] { ++runs; });
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(pressedOnce({superSym}, 'k', runs));
    // Dropping the handle ungrabs the key; afterwards the test keyboard can grab it both without
    // and with Lock.
    key.reset();
    keyboard->chord({superSym}, 'k');
    EXPECT_TRUE(stays(runs));
    // Nothing holds it any more under any lock combination.
    EXPECT_EQ(keyboard->grab(XCB_MOD_MASK_4, 'k'), 0);
    EXPECT_EQ(keyboard->grab(XCB_MOD_MASK_4 | XCB_MOD_MASK_LOCK, 'k'), 0);
    // Released again because the X server is shared and later tests would otherwise find these
    // grabs held.
    keyboard->ungrab(XCB_MOD_MASK_4, 'k');
    keyboard->ungrab(XCB_MOD_MASK_4 | XCB_MOD_MASK_LOCK, 'k');
}

TEST(HotKeysWithoutX, EveryRegistrationFailsAndSaysSo)
{
    NoHotKeys keys(QStringLiteral("There is no X server."));
    // NoHotKeys refuses every add and records noServer against the id.
    EXPECT_EQ(keys.add(1, QKeyCombination(Qt::AltModifier, Qt::Key_Space), [] {}), nullptr);
    EXPECT_EQ(keys.report().failed().at(1), HotKeys::noServer);
    // Built on an empty display name, it is expected to refuse adds and give a reason.
    X11HotKeys none{QByteArray()};
    EXPECT_EQ(none.add(1, QKeyCombination(Qt::AltModifier, Qt::Key_Space), [] {}), nullptr);
    EXPECT_FALSE(none.unavailableReason().isEmpty());
}

TEST(HotKeysKeysyms, QtKeysMapToX)
{
    // Space, letters and digits map to their character values, with letters in lowercase; F5 and
    // Escape map to X keysyms; a Qt key with no mapping gives nullopt.
    EXPECT_EQ(X11HotKeys::keysym(Qt::Key_Space), 0x20u);
    EXPECT_EQ(X11HotKeys::keysym(Qt::Key_K), quint32('k'));
    EXPECT_EQ(X11HotKeys::keysym(Qt::Key_5), quint32('5'));
    EXPECT_EQ(X11HotKeys::keysym(Qt::Key_F5), 0xffc2u);
    EXPECT_EQ(X11HotKeys::keysym(Qt::Key_Escape), 0xff1bu);
    EXPECT_EQ(X11HotKeys::keysym(Qt::Key_VolumeUp), std::nullopt);
}
