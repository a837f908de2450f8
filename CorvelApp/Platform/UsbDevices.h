#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

// USB devices arriving and leaving. Devices present when watching starts are
// never reported as arriving; when one of them leaves later, it is.
class UsbDevices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~UsbDevices() override = default;

    // Starts watching; false when the system cannot be watched (nothing is
    // ever reported then). A second call does nothing and says the same.
    virtual bool start() = 0;

Q_SIGNALS:
    // `id` tells devices apart; `name` is the product name as the device or
    // the hardware database gives it, empty when neither does.
    void attached(const QString& id, const QString& name);
    void detached(const QString& id, const QString& name);
};

// Driven by hand: demonstration runs and tests.
class DemoUsbDevices final : public UsbDevices {
    Q_OBJECT
public:
    using UsbDevices::UsbDevices;
    bool start() override
    {
        m_started = true;
        return watchable;
    }
    bool started() const { return m_started; }
    bool watchable = true;
    void attach(const QString& id, const QString& name) { Q_EMIT attached(id, name); }
    void detach(const QString& id, const QString& name) { Q_EMIT detached(id, name); }

private:
    bool m_started = false;
};

// udev's monitor of the "usb" subsystem's devices (not their interfaces),
// read on the GUI thread through a socket notifier; the devices present at
// start are listed once so that their names are known when they leave.
class UdevUsbDevices final : public UsbDevices {
    Q_OBJECT
public:
    explicit UdevUsbDevices(QObject* parent = nullptr);
    ~UdevUsbDevices() override;
    bool start() override;

    // The shown name: the device's own product string, else the hardware
    // database's model name, else the model property with its underscores
    // read as spaces; trimmed; empty when all are.
    static QString nameOf(const char* product, const char* databaseModel, const char* model);

private:
    void receive();

    struct Handles;
    std::unique_ptr<Handles> m_handles;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<QString, QString> m_names; // device path -> name, of the devices present
    bool m_started = false;
    bool m_ok = false;
};
