/*
 * Types any Unicode text into the focused window. It temporarily binds the keysyms the text needs
 * to keycodes that the keyboard mapping leaves empty, then sends XTest presses for them. begin
 * reads the free keycodes and binds as many of the text's keysyms as fit. character binds any
 * keysym still missing, then presses and releases one key per code point. upcoming rebinds ahead
 * of a pause when keycodes run short, and end, or the destructor, empties every borrowed keycode
 * again. bound maps each keysym to its keycode, and lastUse stamps each keycode from a rising
 * counter so the least recently used one is reused first.
 */
#include "Platform/KeyTyper.h"

#include "Platform/X11Display.h"
#include "Platform/XcbReply.h"

#include <QHash>
#include <QTextBoundaryFinder>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr xcb_keysym_t noSymbol = 0;

template <typename T> using Reply = XcbReply<T>;

} // namespace

struct X11KeyTyper::Connection {
    xcb_connection_t* c = nullptr;
    bool xtest = false;
    // Keysyms per keycode in the server's mapping, set by readSpare; setKey depends on it, so
    // readSpare must run before any binding.
    int perCode = 0;
    // Keycodes without any keysym, which a run borrows.
    std::vector<xcb_keycode_t> spare;
    QHash<xcb_keysym_t, xcb_keycode_t> bound;
    QHash<xcb_keycode_t, quint64> lastUse;
    quint64 uses = 0;

    explicit Connection(const QByteArray& display)
    {
        const X11Display opened = X11Display::open(display);
        c = opened.connection;
        if (!c)
            return;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_test_id);
        xtest = extension && extension->present;
    }
    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }

    bool alive() const { return c && !xcb_connection_has_error(c); }

    bool readSpare()
    {
        spare.clear();
        const xcb_setup_t* setup = xcb_get_setup(c);
        // For example, a minimum of 8 and a maximum of 255 give 248 keycodes, all fetched in one
        // request.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr));
        if (!mapping || mapping->keysyms_per_keycode == 0)
            return false;
        perCode = mapping->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.p);
        const int total = xcb_get_keyboard_mapping_keysyms_length(mapping.p);
        // The length check stops at a short reply instead of reading past its keysyms.
        for (int code = 0; code < count && (code + 1) * perCode <= total; ++code) {
            bool empty = true;
            for (int i = 0; i < perCode && empty; ++i)
                empty = syms[code * perCode + i] == noSymbol;
            // Only keycodes with no symbol at any level are borrowed, so the user's own keys are
            // never remapped.
            if (empty)
                spare.push_back(xcb_keycode_t(setup->min_keycode + code));
        }
        return !spare.empty();
    }

    void setKey(xcb_keycode_t code, xcb_keysym_t keysym)
    {
        // The same keysym at both levels, so Shift held or not types it.
        std::vector<xcb_keysym_t> syms(std::size_t(perCode), noSymbol);
        if (keysym != noSymbol) {
            syms[0] = keysym;
            if (perCode > 1)
                syms[1] = keysym;
        }
        // The request only queues; callers flush after binding.
        xcb_change_keyboard_mapping(c, 1, code, uint8_t(perCode), syms.data());
    }

    xcb_keycode_t bind(xcb_keysym_t keysym)
    {
        // A keysym already bound reuses its keycode without touching the mapping.
        if (const auto it = bound.constFind(keysym); it != bound.constEnd())
            return *it;
        if (spare.empty())
            return 0;
        xcb_keycode_t code = 0;
        // While free keycodes remain, the nth binding takes spare[n]. After an eviction, bound
        // stays at spare.size(), so this branch is not taken again.
        if (std::size_t(bound.size()) < spare.size()) {
            code = spare[std::size_t(bound.size())];
        } else {
            // More different characters than free keycodes: the key used
            // longest ago is bound anew, never one whose press just went out.
            auto oldest = bound.begin();
            // A linear scan over at most spare.size() bindings for the smallest stamp.
            for (auto it = bound.begin(); it != bound.end(); ++it)
                if (lastUse.value(*it) < lastUse.value(*oldest))
                    oldest = it;
            code = *oldest;
            bound.erase(oldest);
        }
        setKey(code, keysym);
        bound.insert(keysym, code);
        // The new binding gets the newest stamp, so it is the last one to be evicted.
        lastUse.insert(code, ++uses);
        return code;
    }

    void restore()
    {
        // noSymbol empties each borrowed keycode, leaving it as readSpare found it.
        for (const xcb_keycode_t code : bound)
            setKey(code, noSymbol);
        bound.clear();
        lastUse.clear();
        xcb_flush(c);
    }
};

X11KeyTyper::X11KeyTyper(const QByteArray& display) : m_x(std::make_unique<Connection>(display)) {}

X11KeyTyper::~X11KeyTyper()
{
    // The destructor does the same as end(), so a typer dropped mid-run does not leave keycodes
    // bound.
    if (m_x->alive())
        m_x->restore();
}

bool X11KeyTyper::available() const
{
    return m_x->alive() && m_x->xtest;
}

quint32 X11KeyTyper::keysym(char32_t codePoint)
{
    // Examples: 'é' (U+00E9) gives 0xe9, and '€' (U+20AC) gives 0x010020ac.
    if (codePoint == U'\n' || codePoint == U'\r')
        return 0xff0d; // Return
    if (codePoint == U'\t')
        return 0xff09; // Tab
    if ((codePoint >= 0x20 && codePoint <= 0x7e) || (codePoint >= 0xa0 && codePoint <= 0xff))
        return quint32(codePoint);
    return 0x01000000u | quint32(codePoint);
}

bool X11KeyTyper::begin(const QString& text)
{
    if (!available() || !m_x->readSpare())
        return false;
    // Every key the text needs is bound before the first press, so a client
    // that reads the new keymap late still reads the one the keys were typed on.
    for (const char32_t codePoint : text.toUcs4()) {
        // Binding stops once every spare keycode holds another keysym, because going on would
        // evict keysyms bound earlier in this same loop.
        if (!m_x->bound.contains(keysym(codePoint)) && std::size_t(m_x->bound.size()) == m_x->spare.size())
            break; // the rest are bound on the way, in place of the oldest
        m_x->bind(keysym(codePoint));
    }
    xcb_flush(m_x->c);
    return true;
}

bool X11KeyTyper::character(const QString& grapheme)
{
    if (!available())
        return false;
    xcb_connection_t* c = m_x->c;
    std::optional<xcb_void_cookie_t> last;
    for (const char32_t codePoint : grapheme.toUcs4()) {
        const xcb_keycode_t code = m_x->bind(keysym(codePoint));
        if (!code)
            return false;
        // The key is stamped again when used, so the key just pressed is not the next one rebound.
        m_x->lastUse.insert(code, ++m_x->uses);
        xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // The release's cookie stands for the whole character; the press goes unchecked.
        last = xcb_test_fake_input_checked(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    // An empty grapheme sends nothing and counts as a failure.
    if (!last)
        return false;
    if (xcb_generic_error_t* error = xcb_request_check(c, *last)) {
        std::free(error);
        return false;
    }
    return true;
}

void X11KeyTyper::upcoming(const QString& grapheme)
{
    if (!available())
        return;
    // Text with more different characters than free keycodes rebinds them on
    // the way: a pause ahead of the keys, as the first ones were bound.
    for (const char32_t codePoint : grapheme.toUcs4())
        m_x->bind(keysym(codePoint));
    xcb_flush(m_x->c);
}

void X11KeyTyper::end()
{
    if (m_x->alive())
        m_x->restore();
}

QStringList KeyTyping::graphemes(const QString& text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Each boundary ends one grapheme. For example, "e" followed by a combining acute accent gives
    // one piece of two code units; the end > start check skips empty pieces.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}
