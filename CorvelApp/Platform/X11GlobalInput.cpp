/*
 * Follows global input on an X server through a connection of its own. That input is raw pointer
 * motion and buttons from XInput 2.2, touchpad scroll valuators, the pointer's position and file
 * drags seen through the XdndSelection owner. A socket notifier runs drain(), which handles queued
 * events and matches replies of asynchronous requests, kept in m_requests by sequence number, to a
 * handler per kind. Device, pointer and drag queries each carry a generation or a pending flag, so
 * answers that are stale or superseded are dropped. fail() disables everything; afterwards nothing
 * is read again.
 */
#include "Platform/X11GlobalInput.h"

#include "Platform/X11Display.h"
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>

#include <xcb/xcbext.h> // xcb_poll_for_reply
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// xcb hands out replies and events that the caller frees.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Owned = std::unique_ptr<T, Free>;

// Masking off the high bit lets an event forwarded by another client be handled like the server's
// own.
constexpr std::uint8_t responseKind(const xcb_generic_event_t* event)
{
    return event->response_type & 0x7f; // the high bit marks events sent by clients
}

// Atoms asked for together: one round trip for all of them.
struct AtomNames {
    const char* name;
    bool onlyIfExists; // a device type nobody registered means no such device
};

// Every request is sent before any reply is awaited, so all the atoms cost one round trip. The
// result has one entry per name, in the same order, and XCB_ATOM_NONE where the server gave no
// answer.
std::vector<xcb_atom_t> internAtoms(xcb_connection_t* connection, std::initializer_list<AtomNames> names)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const AtomNames& n : names)
        cookies.push_back(xcb_intern_atom(connection, n.onlyIfExists,
                                          static_cast<std::uint16_t>(std::strlen(n.name)), n.name));
    std::vector<xcb_atom_t> atoms;
    for (const xcb_intern_atom_cookie_t& cookie : cookies) {
        Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
        atoms.push_back(reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE));
    }
    return atoms;
}

// Screen geometry is only meaningful on xcb, where Qt's screens share the root window's coordinate
// space. Elsewhere the list stays empty.
std::vector<X11InputRules::Screen> qtScreens()
{
    std::vector<X11InputRules::Screen> screens;
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back({screen->geometry(), screen->devicePixelRatio()});
    return screens;
}

} // namespace

X11GlobalInput::X11GlobalInput(const QByteArray& display, QObject* parent) : GlobalInput(parent)
{
    // The timers are set up before connecting because fail(), called on any connection error,
    // stops them.
    m_gestureEnd.setSingleShot(true);
    m_gestureEnd.setTimerType(Qt::PreciseTimer);
    connect(&m_gestureEnd, &QTimer::timeout, this, &X11GlobalInput::endGesture);
    m_dragTimeout.setSingleShot(true);
    m_dragTimeout.setInterval(dragTypesTimeout);
    // The timeout publishes "no files" for the drag generation current when it fires. publishDrag
    // ignores it if that generation was answered already.
    connect(&m_dragTimeout, &QTimer::timeout, this, [this] { publishDrag(m_dragGeneration, false); });

    // On failure there is no notifier and m_available stays false, so drain() never runs.
    if (!connectTo(display))
        return;
    m_notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11GlobalInput::drain);
    m_available = true;
    askDevices();
    // Both ask functions only queue requests. drain() flushes them and collects any replies
    // already in.
    askPointer();
    // The answers waited for above may have brought events along.
    drain();
}

X11GlobalInput::~X11GlobalInput()
{
    // The notifier watches the connection's file descriptor, so it goes before the connection
    // closes.
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool X11GlobalInput::connectTo(const QByteArray& display)
{
    const X11Display x11 = X11Display::open(display);
    if (!x11.connection) {
        fail(x11.reason);
        return false;
    }
    m_connection = x11.connection;
    m_root = x11.root;

    const xcb_query_extension_reply_t* input = xcb_get_extension_data(m_connection, &xcb_input_id);
    if (!input || !input->present) {
        fail(QStringLiteral("The X server has no input extension (XInput 2)."));
        return false;
    }
    // The major opcode identifies this extension's generic events in handleInput.
    m_inputOpcode = input->major_opcode;
    // Asking for 2.2 also tells the server we understand raw events for
    // everyone, delivered while other clients grab the pointer.
    Owned<xcb_input_xi_query_version_reply_t> version(xcb_input_xi_query_version_reply(
        m_connection, xcb_input_xi_query_version(m_connection, 2, 2), nullptr));
    // The server answers with the highest version both sides speak. For example, 2.1 is rejected
    // here, while 2.3 or 3.0 is accepted.
    if (!version || version->major_version < 2 ||
        (version->major_version == 2 && version->minor_version < 2)) {
        fail(QStringLiteral("The X server's input extension is older than XInput 2.2."));
        return false;
    }
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    if (!fixes || !fixes->present) {
        fail(QStringLiteral("The X server has no XFixes extension."));
        return false;
    }
    // XFixes events are numbered from this base, so a selection notice arrives as first_event +
    // XCB_XFIXES_SELECTION_NOTIFY.
    m_fixesEvent = fixes->first_event;
    // XFixes answers nothing before a client says which version it speaks.
    Owned<xcb_xfixes_query_version_reply_t> fixesVersion(
        xcb_xfixes_query_version_reply(m_connection, xcb_xfixes_query_version(m_connection, 5, 0), nullptr));
    if (!fixesVersion || fixesVersion->major_version < 1) {
        fail(QStringLiteral("The X server's XFixes extension does not answer."));
        return false;
    }

    const std::vector<xcb_atom_t> atoms =
        internAtoms(m_connection, {{"XdndSelection", false},
                                   {"XdndTypeList", false},
                                   {"TARGETS", false},
                                   {"text/uri-list", false},
                                   {"x-special/gnome-copied-files", false},
                                   {"QUELBY_DRAG_TARGETS", false},
                                   {"TOUCHPAD", true},
                                   {"libinput Natural Scrolling Enabled", true}});
    // The positions must follow the order of the list above. The last two are XCB_ATOM_NONE when
    // no device registered them.
    m_atoms = {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6], atoms[7]};

    m_window = xcb_generate_id(m_connection);
    // A 1x1 input-only window just off screen. It names this client as requestor of selection
    // conversions and receives XFixes selection notices.
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);

    struct Selection {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    };
    const std::array<Selection, 2> selections{{
        {{XCB_INPUT_DEVICE_ALL_MASTER, 1},
         XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
             XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE},
        // Devices coming and going, changing their axes or their settings:
        // the scroll table is read again.
        {{XCB_INPUT_DEVICE_ALL, 1},
         XCB_INPUT_XI_EVENT_MASK_HIERARCHY | XCB_INPUT_XI_EVENT_MASK_DEVICE_CHANGED |
             XCB_INPUT_XI_EVENT_MASK_PROPERTY},
    }};
    // xi_select_events reads masks packed back to back. Each one is a device id and a mask length
    // (2 bytes each) followed by mask_len 32-bit words, so with mask_len 1 each entry must be
    // exactly 8 bytes.
    static_assert(sizeof(Selection) == 8);
    // The checked request is awaited so that a refusal is known now rather than arriving later as
    // an unclaimed error.
    Owned<xcb_generic_error_t> refused(xcb_request_check(
        m_connection, xcb_input_xi_select_events_checked(m_connection, m_root, selections.size(),
                                                         &selections.front().head)));
    if (refused) {
        fail(QStringLiteral("The X server refused the raw input events."));
        return false;
    }
    // The client is told each time a new owner takes XdndSelection, which happens when a drag
    // starts.
    xcb_xfixes_select_selection_input(m_connection, m_window, m_atoms.dragSelection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    xcb_flush(m_connection);
    return true;
}

void X11GlobalInput::fail(const QString& reason)
{
    // Clearing pending requests and buttons means nothing half-known is reported after the loss.
    // Disabling the notifier stops further drains.
    m_available = false;
    m_reason = reason;
    m_buttons = {};
    m_requests.clear();
    m_gestureEnd.stop();
    m_dragTimeout.stop();
    if (m_notifier)
        m_notifier->setEnabled(false);
}

void X11GlobalInput::drain()
{
    if (!m_available)
        return;
    // Motion across the whole drain is folded into one flag, so a burst of raw motion costs a
    // single pointer query.
    bool moved = false;
    for (;;) {
        int handled = 0;
        while (Owned<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
            handle(event.get(), moved);
            ++handled;
        }
        handled += takeReplies();
        // Handling a reply may have sent new requests, so the loop repeats until neither events
        // nor replies turn up.
        if (handled > 0)
            continue;
        // Looking for a reply reads the socket too, which may leave events in
        // the queue that no activation of the notifier will announce.
        if (Owned<xcb_generic_event_t> event{xcb_poll_for_queued_event(m_connection)}) {
            handle(event.get(), moved);
            continue;
        }
        break;
    }
    if (moved)
        askPointer();
    xcb_flush(m_connection);
    // Once the connection errs, xcb never recovers it, so the service goes unavailable for good.
    if (xcb_connection_has_error(m_connection))
        fail(QStringLiteral("The connection to the X server was lost."));
}

void X11GlobalInput::handle(const xcb_generic_event_t* event, bool& moved)
{
    const std::uint8_t kind = responseKind(event);
    if (kind == XCB_GE_GENERIC) {
        handleInput(event, moved);
    } else if (kind == m_fixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto* notice = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        // A notice of the selection being cleared (owner none) starts no drag query.
        if (notice->selection == m_atoms.dragSelection && notice->owner != XCB_WINDOW_NONE)
            dragOwnerChanged(notice->owner);
    } else if (kind == XCB_SELECTION_NOTIFY) {
        const auto* notice = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if (notice->requestor != m_window || notice->selection != m_atoms.dragSelection ||
            m_conversions.empty())
            return;
        // The server answers conversions in the order they were asked for.
        const int generation = m_conversions.front();
        m_conversions.pop_front();
        // A property of none means the owner could not convert to TARGETS.
        if (notice->property == XCB_ATOM_NONE) {
            publishDrag(generation, false);
            return;
        }
        // Reading with delete set removes the converted property from the window after the read,
        // so the next conversion starts clean.
        send(Request::Kind::dragTargets,
             xcb_get_property(m_connection, 1, m_window, m_atoms.converted, XCB_ATOM_ATOM, 0, 4096).sequence,
             0, generation);
    }
    // Errors of requests without replies (a window gone meanwhile) need nothing.
}

void X11GlobalInput::handleInput(const xcb_generic_event_t* event, bool& moved)
{
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    // Generic events of other extensions share XCB_GE_GENERIC and are ignored.
    if (generic->extension != m_inputOpcode)
        return;
    switch (generic->event_type) {
    case XCB_INPUT_RAW_MOTION:
        handleRawMotion(event, moved);
        break;
    case XCB_INPUT_RAW_BUTTON_PRESS:
        handleRawButton(event, true);
        break;
    case XCB_INPUT_RAW_BUTTON_RELEASE:
        handleRawButton(event, false);
        break;
    case XCB_INPUT_HIERARCHY:
        askDevices();
        break;
    case XCB_INPUT_DEVICE_CHANGED:
        // A master switching to another of its devices changes nothing we keep.
        if (reinterpret_cast<const xcb_input_device_changed_event_t*>(event)->reason ==
            XCB_INPUT_CHANGE_REASON_DEVICE_CHANGE)
            askDevices();
        break;
    case XCB_INPUT_PROPERTY: {
        const auto* change = reinterpret_cast<const xcb_input_property_event_t*>(event);
        // The check against XCB_ATOM_NONE keeps a missing natural-scrolling atom from matching a
        // property event of none. Only devices in the current table are re-read.
        if (change->property != XCB_ATOM_NONE && change->property == m_atoms.natural &&
            m_devices.contains(change->deviceid))
            askNaturalScrolling(change->deviceid);
        break;
    }
    default:
        break;
    }
}

void X11GlobalInput::handleRawButton(const xcb_generic_event_t* event, bool pressed)
{
    const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
    const int button = static_cast<int>(raw->detail);
    // Button 1 is the left button and 3 the right. Releasing the right button updates the mask but
    // emits no signal.
    if (button == 1) {
        if (pressed) {
            m_buttons |= Qt::LeftButton;
            Q_EMIT leftPressed();
        } else {
            m_buttons &= ~Qt::MouseButtons(Qt::LeftButton);
            Q_EMIT leftReleased();
        }
        return;
    }
    if (button == 3) {
        if (pressed) {
            m_buttons |= Qt::RightButton;
            Q_EMIT rightPressed();
        } else {
            m_buttons &= ~Qt::MouseButtons(Qt::RightButton);
        }
        return;
    }
    // Buttons other than left and right count only on press, and only where wheelStep maps them to
    // a scroll step.
    if (!pressed)
        return;
    const std::optional<QPointF> step = X11InputRules::wheelStep(button);
    if (!step)
        return;
    // The server turns smooth scrolling into these buttons for older clients;
    // a touchpad's valuators were counted already.
    const auto device = m_devices.find(raw->sourceid);
    const bool touchpadScrolls =
        device != m_devices.end() && device->second.touchpad && !device->second.axes.empty();
    // Only emulated wheel buttons from a touchpad with scroll axes are dropped, because
    // handleRawMotion already reports their finger travel. A real wheel still scrolls.
    if ((raw->flags & XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED) && touchpadScrolls)
        return;
    Scroll scroll;
    scroll.dx = step->x();
    scroll.dy = step->y();
    Q_EMIT scrolled(scroll);
}

void X11GlobalInput::handleRawMotion(const xcb_generic_event_t* event, bool& moved)
{
    const auto* raw = reinterpret_cast<const xcb_input_raw_motion_event_t*>(event);
    const std::span<const std::uint32_t> mask(
        xcb_input_raw_button_press_valuator_mask(raw),
        static_cast<std::size_t>(xcb_input_raw_button_press_valuator_mask_length(raw)));
    const xcb_input_fp3232_t* fixed = xcb_input_raw_button_press_axisvalues(raw);
    std::vector<double> values;
    for (int i = 0; i < xcb_input_raw_button_press_axisvalues_length(raw); ++i)
        values.push_back(X11InputRules::fromFixed(fixed[i].integral, fixed[i].frac));
    // The mask says which valuators the event carries. The values come packed in mask order, and
    // valuators() pairs each value with its valuator number.
    const std::vector<std::pair<int, double>> changed = X11InputRules::valuators(mask, values);
    // Valuators 0 and 1 are a pointer's position on X.
    if (std::any_of(changed.begin(), changed.end(), [](const auto& v) { return v.first <= 1; }))
        moved = true;

    const auto device = m_devices.find(raw->sourceid);
    // Only touchpads with known scroll axes turn valuator motion into precise scrolling. Other
    // devices contribute just the pointer move.
    if (device == m_devices.end() || !device->second.touchpad || device->second.axes.empty())
        return;
    const QPointF fingers =
        X11InputRules::fingerTravel(device->second.axes, changed, device->second.naturalScrolling);
    if (!fingers.isNull())
        precise(fingers);
}

void X11GlobalInput::precise(QPointF fingers)
{
    // The steady clock is used so that a change of wall time cannot end or prolong a gesture.
    const ScrollPhases::Time now = std::chrono::steady_clock::now();
    // A gesture whose end is overdue (the timer not yet run) ends first.
    if (m_phases.end(now))
        Q_EMIT scrolled(Scroll{true, false, Phase::ended, 0, 0});
    const Phase phase = m_phases.step(now);
    Q_EMIT scrolled(Scroll{true, false, phase, fingers.x(), fingers.y()});
    // Each step pushes the end of the gesture a full pause further away.
    m_gestureEnd.start(ScrollPhases::pause);
}

void X11GlobalInput::endGesture()
{
    const ScrollPhases::Time now = std::chrono::steady_clock::now();
    if (m_phases.end(now)) {
        Q_EMIT scrolled(Scroll{true, false, Phase::ended, 0, 0});
        return;
    }
    // A later step may have moved the end. In that case the timer waits out the remainder, rounded
    // up so it never fires early: for example, 2.3 ms left waits 3 ms.
    if (const std::optional<ScrollPhases::Time> at = m_phases.endsAt())
        m_gestureEnd.start(std::chrono::ceil<std::chrono::milliseconds>(*at - now));
}

void X11GlobalInput::send(Request::Kind kind, unsigned int sequence, int subject, int generation)
{
    // Requests are answered in sequence order, but entries are matched by sequence, so their order
    // here does not matter.
    m_requests.push_back({sequence, kind, subject, generation});
}

int X11GlobalInput::takeReplies()
{
    int taken = 0;
    for (std::size_t i = 0; i < m_requests.size();) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // A return of zero means neither a reply nor an error has come yet, and the request stays
        // queued.
        if (!xcb_poll_for_reply(m_connection, m_requests[i].sequence, &reply, &error)) {
            ++i;
            continue;
        }
        std::free(error);
        const Request request = m_requests[i];
        // The entry is erased before handling. Requests appended by the handler lie behind i and
        // are polled in this same pass, since the size is read again each round.
        m_requests.erase(m_requests.begin() + static_cast<std::ptrdiff_t>(i));
        handleReply(request, reply); // may ask further questions, appended behind
        std::free(reply);
        ++taken;
    }
    return taken;
}

void X11GlobalInput::handleReply(const Request& request, void* reply)
{
    switch (request.kind) {
    case Request::Kind::pointer:
        takePointer(reply);
        break;
    case Request::Kind::deviceClasses:
        // Replies from before the latest askDevices() are dropped, so a table staged by an older
        // query never mixes with a newer one.
        if (request.generation == m_deviceGeneration)
            takeDeviceClasses(reply);
        break;
    case Request::Kind::deviceTypes:
        if (request.generation == m_deviceGeneration)
            takeDeviceTypes(reply);
        break;
    case Request::Kind::naturalScrolling: {
        const auto device = m_devices.find(request.subject);
        const auto* property = static_cast<const xcb_input_xi_get_property_reply_t*>(reply);
        // The libinput property is one 8-bit value, and non-zero means natural scrolling is on.
        if (device == m_devices.end() || !property || property->format != 8 || property->num_items < 1)
            break;
        const auto* value = static_cast<const std::uint8_t*>(xcb_input_xi_get_property_items(property));
        device->second.naturalScrolling = *value != 0;
        break;
    }
    case Request::Kind::dragTypeList:
        takeDragTypes(request.generation, reply, true);
        break;
    case Request::Kind::dragTargets:
        takeDragTypes(request.generation, reply, false);
        break;
    }
}

void X11GlobalInput::askPointer()
{
    // Only one pointer query is in flight at a time. Motion seen meanwhile marks the answer stale
    // so that one more query follows it.
    if (m_pointerAsked) {
        m_pointerStale = true;
        return;
    }
    m_pointerAsked = true;
    m_pointerStale = false;
    send(Request::Kind::pointer, xcb_query_pointer(m_connection, m_root).sequence);
}

void X11GlobalInput::takePointer(const void* reply)
{
    m_pointerAsked = false;
    // The follow-up query goes out before this answer is used, so motion that came after the query
    // is not lost.
    if (m_pointerStale)
        askPointer();
    const auto* answer = static_cast<const xcb_query_pointer_reply_t*>(reply);
    // On another screen of the server the position is not ours to report.
    if (!answer || !answer->same_screen)
        return;
    const std::vector<X11InputRules::Screen> screens = qtScreens();
    // Root coordinates are device pixels, and toLogical converts them with Qt's screen geometry
    // and pixel ratios.
    const QPointF position = X11InputRules::toLogical(QPoint(answer->root_x, answer->root_y), screens);
    if (position == m_pointer)
        return;
    m_pointer = position;
    Q_EMIT pointerMoved(position);
}

void X11GlobalInput::askDevices()
{
    // A new generation discards whatever the previous query staged, and its late replies too.
    ++m_deviceGeneration;
    m_staged.clear();
    m_stagedClasses = false;
    m_stagedTypes = false;
    send(Request::Kind::deviceClasses, xcb_input_xi_query_device(m_connection, XCB_INPUT_DEVICE_ALL).sequence,
         0, m_deviceGeneration);
    // Whether a device is a touchpad is only told by the first version's type.
    send(Request::Kind::deviceTypes, xcb_input_list_input_devices(m_connection).sequence, 0,
         m_deviceGeneration);
}

void X11GlobalInput::takeDeviceClasses(const void* reply)
{
    m_stagedClasses = true;
    const auto* devices = static_cast<const xcb_input_xi_query_device_reply_t*>(reply);
    if (devices) {
        for (xcb_input_xi_device_info_iterator_t info = xcb_input_xi_query_device_infos_iterator(devices);
             info.rem; xcb_input_xi_device_info_next(&info)) {
            // Every device listed gets an entry, even without scroll classes. The touchpad flag
            // from the other reply lands on the same id.
            Device& device = m_staged[info.data->deviceid];
            for (xcb_input_device_class_iterator_t c = xcb_input_xi_device_info_classes_iterator(info.data);
                 c.rem; xcb_input_device_class_next(&c)) {
                if (c.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_SCROLL)
                    continue;
                const auto* scroll = reinterpret_cast<const xcb_input_scroll_class_t*>(c.data);
                device.axes.push_back(
                    {scroll->number,
                     X11InputRules::fromFixed(scroll->increment.integral, scroll->increment.frac),
                     scroll->scroll_type == XCB_INPUT_SCROLL_TYPE_HORIZONTAL});
            }
        }
    }
    commitDevices();
}

void X11GlobalInput::takeDeviceTypes(const void* reply)
{
    m_stagedTypes = true;
    const auto* list = static_cast<const xcb_input_list_input_devices_reply_t*>(reply);
    // With no TOUCHPAD atom registered, no device can be a touchpad, and every entry keeps the
    // flag false.
    if (list && m_atoms.touchpad != XCB_ATOM_NONE) {
        const xcb_input_device_info_t* devices = xcb_input_list_input_devices_devices(list);
        for (int i = 0; i < xcb_input_list_input_devices_devices_length(list); ++i)
            if (devices[i].device_type == m_atoms.touchpad)
                m_staged[devices[i].device_id].touchpad = true;
    }
    commitDevices();
}

void X11GlobalInput::commitDevices()
{
    // The table is swapped in only once both replies of this generation have arrived, whichever
    // came first.
    if (!m_stagedClasses || !m_stagedTypes)
        return;
    // The settings known already stay until read again.
    for (auto& [id, device] : m_staged)
        if (const auto known = m_devices.find(id); known != m_devices.end())
            device.naturalScrolling = known->second.naturalScrolling;
    m_devices = std::move(m_staged);
    m_staged.clear();
    // The setting is read again for every touchpad that can scroll, because a new device's value
    // is unknown and a known one may have changed.
    for (const auto& [id, device] : m_devices)
        if (device.touchpad && !device.axes.empty())
            askNaturalScrolling(id);
}

void X11GlobalInput::askNaturalScrolling(int device)
{
    if (m_atoms.natural == XCB_ATOM_NONE)
        return;
    // One item from offset 0 is requested, and any type is accepted, because the reply handler
    // checks the format itself.
    send(Request::Kind::naturalScrolling,
         xcb_input_xi_get_property(m_connection, static_cast<xcb_input_device_id_t>(device), 0,
                                   m_atoms.natural, XCB_ATOM_ANY, 0, 1)
             .sequence,
         device);
}

void X11GlobalInput::dragOwnerChanged(xcb_window_t owner)
{
    // A new owner starts a new drag. The generation makes answers for earlier drags be ignored,
    // and the timeout bounds the wait.
    ++m_dragGeneration;
    m_dragTimeout.start();
    // XDND sources offering more than three types list them on their window.
    send(Request::Kind::dragTypeList,
         xcb_get_property(m_connection, 0, owner, m_atoms.typeList, XCB_ATOM_ATOM, 0, 4096).sequence, 0,
         m_dragGeneration);
}

void X11GlobalInput::askDragTargets(int generation)
{
    m_conversions.push_back(generation);
    // The answer comes as a SelectionNotify to m_window, handled in handle(), with the targets
    // stored in the converted property.
    xcb_convert_selection(m_connection, m_window, m_atoms.dragSelection, m_atoms.targets, m_atoms.converted,
                          XCB_CURRENT_TIME);
}

void X11GlobalInput::takeDragTypes(int generation, const void* reply, bool fromTypeList)
{
    // Only the first answer for the current drag counts. m_dragAnswered also stops the timeout
    // from overriding it.
    if (generation != m_dragGeneration || m_dragAnswered == generation)
        return;
    const auto* property = static_cast<const xcb_get_property_reply_t*>(reply);
    const bool listed = property && property->type == XCB_ATOM_ATOM && property->format == 32 &&
                        xcb_get_property_value_length(property) > 0;
    if (!listed) {
        // No list on the source's window: ask the selection itself.
        if (fromTypeList)
            askDragTargets(generation);
        else
            publishDrag(generation, false);
        return;
    }
    const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(property));
    const std::span<const xcb_atom_t> offered(
        types, static_cast<std::size_t>(xcb_get_property_value_length(property) / 4));
    const bool files = std::any_of(offered.begin(), offered.end(), [this](xcb_atom_t type) {
        return type == m_atoms.uriList || type == m_atoms.gnomeFiles;
    });
    publishDrag(generation, files);
}

void X11GlobalInput::publishDrag(int generation, bool files)
{
    // The first result for the current generation wins, whether it comes from a reply or from the
    // timeout.
    if (generation != m_dragGeneration || m_dragAnswered == generation)
        return;
    m_dragAnswered = generation;
    m_dragTimeout.stop();
    m_dragCount = generation;
    m_dragFiles = files;
}

std::unique_ptr<GlobalInput> makeGlobalInput()
{
    // The X11 service needs the xcb platform; any other platform gets an inactive service with a
    // reason naming that platform.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<X11GlobalInput>(qgetenv("DISPLAY"));
    auto manual = std::make_unique<ManualGlobalInput>();
    manual->setUnavailable(QStringLiteral("There is no X server (the display platform is \"%1\").")
                               .arg(QGuiApplication::platformName()));
    return manual;
}
