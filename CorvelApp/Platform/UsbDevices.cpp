/*
 * Reports USB devices (not their interfaces) arriving and leaving, from udev's netlink monitor
 * read through a socket notifier. start() opens the udev context and monitor, then lists the
 * devices already present into m_names without signalling. After that, receive() turns each queued
 * "add" or "remove" into attached or detached. m_names maps each device path to the name it had on
 * arrival, so a leaving device can still be named.
 */
#include "Platform/UsbDevices.h"

#include <QSocketNotifier>

#include <libudev.h>

#include <cstring>

// Owns the two udev references that start() opens. The destructor drops whichever of them were
// made, so a start that fails half way leaves nothing open once the object goes.
struct UdevUsbDevices::Handles {
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    ~Handles()
    {
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }
};

namespace {

// The "usb" subsystem holds both devices and their interfaces; only those whose devtype is
// "usb_device" count.
bool isUsbDevice(udev_device* device)
{
    const char* type = udev_device_get_devtype(device);
    return type && std::strcmp(type, "usb_device") == 0;
}

QString deviceName(udev_device* device)
{
    return UdevUsbDevices::nameOf(udev_device_get_sysattr_value(device, "product"),
                                  udev_device_get_property_value(device, "ID_MODEL_FROM_DATABASE"),
                                  udev_device_get_property_value(device, "ID_MODEL"));
}

} // namespace

UdevUsbDevices::UdevUsbDevices(QObject* parent) : UsbDevices(parent), m_handles(std::make_unique<Handles>()) {}

UdevUsbDevices::~UdevUsbDevices() = default;

// Example: product "  " trims to empty and is skipped, and a null database model is skipped. Model
// "USB_Camera_" then becomes "USB Camera" once its underscores are spaces and its ends are
// trimmed.
QString UdevUsbDevices::nameOf(const char* product, const char* databaseModel, const char* model)
{
    for (const char* text : {product, databaseModel}) {
        if (!text)
            continue;
        const QString name = QString::fromUtf8(text).trimmed();
        if (!name.isEmpty())
            return name;
    }
    if (model)
        return QString::fromUtf8(model).replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
    return {};
}

bool UdevUsbDevices::start()
{
    // m_started is set before any step can fail, so after a failed first start every later call
    // returns false without trying again.
    if (m_started)
        return m_ok;
    m_started = true;
    Handles& h = *m_handles;
    h.context = udev_new();
    if (!h.context)
        return false;
    // Receiving is enabled before the present devices are listed, so a device that arrives during
    // the listing waits on the monitor's socket instead of going unseen.
    h.monitor = udev_monitor_new_from_netlink(h.context, "udev");
    if (!h.monitor || udev_monitor_filter_add_match_subsystem_devtype(h.monitor, "usb", "usb_device") < 0 ||
        udev_monitor_enable_receiving(h.monitor) < 0)
        return false;

    // What is there now is only remembered, before anything is read.
    if (udev_enumerate* list = udev_enumerate_new(h.context)) {
        udev_enumerate_add_match_subsystem(list, "usb");
        udev_enumerate_scan_devices(list);
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(list))
        {
            if (udev_device* device = udev_device_new_from_syspath(h.context, udev_list_entry_get_name(entry))) {
                if (isUsbDevice(device))
                    m_names.insert(QString::fromUtf8(udev_device_get_devpath(device)), deviceName(device));
                udev_device_unref(device);
            }
        }
        udev_enumerate_unref(list);
    }

    m_notifier = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(h.monitor), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &UdevUsbDevices::receive);
    m_ok = true;
    return true;
}

void UdevUsbDevices::receive()
{
    // Each wake-up takes every event waiting (the socket does not block).
    while (udev_device* device = udev_monitor_receive_device(m_handles->monitor)) {
        const char* action = udev_device_get_action(device);
        const QString path = QString::fromUtf8(udev_device_get_devpath(device));
        if (action && isUsbDevice(device)) {
            if (std::strcmp(action, "add") == 0) {
                const QString name = deviceName(device);
                m_names.insert(path, name);
                Q_EMIT attached(path, name);
            } else if (std::strcmp(action, "remove") == 0) {
                // The device's files are gone now: its name is the one it came with.
                QString name = m_names.take(path);
                // Empty when the path was never remembered or came with no name; the device
                // carried by the event is asked instead.
                if (name.isEmpty())
                    name = deviceName(device);
                Q_EMIT detached(path, name);
            }
        }
        udev_device_unref(device);
    }
}
