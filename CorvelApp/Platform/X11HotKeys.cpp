/*
 * Grabs hot keys on the X root window over the connection X11Display::open gives, and turns the
 * key presses it receives into pressed calls by grab id. The constructor finds which modifier bits
 * Num Lock, Alt and Super sit on, and those bits shape every grab and every match. grab turns a Qt
 * key combination into keycodes and a modifier mask, grabs each keycode under every lock variant,
 * and records it in m_grabs; ungrab releases the same set. drain runs from the socket notifier and
 * after each grab; it reads every queued event and matches presses against m_grabs with the lock
 * bits removed.
 */
#include "Platform/X11HotKeys.h"

#include "Platform/X11Display.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace {

// These keysyms are looked up in the server's keyboard map to find the modifier bit each key sits
// on; the Num Lock bit is the one lockVariants adds and drain strips.
constexpr xcb_keysym_t numLockSym = 0xff7f;
constexpr xcb_keysym_t altSym = 0xffe9;   // Alt_L
constexpr xcb_keysym_t superSym = 0xffeb; // Super_L
// Only these bits of a key event's state are modifiers; the rest are buttons.
constexpr uint16_t modifierBits = 0xff;

} // namespace

X11HotKeys::X11HotKeys(const QByteArray& display, QObject* parent) : HotKeys(parent)
{
    // Without a connection the object keeps m_reason and gets no notifier; grab then answers
    // noServer and ungrab does nothing.
    const X11Display x11 = X11Display::open(display);
    m_connection = x11.connection;
    m_root = x11.root;
    m_reason = x11.reason;
    if (!m_connection)
        return;
    m_symbols = xcb_key_symbols_alloc(m_connection);
    // Num Lock has no fallback bit, so 0 means it was not found, and lockVariants then grabs only
    // with and without Caps Lock; Alt falls back to Mod1 and Super to Mod4.
    m_numLock = modifierMask(numLockSym, 0);
    m_alt = modifierMask(altSym, XCB_MOD_MASK_1);
    m_super = modifierMask(superSym, XCB_MOD_MASK_4);

    m_notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11HotKeys::drain);
}

X11HotKeys::~X11HotKeys()
{
    // The notifier goes first, so it no longer watches the socket that xcb_disconnect closes; the
    // key symbols were allocated on the connection, so they are freed before it.
    m_notifier.reset();
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::optional<quint32> X11HotKeys::keysym(Qt::Key key)
{
    const int k = int(key);
    // Letters are tested before the wider range below, which also holds Key_A to Key_Z, so they
    // map to lower case: Key_B (0x42) gives 0x42 - 0x41 + 'a' = 'b'.
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return quint32(k - Qt::Key_A + 'a');
    // Other keys from Space to 0xff keep their Qt value as the keysym.
    if (k >= Qt::Key_Space && k <= 0xff)
        return quint32(k);
    // F keys map onto consecutive values from 0xffbe: Key_F3 gives 0xffbe + 2 = 0xffc0.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F35)
        return quint32(0xffbe + (k - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Enter:
        return 0xff8d;
    case Qt::Key_Escape:
        return 0xff1b;
    case Qt::Key_Tab:
        return 0xff09;
    case Qt::Key_Backspace:
        return 0xff08;
    default:
        return std::nullopt;
    }
}

// The modifier bit a key such as Num Lock sits on in the server's modifier map.
uint16_t X11HotKeys::modifierMask(xcb_keysym_t sym, uint16_t fallback) const
{
    // The keysym's keycodes come back as a list ending in XCB_NO_SYMBOL, or null when no key
    // produces the keysym; in that case the fallback is used.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, sym);
    if (!codes)
        return fallback;
    xcb_get_modifier_mapping_reply_t* map =
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    uint16_t mask = 0;
    if (map) {
        const xcb_keycode_t* mapped = xcb_get_modifier_mapping_keycodes(map);
        const int perModifier = map->keycodes_per_modifier;
        // The map has 8 rows, one per modifier bit, each holding keycodes_per_modifier keycodes,
        // with zero where a slot is unused. The first row holding any of the keysym's keycodes
        // gives the bit: a match in row 4 gives 1 << 4 = 16. Every loop stops as soon as mask is
        // set.
        for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
            for (int i = 0; i < perModifier && mask == 0; ++i) {
                const xcb_keycode_t code = mapped[modifier * perModifier + i];
                for (xcb_keycode_t* c = codes; code != 0 && *c != XCB_NO_SYMBOL; ++c) {
                    if (*c == code) {
                        mask = uint16_t(1u << modifier);
                        break;
                    }
                }
            }
        }
        std::free(map);
    }
    std::free(codes);
    // A key found in no row, or a failed map request, also falls back.
    return mask != 0 ? mask : fallback;
}

std::vector<uint16_t> X11HotKeys::lockVariants() const
{
    // Each grab is repeated under these extra modifiers so that the hot key fires whatever state
    // the lock keys are in: two variants, or four once Num Lock's bit is known.
    std::vector<uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (m_numLock != 0) {
        variants.push_back(m_numLock);
        variants.push_back(uint16_t(m_numLock | XCB_MOD_MASK_LOCK));
    }
    return variants;
}

qint32 X11HotKeys::grab(quint32 id, QKeyCombination key)
{
    if (!m_connection)
        return noServer;
    const std::optional<quint32> sym = keysym(key.key());
    // An unmapped Qt key, or a keysym that no key produces, leaves keycodes empty and returns
    // unknownKey before anything is sent to the server.
    xcb_keycode_t* codes = sym ? xcb_key_symbols_get_keycode(m_symbols, *sym) : nullptr;
    Grab grab;
    for (xcb_keycode_t* c = codes; c && *c != XCB_NO_SYMBOL; ++c)
        grab.keycodes.push_back(*c);
    std::free(codes);
    if (grab.keycodes.empty())
        return unknownKey;

    // Shift and Control have fixed bits; Alt and Meta use the bits found in the constructor.
    const Qt::KeyboardModifiers mods = key.keyboardModifiers();
    if (mods & Qt::ShiftModifier)
        grab.modifiers |= XCB_MOD_MASK_SHIFT;
    if (mods & Qt::ControlModifier)
        grab.modifiers |= XCB_MOD_MASK_CONTROL;
    if (mods & Qt::AltModifier)
        grab.modifiers |= m_alt;
    if (mods & Qt::MetaModifier)
        grab.modifiers |= m_super;

    // All checked grabs are sent first and checked afterwards, so the server is waited on for the
    // batch rather than once per grab. For example, one keycode with four lock variants makes four
    // requests.
    std::vector<xcb_void_cookie_t> cookies;
    for (const xcb_keycode_t code : grab.keycodes) {
        for (const uint16_t lock : lockVariants())
            cookies.push_back(xcb_grab_key_checked(m_connection, 1, m_root, uint16_t(grab.modifiers | lock),
                                                   code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    qint32 status = ok;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            // Only the first error's code becomes the status; the rest are freed.
            if (status == ok)
                status = error->error_code;
            std::free(error);
        }
    }
    // The grab is recorded before any cleanup so that ungrab can release the variants that did
    // succeed; ungrab also removes the entry from m_grabs again.
    m_grabs[id] = grab;
    if (status != ok)
        ungrab(id);
    // A key pressed while the checks waited sits in xcb's queue, where the
    // socket's notifier cannot see it.
    if (m_notifier)
        QMetaObject::invokeMethod(this, &X11HotKeys::drain, Qt::QueuedConnection);
    return status;
}

void X11HotKeys::ungrab(quint32 id)
{
    // An unknown id, or a missing connection, does nothing.
    const auto it = m_grabs.find(id);
    if (it == m_grabs.end() || !m_connection)
        return;
    for (const xcb_keycode_t code : it->second.keycodes) {
        for (const uint16_t lock : lockVariants())
            xcb_ungrab_key(m_connection, code, m_root, uint16_t(it->second.modifiers | lock));
    }
    // xcb_ungrab_key is unchecked, so it is this flush that sends the requests now.
    xcb_flush(m_connection);
    m_grabs.erase(it);
}

void X11HotKeys::drain()
{
    std::vector<quint32> pressedIDs;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // The 0x80 bit of response_type marks an event sent by another client; masking it off lets
        // such presses count as well.
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
            // Lock bits are stripped so the state can equal the modifiers a grab was made with.
            // With Num Lock on 0x10, a state of 0x14 (Control and Num Lock) becomes 0x04 and
            // matches a Control grab.
            const uint16_t state = press->state & modifierBits & ~uint16_t(XCB_MOD_MASK_LOCK | m_numLock);
            // One press can match several ids when they share a key and modifiers; each of them is
            // reported.
            for (const auto& [id, grab] : m_grabs) {
                if (grab.modifiers != state)
                    continue;
                for (const xcb_keycode_t code : grab.keycodes) {
                    if (code == press->detail) {
                        pressedIDs.push_back(id);
                        break;
                    }
                }
            }
        }
        std::free(event);
    }
    // A broken connection disables the notifier so that it stops calling drain, and leaves a
    // reason for unavailableReason.
    if (xcb_connection_has_error(m_connection)) {
        m_notifier->setEnabled(false);
        m_reason = QStringLiteral("The connection to the X server was lost.");
    }
    // pressed runs only after the event loop, so m_grabs is not being walked while a handler grabs
    // or ungrabs.
    for (const quint32 id : pressedIDs)
        pressed(id);
}

std::unique_ptr<HotKeys> makeHotKeys()
{
    // DISPLAY names the display that Qt's xcb platform uses; other platforms get NoHotKeys, with
    // the platform's name in the reason.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<X11HotKeys>(qgetenv("DISPLAY"));
    return std::make_unique<NoHotKeys>(
        QStringLiteral("There is no X server (the display platform is \"%1\").")
            .arg(QGuiApplication::platformName()));
}
