#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

// The desktop's Do Not Disturb: which switch the notification server offers,
// whether it is on, and turning it on and off. GUI thread; the operations
// answer later, except the bounded one for quitting.
class DndSwitch : public QObject {
    Q_OBJECT
public:
    // How Do Not Disturb is switched here: none; the server's own inhibitions
    // (Inhibit and UnInhibit, released by the server when the app ends);
    // GNOME's "show-banners" setting; Xfce's notification daemon's setting.
    enum class Kind { none, inhibitions, gnome, xfce };

    struct Status {
        Kind kind = Kind::none;
        bool on = false; // Do Not Disturb is on now, whoever turned it on
        bool operator==(const Status&) const = default;
    };

    using QObject::QObject;

    // Asks the notification server which switch it offers, and reads it.
    virtual QCoro::Task<Status> probe() = 0;
    // 0 once Do Not Disturb is on; otherwise a helper's exit status, or -1.
    virtual QCoro::Task<int> turnOn() = 0;
    // 0 once it is off again; otherwise a helper's exit status, or -1.
    virtual QCoro::Task<int> turnOff() = 0;
    // turnOff() waiting on this thread for at most a moment, as the app quits.
    virtual int turnOffNow() = 0;
    // Opens the desktop's notification settings; false when there are none to open.
    virtual bool openSettings() = 0;
};

// A switch of its own: available or not, on or off, as set; opening the
// settings does nothing.
class DemoDndSwitch final : public DndSwitch {
    Q_OBJECT
public:
    explicit DemoDndSwitch(bool available, QObject* parent = nullptr) : DndSwitch(parent), available(available) {}

    bool available;
    bool on = false;

    QCoro::Task<Status> probe() override { co_return Status{available ? Kind::gnome : Kind::none, on}; }
    QCoro::Task<int> turnOn() override
    {
        if (!available)
            co_return -1;
        on = true;
        co_return 0;
    }
    QCoro::Task<int> turnOff() override { co_return turnOffNow(); }
    int turnOffNow() override
    {
        if (!available)
            return -1;
        on = false;
        return 0;
    }
    bool openSettings() override { return false; }
};
