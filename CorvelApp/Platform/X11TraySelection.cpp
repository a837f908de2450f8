/*
 * Follows whether the tray selection of the display's screen has an owner, over a connection of
 * its own. The constructor subscribes to XFixes owner notices for that selection first, then reads
 * the current owner into m_present. drain runs from the socket notifier, updates m_present from
 * each notice, and emits presentChanged only when the value flips. When the connection, the root,
 * XFixes or the atom is missing, the constructor stops early and present stays false.
 */
#include "Platform/X11TraySelection.h"

#include "Platform/X11Display.h"

#include <QSocketNotifier>

#include <xcb/xfixes.h>

#include <cstdlib>
#include <string>

X11TraySelection::X11TraySelection(const QByteArray& display, QObject* parent) : QObject(parent)
{
    const X11Display x11 = X11Display::open(display);
    if (!x11.connection)
        return;
    m_connection = x11.connection;
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    // Without XFixes or a root window the connection is kept, so the destructor still closes it,
    // but no notifier is made and present stays false.
    if (!x11.root || !fixes || !fixes->present)
        return;
    m_fixesEvent = fixes->first_event;
    // XFixes answers nothing before a client says which version it speaks.
    std::free(xcb_xfixes_query_version_reply(m_connection, xcb_xfixes_query_version(m_connection, 1, 0), nullptr));

    // There is one selection per screen: screen 0 gives _NET_SYSTEM_TRAY_S0.
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(x11.screen);
    m_selection = X11Atoms::intern(m_connection, name.c_str());
    if (m_selection == XCB_ATOM_NONE)
        return;
    // Owner changes first, then the owner now, so no change falls between the two.
    xcb_xfixes_select_selection_input(m_connection, x11.root, m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr);
    // A failed reply counts as no owner.
    m_present = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);

    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11TraySelection::drain);
}

X11TraySelection::~X11TraySelection()
{
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
}

void X11TraySelection::drain()
{
    // A broken connection disables the notifier and leaves present at its last known value,
    // without emitting.
    if (xcb_connection_has_error(m_connection)) {
        m_notifier->setEnabled(false);
        return;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == m_fixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto* notice = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
            if (notice->selection == m_selection) {
                // Any notice whose owner is none means the tray is gone. A new owner replacing the
                // old one keeps present true and emits nothing.
                const bool present = notice->owner != XCB_WINDOW_NONE;
                if (present != m_present) {
                    m_present = present;
                    Q_EMIT presentChanged(present);
                }
            }
        }
        std::free(event);
    }
}
