import Quelby.Kit
import Quelby.Shield
import QtQuick

// A time of day as "HH:MM" in a small field; a typed time is reported as the
// minute of the day when the field is left or Return is pressed.
Rectangle {
    id: field
    property int minutes: 0
    signal picked(int minutes)

    implicitWidth: 64
    implicitHeight: 28
    radius: 8
    color: Qt.rgba(1, 1, 1, 0.07)
    Accessible.role: Accessible.EditableText
    Accessible.name: ShieldViews.clockText(minutes)

    TextInput {
        id: input
        objectName: "timeInput"
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        verticalAlignment: TextInput.AlignVCenter
        horizontalAlignment: TextInput.AlignHCenter
        text: ShieldViews.clockText(field.minutes)
        font: Typo.make(13, 500)
        color: Colors.label
        selectByMouse: true
        inputMask: "99:99"
        function commit() {
            const minute = ShieldViews.minuteOf(text)
            if (minute >= 0)
                field.picked(minute)
            text = Qt.binding(() => ShieldViews.clockText(field.minutes))
        }
        onEditingFinished: commit()
    }
}
