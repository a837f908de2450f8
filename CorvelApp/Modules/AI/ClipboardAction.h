#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

// The five rewrites the clipboard pane offers on a copied text, in menu
// order, each with its menu title, glyph and instruction to the model
// (QML reaches capitalised keys only; the raw values are lower case).
namespace ClipboardAction {
Q_NAMESPACE
QML_ELEMENT
enum Value { Summarize, Fix, Polite, Translate, Tasks };
Q_ENUM_NS(Value)

inline constexpr std::array<Value, 5> allCases{Summarize, Fix, Polite, Translate, Tasks};

// "summarize", "fix", "polite", "translate", "tasks".
QString rawValue(Value action);
// Exactly the five raw values; none for any other text, the empty one included.
std::optional<Value> fromRawValue(QStringView raw);
QString title(Value action);
QString symbol(Value action);
// The system prompt.
QString prompt(Value action);

} // namespace ClipboardAction
