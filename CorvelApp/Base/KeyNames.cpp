/*
 * Builds the text shown for keys: Qt's portable shortcut form, or caps with the modifiers in a
 * fixed order followed by the bare key, which the text() overloads join with "+" and ", ".
 */
#include "Base/KeyNames.h"

namespace KeyNames {

QString portable(QKeyCombination key)
{
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

QStringList caps(QKeyCombination key)
{
    QStringList out;
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
    if (modifiers & Qt::MetaModifier)
        out << QStringLiteral("Super");
    if (modifiers & Qt::ControlModifier)
        out << QStringLiteral("Ctrl");
    if (modifiers & Qt::AltModifier)
        out << QStringLiteral("Alt");
    if (modifiers & Qt::ShiftModifier)
        out << QStringLiteral("Shift");
    if (key.key() != Qt::Key_unknown && key.key() != 0)
        out << QKeySequence(QKeyCombination(key.key())).toString(QKeySequence::NativeText);
    return out;
}

QString text(QKeyCombination key)
{
    return caps(key).join(QLatin1Char('+'));
}

QString text(const QKeySequence& keys)
{
    QStringList parts;
    for (int i = 0; i < keys.count(); ++i)
        parts << text(keys[i]);
    return parts.join(QStringLiteral(", "));
}

} // namespace KeyNames
