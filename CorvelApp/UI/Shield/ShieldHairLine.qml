import QtQuick

// A one-point separator in the line colour.
Rectangle {
    implicitHeight: 1
    height: 1
    color: Qt.rgba(1, 1, 1, 0.10)
}
