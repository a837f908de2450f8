/*
 * Receives USB attach and detach signals from a UsbDevices source and screen add and remove
 * signals from the running QGuiApplication. It turns each one into a DeviceEvent named as a user
 * would know it and hands it to the single onEvent callback. USB names are trimmed and checked
 * with DeviceEvent::isInternal first, while displays are reported as they come. Nothing is seen
 * until start() connects the signals.
 */
#include "Modules/System/DeviceWatcher.h"

#include "Platform/UsbDevices.h"

#include <QGuiApplication>
#include <QScreen>

// m_usb points into m_ownUsb, so after construction both constructors use the source through the
// same pointer.
DeviceWatcher::DeviceWatcher(QObject* parent)
    : QObject(parent), m_ownUsb(std::make_unique<UdevUsbDevices>()), m_usb(m_ownUsb.get())
{}

DeviceWatcher::DeviceWatcher(UsbDevices& usb, QObject* parent) : QObject(parent), m_usb(&usb) {}

DeviceWatcher::~DeviceWatcher() = default;

void DeviceWatcher::start()
{
    if (m_started)
        return;
    m_started = true;
    // The first signal argument is ignored; only the name reaches the event.
    connect(m_usb, &UsbDevices::attached, this, [this](const QString&, const QString& name) { usbChanged(name, true); });
    connect(m_usb, &UsbDevices::detached, this, [this](const QString&, const QString& name) { usbChanged(name, false); });
    // Without udev's monitor no USB event ever comes; displays are still watched.
    m_usb->start();

    // Screens are watched only under a QGuiApplication; under a plain QCoreApplication the cast
    // gives null and only USB is watched.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            if (screen)
                displayAdded(identity(*screen));
        });
        connect(app, &QGuiApplication::screenRemoved, this, [this](QScreen* screen) {
            if (screen)
                displayRemoved(identity(*screen));
        });
    }
}

void DeviceWatcher::usbChanged(const QString& name, bool connected)
{
    // A blank or whitespace-only name becomes "USB device" before the internal check, so such a
    // device is reported, not dropped.
    const QString shown = name.trimmed().isEmpty() ? QStringLiteral("USB device") : name.trimmed();
    if (DeviceEvent::isInternal(shown))
        return;
    report(DeviceEvent{DeviceEvent::Kind::usb, shown, connected});
}

void DeviceWatcher::displayAdded(const Display& display)
{
    report(DeviceEvent{DeviceEvent::Kind::display, displayName(display), true});
}

void DeviceWatcher::displayRemoved(const Display& display)
{
    report(DeviceEvent{DeviceEvent::Kind::display, displayName(display), false});
}

void DeviceWatcher::report(const DeviceEvent& event)
{
    // With no listener set, events are dropped, not queued.
    if (onEvent)
        onEvent(event);
}

QString DeviceWatcher::displayName(const Display& display)
{
    const QString manufacturer = display.manufacturer.trimmed();
    const QString model = display.model.trimmed();
    if (!manufacturer.isEmpty() && !model.isEmpty())
        return model.startsWith(manufacturer) ? model : manufacturer + QLatin1Char(' ') + model;
    if (!model.isEmpty())
        return model;
    if (!display.connector.trimmed().isEmpty())
        return display.connector.trimmed();
    return QStringLiteral("Display");
}

DeviceWatcher::Display DeviceWatcher::identity(const QScreen& screen)
{
    return Display{screen.name(), screen.manufacturer(), screen.model()};
}
