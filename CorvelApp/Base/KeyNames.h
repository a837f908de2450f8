#pragma once

#include <QKeyCombination>
#include <QKeySequence>
#include <QString>
#include <QStringList>

// The app's desktop-wide keys and the names of keys as this desktop writes
// them. The composition root registers these very keys, and every hint that
// names one takes its text from here, so a hint names the key that works.
namespace KeyNames {

// The command palette, from anywhere (most window managers keep Alt+Space
// for their window menu).
inline constexpr QKeyCombination paletteKey{Qt::MetaModifier, Qt::Key_Space};
// Talking to the assistant, from anywhere.
inline constexpr QKeyCombination talkKey{Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_Space};

// The main window's menu keys.
inline constexpr QKeyCombination settingsKey{Qt::ControlModifier, Qt::Key_Comma};
inline constexpr QKeyCombination mainWindowKey{Qt::ControlModifier, Qt::Key_0};
inline constexpr QKeyCombination minimizeKey{Qt::ControlModifier, Qt::Key_M};
inline constexpr QKeyCombination quitKey{Qt::ControlModifier, Qt::Key_Q};

// A key as Qt reads it in a shortcut ("Meta+Shift+Space").
QString portable(QKeyCombination key);

// The keys to press, as caps: the modifiers (Super, Ctrl, Alt, Shift, in
// that order; Qt's Meta is the Super key), then the key: {"Super", "Shift", "Space"}.
QStringList caps(QKeyCombination key);
// The caps joined by "+": "Super+Shift+Space".
QString text(QKeyCombination key);
// Each combination of a sequence so, joined by ", "; an empty sequence is "".
QString text(const QKeySequence& keys);

} // namespace KeyNames
