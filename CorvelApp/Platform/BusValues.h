#pragma once

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

// Small readers of D-Bus replies shared by the desktop layers.
namespace BusValues {

// The value inside any number of variant wrappers.
QVariant unwrap(QVariant value);
// An a{sv} however it arrived (a map, or a marshalled argument).
QVariantMap map(const QVariant& value);
// The first argument of a reply to Properties.GetAll; empty on an error.
QVariantMap properties(const QDBusMessage& reply);
// The first argument of a reply to Properties.Get, unwrapped; invalid on an error.
QVariant property(const QDBusMessage& reply);

// ObjectManager.GetManagedObjects: object path to interface to properties.
using ManagedObjects = QMap<QString, QMap<QString, QVariantMap>>;
ManagedObjects managedObjects(const QDBusMessage& reply);

} // namespace BusValues

// Coalesces reads of a service: ask() starts `read` unless one runs, and
// runs it once more after it when asked again meanwhile. `read` calls the
// given `done` exactly once when it has finished.
class ReadAgain {
public:
    using Read = std::function<void(std::function<void()> done)>;
    explicit ReadAgain(Read read) : m_read(std::move(read)) {}
    void ask();
    bool running() const { return m_running; }

private:
    Read m_read;
    bool m_running = false;
    bool m_again = false;
};
