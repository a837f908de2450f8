import Quelby.Kit
import QtQuick

// A time-of-day field over minutes since midnight, 96 points wide, written in
// the locale's 12- or 24-hour form. A typed time is reported as
// edited(minutes) on Return or when the field is left; the owner stores it
// (clamping where its format needs to). Text that is not a time goes back to
// the current value.
Rectangle {
    id: root
    property int minutes: 0
    signal edited(int minutes)

    readonly property string shownText: PlanKit.clockText(minutes)

    implicitWidth: 96
    implicitHeight: 24
    radius: 6
    color: Qt.rgba(1, 1, 1, input.activeFocus ? 0.14 : 0.08)
    border.width: 1
    border.color: PlanKit.line
    Accessible.role: Accessible.EditableText
    Accessible.name: shownText

    TextInput {
        id: input
        objectName: "minuteInput"
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        verticalAlignment: TextInput.AlignVCenter
        horizontalAlignment: TextInput.AlignHCenter
        text: root.shownText
        font: Typo.make(13, 500, true)
        color: Colors.label
        selectByMouse: true
        clip: true

        function commit() {
            const typed = PlanKit.minutesFromText(text)
            if (typed >= 0 && typed !== root.minutes)
                root.edited(typed)
            text = Qt.binding(() => root.shownText)
        }
        onAccepted: commit()
        onActiveFocusChanged: if (!activeFocus) commit()
    }
}
