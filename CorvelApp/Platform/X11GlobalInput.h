#pragma once

#include "Platform/GlobalInput.h"
#include "Platform/ScrollPhases.h"
#include "Platform/X11InputRules.h"

#include <QByteArray>
#include <QTimer>

#include <xcb/xcb.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;

// GlobalInput on an X server, on a connection of its own.
//
// Qt reads its own connection on a thread of its own and selects input-
// extension events on the root window for itself; a selection made on that
// connection would replace Qt's, and its events would go to Qt's reader, not
// here. A second connection keeps both apart and lets the layer run, and be
// tested, without the xcb platform.
//
// It reads, without grabbing anything (every application still gets its events):
// - XInput 2.2 raw motion and raw button events of all master devices on the
//   root window. Raw events carry no position: after a batch of events with
//   motion the layer asks for the pointer (QueryPointer) and keeps at most one
//   such question in flight, asking once more when motion came meanwhile.
// - Touchpad scrolling from the scroll valuators of the device that sent the
//   event (X11InputRules::fingerTravel, with the device's "libinput Natural
//   Scrolling Enabled" setting), with phases derived by ScrollPhases. The
//   legacy buttons 4 to 7 are wheel steps; the ones the server emulates for a
//   touchpad's smooth scrolling are left out, as the valuators counted them.
// - XFixes notices of new owners of the drag selection (XdndSelection), and
//   the types a new owner offers: its XdndTypeList property, else the
//   selection's TARGETS.
//
// The connection's socket is watched by a QSocketNotifier, and each activation
// drains every queued event and reply. Nothing waits for the server after the
// constructor, which asks a few questions and waits for their answers (the
// extensions and their versions, the atoms) as any X client does on start.
class X11GlobalInput final : public GlobalInput {
    Q_OBJECT
public:
    // A source that does not say within this time which types its drag offers
    // is taken as offering no files.
    static constexpr std::chrono::milliseconds dragTypesTimeout{1000};

    // Connects to `display` (":1"); an empty name reports no X server.
    explicit X11GlobalInput(const QByteArray& display, QObject* parent = nullptr);
    ~X11GlobalInput() override;

    bool available() const override { return m_available; }
    QString unavailableReason() const override { return m_reason; }
    QPointF pointer() const override { return m_pointer; }
    Qt::MouseButtons buttons() const override { return m_buttons; }
    // Moves with dragHasFiles: both change together once the new owner's types
    // are known (or dragTypesTimeout passed), so that a reader of the count
    // never sees the answer of the drag before.
    int dragChangeCount() const override { return m_dragCount; }
    bool dragHasFiles() const override { return m_dragFiles; }

    // In place of dragTypesTimeout, for the drags that start from now on: a
    // test gives a source that answers all the time it may need, and one that
    // never answers none.
    void setDragTypesTimeout(std::chrono::milliseconds timeout) { m_dragTimeout.setInterval(timeout); }

private:
    // A question asked of the server whose answer the next drains look for.
    struct Request {
        enum class Kind { pointer, deviceClasses, deviceTypes, naturalScrolling, dragTypeList, dragTargets };
        unsigned int sequence = 0;
        Kind kind = Kind::pointer;
        int subject = 0; // the device, for naturalScrolling
        int generation = 0;
    };
    struct Device {
        bool touchpad = false;
        bool naturalScrolling = false;
        std::vector<X11InputRules::ScrollAxis> axes;
    };

    bool connectTo(const QByteArray& display);
    void fail(const QString& reason);
    void drain();
    void handle(const xcb_generic_event_t* event, bool& moved);
    void handleInput(const xcb_generic_event_t* event, bool& moved);
    void handleRawButton(const xcb_generic_event_t* event, bool pressed);
    void handleRawMotion(const xcb_generic_event_t* event, bool& moved);
    // Answers that arrived; how many.
    int takeReplies();
    void handleReply(const Request& request, void* reply);
    void send(Request::Kind kind, unsigned int sequence, int subject = 0, int generation = 0);

    void askPointer();
    void askDevices();
    void askNaturalScrolling(int device);
    void takePointer(const void* reply);
    void takeDeviceClasses(const void* reply);
    void takeDeviceTypes(const void* reply);
    void commitDevices();

    void precise(QPointF fingers);
    void endGesture();

    void dragOwnerChanged(xcb_window_t owner);
    void askDragTargets(int generation);
    void takeDragTypes(int generation, const void* reply, bool fromTypeList);
    void publishDrag(int generation, bool files);

    xcb_connection_t* m_connection = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_available = false;
    QString m_reason;

    std::uint8_t m_inputOpcode = 0;
    std::uint8_t m_fixesEvent = 0;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0; // ours: receives selection notices and conversions
    struct Atoms {
        xcb_atom_t dragSelection = 0, typeList = 0, targets = 0, uriList = 0, gnomeFiles = 0, converted = 0,
                   touchpad = 0, natural = 0;
    } m_atoms;

    std::vector<Request> m_requests;

    QPointF m_pointer;
    bool m_pointerAsked = false;
    bool m_pointerStale = false;
    Qt::MouseButtons m_buttons;

    std::map<int, Device> m_devices;
    int m_deviceGeneration = 0;
    std::map<int, Device> m_staged; // the devices being read
    bool m_stagedClasses = false;
    bool m_stagedTypes = false;

    ScrollPhases m_phases;
    QTimer m_gestureEnd;

    int m_dragGeneration = 0; // owners seen
    int m_dragAnswered = 0;   // the last owner whose types are known
    std::deque<int> m_conversions; // owners whose TARGETS were asked for, oldest first
    QTimer m_dragTimeout;
    int m_dragCount = 0;
    bool m_dragFiles = false;
};

// The global input of this session: the X11 layer on the display Qt uses when
// the app runs on the xcb platform (unavailable, with its reason, when that
// server lacks what the layer needs), otherwise a ManualGlobalInput that
// reports no X server. The caller owns it, as the composition root owns every
// layer.
std::unique_ptr<GlobalInput> makeGlobalInput();
