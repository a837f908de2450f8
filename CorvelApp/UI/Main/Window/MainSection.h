#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

// The main window's sections, in the order of the sidebar. Stored and named
// on the command line by their raw value ("home", "plan" ...).
namespace MainSection {
Q_NAMESPACE
QML_ELEMENT
enum Value { Home, Plan, Focus, Corvel, Account, Settings };
Q_ENUM_NS(Value)

inline constexpr std::array<Value, 6> all{Home, Plan, Focus, Corvel, Account, Settings};

// "home", "plan", "focus", "corvel", "account", "settings".
QString raw(Value section);
// "Home", "Plan" ... as the sidebar shows them.
QString title(Value section);
// The system glyph name of the sidebar tile.
QString symbol(Value section);
// The sidebar tile's opaque colour.
QColor tileColor(Value section);

// The stored value: the case whose raw value equals the lower-cased text;
// home when absent or unknown.
Value resolve(const std::optional<QString>& stored);
// The same comparison for a launch option or a request; nothing when unknown.
std::optional<Value> fromFlag(QStringView text);
// An exact, case-sensitive raw value; nothing otherwise.
std::optional<Value> fromRaw(QStringView text);

} // namespace MainSection
