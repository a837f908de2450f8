/*
 * Reads the window manager's view of the session from the root window's EWMH properties over a
 * connection of its own, and sends it requests to activate, iconify or close windows. The
 * constructor watches root property changes, then reads the client list, the stacking order and
 * the active window. drain turns later changes into fresh reads and emits windowsChanged and
 * activated. Each listed window's properties are read once, by readWindow, when it first appears,
 * and kept in m_known until it leaves the list. Requests go as client messages to the root window
 * and are flushed at once; nothing waits for an answer.
 */
#include "Platform/X11Workspace.h"

#include "Platform/X11Display.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The 32-bit values of a property reply (windows, atoms, cardinals).
std::vector<uint32_t> values32(xcb_get_property_reply_t* reply)
{
    std::vector<uint32_t> values;
    // A missing reply, or a property of another format, gives no values. The length is in bytes,
    // so a 12-byte property makes 3 values.
    if (!reply || reply->format != 32)
        return values;
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    return values;
}

QByteArray bytes(xcb_get_property_reply_t* reply)
{
    // Only 8-bit properties are read as text; other formats give an empty array.
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                      xcb_get_property_value_length(reply));
}

// A text property some toolkits end with a zero byte.
QString text(xcb_get_property_reply_t* reply)
{
    QByteArray value = bytes(reply);
    // Every trailing zero byte is dropped, not only the last one.
    while (value.endsWith('\0'))
        value.chop(1);
    return QString::fromUtf8(value);
}

} // namespace

X11Workspace::X11Workspace(const QByteArray& display, QObject* parent) : Workspace(parent)
{
    const X11Display x11 = X11Display::open(display);
    m_connection = x11.connection;
    m_root = x11.root;
    m_reason = x11.reason;
    if (!m_connection)
        return;
    // Brace initialization fills m_atoms' members in declaration order, so each atom name here
    // must stay in the same position as its member.
    m_atoms = {X11Atoms::intern(m_connection, "_NET_CLIENT_LIST"),
               X11Atoms::intern(m_connection, "_NET_ACTIVE_WINDOW"),
               X11Atoms::intern(m_connection, "_NET_WM_PID"),
               X11Atoms::intern(m_connection, "_NET_WM_NAME"),
               X11Atoms::intern(m_connection, "UTF8_STRING"),
               X11Atoms::intern(m_connection, "_NET_WM_WINDOW_TYPE"),
               X11Atoms::intern(m_connection, "_NET_WM_WINDOW_TYPE_NORMAL"),
               X11Atoms::intern(m_connection, "_NET_WM_WINDOW_TYPE_DIALOG"),
               X11Atoms::intern(m_connection, "_NET_WM_STATE"),
               X11Atoms::intern(m_connection, "_NET_WM_STATE_SKIP_TASKBAR"),
               X11Atoms::intern(m_connection, "_NET_CLIENT_LIST_STACKING"),
               X11Atoms::intern(m_connection, "_GTK_APPLICATION_ID"),
               X11Atoms::intern(m_connection, "_KDE_NET_WM_DESKTOP_FILE"),
               X11Atoms::intern(m_connection, "WM_CHANGE_STATE"),
               X11Atoms::intern(m_connection, "_NET_CLOSE_WINDOW")};

    // Select first, then read: a change between the two is not missed.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // This sets the root event mask for this connection only, since each X client's event
    // selection on a window is its own.
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    readClientList();
    readStacking();
    readActive();

    m_notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11Workspace::drain);
    // What came while the first reads waited is already in xcb's queue.
    QMetaObject::invokeMethod(this, &X11Workspace::drain, Qt::QueuedConnection);
}

X11Workspace::~X11Workspace()
{
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
}

void X11Workspace::sendToRoot(xcb_window_t window, xcb_atom_t type, std::array<uint32_t, 5> data)
{
    if (!m_connection)
        return;
    // The message is zero-filled first, so its unused fields are zero.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    for (std::size_t i = 0; i < data.size(); ++i)
        message.data.data32[i] = data[i];
    // The message goes to the root with the substructure masks, which is where the window manager
    // listens for such requests.
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(m_connection);
}

// data[1] is the request's time, and data[2] is the window active now, or 0 when none is known.
void X11Workspace::activate(quint32 window)
{
    // The source 2 is a pager, which window managers obey without second-guessing focus.
    sendToRoot(window, m_atoms.activeWindow, {2, XCB_CURRENT_TIME, m_active.value_or(0), 0, 0});
}

void X11Workspace::iconify(quint32 window)
{
    constexpr uint32_t iconicState = 3; // ICCCM IconicState
    // WM_CHANGE_STATE asks the window manager to move the window into the state given in data[0].
    sendToRoot(window, m_atoms.changeState, {iconicState, 0, 0, 0, 0});
}

void X11Workspace::close(quint32 window)
{
    // _NET_CLOSE_WINDOW takes the time in data[0] and the source, again a pager, in data[1].
    sendToRoot(window, m_atoms.closeWindow, {XCB_CURRENT_TIME, 2, 0, 0, 0});
}

void X11Workspace::drain()
{
    // Reading a property waits for its reply, and events that come meanwhile
    // wait in xcb's queue, not on the socket, where no notifier would see
    // them: poll again after every round of reads until nothing is left.
    for (;;) {
        // The flags collect every notice in a round, so several changes to one property cost a
        // single read.
        bool listChanged = false;
        bool stackingChanged = false;
        bool activeChanged = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                // Only these three root properties matter; notices for other atoms or windows are
                // dropped.
                if (notify->window == m_root && notify->atom == m_atoms.clientList)
                    listChanged = true;
                else if (notify->window == m_root && notify->atom == m_atoms.activeWindow)
                    activeChanged = true;
                else if (notify->window == m_root && notify->atom == m_atoms.stacking)
                    stackingChanged = true;
            }
            std::free(event);
        }
        // This is checked after polling: a broken connection disables the notifier, records the
        // reason, and stops any further reads.
        if (xcb_connection_has_error(m_connection)) {
            m_notifier->setEnabled(false);
            m_reason = QStringLiteral("The connection to the X server was lost.");
            return;
        }
        // The loop ends only when a round brought no relevant change.
        if (!listChanged && !activeChanged && !stackingChanged)
            return;
        // The stacking order is read before the list is announced, so a
        // listener sees both of a new window.
        if (stackingChanged)
            readStacking();
        if (listChanged && readClientList())
            Q_EMIT windowsChanged();
        // activated is emitted after every change notice for the active window, even when
        // readActive finds the same window again.
        if (activeChanged) {
            readActive();
            Q_EMIT activated();
        }
    }
}

bool X11Workspace::readClientList()
{
    // The request asks for at most 4096 32-bit units, so a list longer than 4096 windows is cut
    // off there.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, m_atoms.clientList, XCB_ATOM_WINDOW, 0, 4096),
        nullptr);
    const std::vector<uint32_t> ids = values32(reply);
    std::free(reply);

    QHash<quint32, Window> known;
    QList<Window> windows;
    // A window already in m_known is reused without asking the server, so only new ids cost a
    // readWindow. Rebuilding m_known from the current list drops the windows that left it.
    for (const uint32_t id : ids) {
        const auto it = m_known.constFind(id);
        const Window window = it != m_known.constEnd() ? *it : readWindow(id);
        known.insert(id, window);
        windows.push_back(window);
    }
    m_known = std::move(known);
    // Returns false when the list holds equal windows in the same order, so drain emits nothing.
    if (windows == m_windows)
        return false;
    m_windows = std::move(windows);
    return true;
}

Workspace::Window X11Workspace::readWindow(xcb_window_t id)
{
    xcb_connection_t* c = m_connection;
    // Every request goes out before any reply is awaited, so one window costs one round trip
    // rather than eight.
    const xcb_get_property_cookie_t pid = xcb_get_property(c, 0, id, m_atoms.pid, XCB_ATOM_CARDINAL, 0, 1);
    const xcb_get_property_cookie_t cls =
        xcb_get_property(c, 0, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    const xcb_get_property_cookie_t netName = xcb_get_property(c, 0, id, m_atoms.name, m_atoms.utf8, 0, 1024);
    const xcb_get_property_cookie_t name =
        xcb_get_property(c, 0, id, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    const xcb_get_property_cookie_t type = xcb_get_property(c, 0, id, m_atoms.type, XCB_ATOM_ATOM, 0, 32);
    const xcb_get_property_cookie_t state = xcb_get_property(c, 0, id, m_atoms.state, XCB_ATOM_ATOM, 0, 32);
    const xcb_get_property_cookie_t gtkID =
        xcb_get_property(c, 0, id, m_atoms.gtkAppID, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    const xcb_get_property_cookie_t kdeFile =
        xcb_get_property(c, 0, id, m_atoms.kdeDesktopFile, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);

    Window window;
    window.id = id;
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, pid, nullptr);
    if (const std::vector<uint32_t> v = values32(r); !v.empty())
        window.pid = qint32(v.front());
    std::free(r);

    r = xcb_get_property_reply(c, cls, nullptr);
    const QByteArray classBytes = bytes(r);
    std::free(r);
    // WM_CLASS holds two zero-terminated strings, instance then class: xterm\0XTerm\0 gives
    // instance xterm and class XTerm. Without a zero byte, the whole value is the instance and the
    // class stays empty.
    const qsizetype zero = classBytes.indexOf('\0');
    window.instance = QString::fromLocal8Bit(zero < 0 ? classBytes : classBytes.left(zero));
    if (zero >= 0) {
        QByteArray rest = classBytes.mid(zero + 1);
        if (rest.endsWith('\0'))
            rest.chop(1);
        window.className = QString::fromLocal8Bit(rest);
    }

    r = xcb_get_property_reply(c, netName, nullptr);
    window.title = QString::fromUtf8(bytes(r));
    std::free(r);
    // The WM_NAME reply is collected even when _NET_WM_NAME already gave a title, so it does not
    // stay queued in xcb.
    r = xcb_get_property_reply(c, name, nullptr);
    if (window.title.isEmpty())
        window.title = QString::fromLocal8Bit(bytes(r));
    std::free(r);

    r = xcb_get_property_reply(c, type, nullptr);
    const std::vector<uint32_t> types = values32(r);
    std::free(r);
    r = xcb_get_property_reply(c, state, nullptr);
    const std::vector<uint32_t> states = values32(r);
    std::free(r);
    // The first type the window gives is the one it prefers.
    const bool normalType =
        types.empty() || types.front() == m_atoms.typeNormal || types.front() == m_atoms.typeDialog;
    bool skipsTaskbar = false;
    for (const uint32_t s : states)
        skipsTaskbar = skipsTaskbar || s == m_atoms.skipTaskbar;
    window.regular = normalType && !skipsTaskbar;

    r = xcb_get_property_reply(c, gtkID, nullptr);
    window.appHint = text(r);
    std::free(r);
    r = xcb_get_property_reply(c, kdeFile, nullptr);
    // The GTK application id takes precedence, and the KDE desktop file name is the fallback; its
    // reply is freed either way.
    if (window.appHint.isEmpty())
        window.appHint = text(r);
    std::free(r);
    return window;
}

void X11Workspace::readStacking()
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, m_atoms.stacking, XCB_ATOM_WINDOW, 0, 4096),
        nullptr);
    const std::vector<uint32_t> ids = values32(reply);
    std::free(reply);
    // The ids keep the property's order. A stacking change on its own emits no signal; the new
    // order is only read here.
    m_stacking = QList<quint32>(ids.begin(), ids.end());
}

void X11Workspace::readActive()
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, m_atoms.activeWindow, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    const std::vector<uint32_t> v = values32(reply);
    std::free(reply);
    // A missing property and window 0 both mean there is no active window.
    m_active = v.empty() || v.front() == 0 ? std::nullopt : std::optional<quint32>(v.front());
}

std::unique_ptr<Workspace> makeWorkspace()
{
    // As with hot keys, only the xcb platform gets the X layer; otherwise ManualWorkspace carries
    // the reason.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<X11Workspace>(qgetenv("DISPLAY"));
    return std::make_unique<ManualWorkspace>(
        QStringLiteral("There is no X server (the display platform is \"%1\").")
            .arg(QGuiApplication::platformName()));
}
