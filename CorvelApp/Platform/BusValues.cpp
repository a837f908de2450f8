/*
 * Turns D-Bus replies into plain Qt values by stripping QDBusVariant wrappers and demarshalling
 * QDBusArgument maps. It also holds ReadAgain's logic, which lets at most one read run and folds
 * every request made meanwhile into one follow-up read.
 */
#include "Platform/BusValues.h"

#include <QDBusObjectPath>

namespace BusValues {

QVariant unwrap(QVariant value)
{
    // This loops because a variant can hold a variant: a value sent as a variant inside a variant
    // comes out as its inner value after two turns.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

QVariantMap map(const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    // An a{sv} from the bus arrives as a marshalled QDBusArgument, while one built locally may
    // already be a map; both branches unwrap each value.
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        QVariantMap out;
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument >> out;
        for (auto it = out.begin(); it != out.end(); ++it)
            *it = unwrap(*it);
        return out;
    }
    QVariantMap out = value.toMap();
    for (auto it = out.begin(); it != out.end(); ++it)
        *it = unwrap(*it);
    return out;
}

QVariantMap properties(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return map(reply.arguments().constFirst());
}

QVariant property(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return unwrap(reply.arguments().constFirst());
}

ManagedObjects managedObjects(const QDBusMessage& reply)
{
    ManagedObjects out;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return out;
    const QVariant first = reply.arguments().constFirst();
    if (first.userType() != qMetaTypeId<QDBusArgument>())
        return out;
    const QDBusArgument argument = first.value<QDBusArgument>();
    // Walks the a{oa{sa{sv}}} reply by hand: each outer entry is an object path holding a map of
    // interface names to property maps.
    argument.beginMap();
    while (!argument.atEnd()) {
        QDBusObjectPath path;
        QMap<QString, QVariantMap> interfaces;
        argument.beginMapEntry();
        argument >> path;
        argument.beginMap();
        while (!argument.atEnd()) {
            QString name;
            QVariantMap values;
            argument.beginMapEntry();
            argument >> name >> values;
            argument.endMapEntry();
            for (auto it = values.begin(); it != values.end(); ++it)
                *it = unwrap(*it);
            interfaces.insert(name, values);
        }
        argument.endMap();
        argument.endMapEntry();
        out.insert(path.path(), interfaces);
    }
    argument.endMap();
    return out;
}

} // namespace BusValues

void ReadAgain::ask()
{
    // A request while a read runs only sets the flag, so three asks during one read lead to one
    // more read, not three.
    if (m_running) {
        m_again = true;
        return;
    }
    m_running = true;
    m_again = false;
    // done clears m_running before asking again; otherwise the nested ask() would only set m_again
    // and never start the read.
    m_read([this] {
        m_running = false;
        if (m_again)
            ask();
    });
}
