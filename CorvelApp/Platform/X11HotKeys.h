#pragma once

#include "Platform/HotKeys.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;
struct _XCBKeySymbols;

// HotKeys on an X server, on a connection of its own (as X11GlobalInput,
// whose comment says why). A key is grabbed on the root window under each
// combination of Num Lock and Caps Lock, so it works whichever of them is on;
// when any of those grabs fails (another client holds the key) the others are
// released and the X error code is the status. Only the grabs wait for the
// server; presses arrive through a QSocketNotifier on the connection.
class X11HotKeys final : public HotKeys {
    Q_OBJECT
public:
    // Connects to `display` (":1"); an empty name reports no X server.
    explicit X11HotKeys(const QByteArray& display, QObject* parent = nullptr);
    ~X11HotKeys() override;

    QString unavailableReason() const override { return m_reason; }

    // The X keysym of a Qt key (letters as lower case); none for keys without one here.
    static std::optional<quint32> keysym(Qt::Key key);

protected:
    qint32 grab(quint32 id, QKeyCombination key) override;
    void ungrab(quint32 id) override;

private:
    struct Grab {
        std::vector<xcb_keycode_t> keycodes;
        uint16_t modifiers = 0;
    };

    void drain();
    uint16_t modifierMask(xcb_keysym_t keysym, uint16_t fallback) const;
    std::vector<uint16_t> lockVariants() const;

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    _XCBKeySymbols* m_symbols = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QString m_reason;
    uint16_t m_numLock = 0;
    uint16_t m_alt = 0;
    uint16_t m_super = 0;
    std::map<quint32, Grab> m_grabs;
};

// X11HotKeys on the app's display under the xcb platform, else NoHotKeys.
std::unique_ptr<HotKeys> makeHotKeys();
