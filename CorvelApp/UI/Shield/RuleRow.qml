import Quelby.Kit
import QtQuick

// One blocking list in the card: its name and tags (Deep focus, its schedule,
// Strict), its summary and apps; a scheduled list's own switch; "Edit".
Rectangle {
    id: row
    property string name: ""
    property bool deep: false
    property string scheduleText: ""
    property bool strict: false
    property string summary: ""
    property var appIcons: []
    property int moreApps: 0
    property bool scheduled: false
    property bool ruleEnabled: true
    signal edit()
    signal enable(bool on)

    implicitHeight: body.implicitHeight + 28
    radius: 14
    color: Qt.rgba(1, 1, 1, 0.05)

    Column {
        id: body
        x: 14
        y: 14
        width: row.width - 28 - trailing.width - 12
        spacing: 5
        Row {
            spacing: 8
            Text {
                objectName: "ruleName"
                anchors.verticalCenter: parent.verticalCenter
                text: row.name
                font: Typo.make(13.5, 600)
                color: Colors.label
                maximumLineCount: 1
                elide: Text.ElideRight
                width: Math.min(implicitWidth, body.width * 0.45)
            }
            ShieldTag {
                objectName: "deepTag"
                visible: row.deep
                text: qsTr("Deep focus")
                tint: Colors.lime
            }
            ShieldTag {
                objectName: "scheduleTag"
                visible: row.scheduleText !== ""
                text: row.scheduleText
                tint: Colors.plum
            }
            ShieldTag {
                objectName: "strictTag"
                visible: row.strict
                text: qsTr("Strict")
                tint: Colors.sun
            }
        }
        Text {
            objectName: "ruleSummary"
            width: parent.width
            text: row.summary
            font: Typo.make(12, 400)
            color: Colors.secondary
        }
        AppStrip {
            objectName: "appStrip"
            icons: row.appIcons
            more: row.moreApps
        }
    }
    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        ShieldSwitch {
            objectName: "scheduleSwitch"
            visible: row.scheduled
            anchors.verticalCenter: parent.verticalCenter
            checked: row.ruleEnabled
            help: qsTr("Turn this schedule on or off")
            onToggled: on => row.enable(on)
        }
        ShieldButton {
            objectName: "editButton"
            anchors.verticalCenter: parent.verticalCenter
            title: qsTr("Edit")
            style: "quiet"
            onClicked: row.edit()
        }
    }
}
