#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The four looks of a main-window button: lime, white at 10 %, coral, none.
namespace MainButtonStyle {
Q_NAMESPACE
QML_ELEMENT
enum Value { Primary, Secondary, Danger, Quiet };
Q_ENUM_NS(Value)
} // namespace MainButtonStyle
