/*
 * Looks up the owner's value property by name on every read and write instead of caching it. The
 * property's own notify signal is relayed as textChanged, so the binding follows whichever field
 * it was last given.
 */
#include "UI/Kit/Plan/TextBinding.h"

#include <QMetaProperty>

namespace {

QMetaProperty valueProperty(const QObject* field)
{
    if (!field)
        return {};
    const QMetaObject* meta = field->metaObject();
    const int index = meta->indexOfProperty("value");
    return index < 0 ? QMetaProperty() : meta->property(index);
}

} // namespace

void TextBinding::setField(QObject* field)
{
    if (field == m_field)
        return;
    // Both old connections are dropped first, so a field that was replaced can no longer change
    // this binding's text or clear its field when it is destroyed.
    disconnect(m_watch);
    disconnect(m_gone);
    m_field = field;
    if (field) {
        const QMetaProperty value = valueProperty(field);
        if (value.hasNotifySignal()) {
            // The notify signal is known only at run time, so it is wired signal to signal through
            // QMetaMethod instead of a member-function pointer.
            const QMetaMethod told = metaObject()->method(metaObject()->indexOfSignal("textChanged()"));
            m_watch = connect(field, value.notifySignal(), this, told);
        }
        // A field that goes away leaves an empty text behind it.
        m_gone = connect(field, &QObject::destroyed, this, [this] {
            m_field = nullptr;
            Q_EMIT fieldChanged();
            Q_EMIT textChanged();
        });
    }
    Q_EMIT fieldChanged();
    Q_EMIT textChanged();
}

QString TextBinding::text() const
{
    const QMetaProperty value = valueProperty(m_field);
    return value.isValid() ? value.read(m_field).toString() : QString();
}

void TextBinding::setText(const QString& text)
{
    const QMetaProperty value = valueProperty(m_field);
    if (!value.isValid() || value.read(m_field).toString() == text)
        return;
    value.write(m_field, text);
    // An owner without a change signal is told through us.
    if (!value.hasNotifySignal())
        Q_EMIT textChanged();
}
