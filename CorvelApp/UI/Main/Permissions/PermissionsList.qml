pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import QtQuick

// Every permission the app uses, what it is for, its state and its action;
// under Automation the apps the app drives, each with its own state. It keeps
// itself current while shown: every 1.5 s and whenever the app becomes active.
Column {
    id: list
    required property PermissionsModel model
    property bool showsAllowAll: false

    spacing: 0

    Timer {
        objectName: "permissionsRefresh"
        interval: 1500
        repeat: true
        triggeredOnStart: true
        running: list.visible
        onTriggered: list.model.refreshNow()
    }
    // The model refreshes itself whenever the app becomes active while this is shown.
    Binding {
        target: list.model
        property: "watching"
        value: list.visible
    }

    Repeater {
        model: list.model.rows
        delegate: Column {
            id: entry
            required property var modelData
            required property int index
            readonly property bool isAutomation: modelData.id === "automation"
            width: list.width
            spacing: 0

            Item {
                objectName: "permissionRow_" + entry.modelData.id
                width: parent.width
                height: Math.max(48, texts.implicitHeight + 12)
                Accessible.role: Accessible.ListItem
                Accessible.name: entry.modelData.title

                SystemGlyph {
                    id: icon
                    x: (24 - width) / 2
                    anchors.verticalCenter: parent.verticalCenter
                    name: entry.modelData.symbol
                    size: 14
                    weight: 600
                    color: Colors.accent
                }
                Column {
                    id: texts
                    x: 36
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - x - trailing.width - 20
                    spacing: 1
                    Text {
                        objectName: "permissionTitle"
                        text: entry.modelData.title
                        font: Typo.make(13, 600)
                        color: Ink.text
                    }
                    Text {
                        objectName: "permissionDetail"
                        width: parent.width
                        text: entry.modelData.detail
                        font: Typo.make(12, 400)
                        color: Ink.dim
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "permissionAdvice"
                        visible: entry.modelData.advice !== ""
                        width: parent.width
                        text: entry.modelData.advice
                        font: Typo.make(11.5, 500)
                        color: Colors.sun
                        wrapMode: Text.WordWrap
                    }
                }
                // Only the shown control takes room, so each sits at the right edge.
                Row {
                    id: trailing
                    objectName: "permissionTrailing"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter

                    PlanSpinner {
                        objectName: "permissionWorking"
                        visible: list.model.working === entry.modelData.id
                        color: Colors.accent
                    }
                    Row {
                        objectName: "permissionAllowed"
                        visible: list.model.working !== entry.modelData.id && entry.modelData.state === "granted"
                        spacing: 5
                        SystemGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "checkmark.circle.fill"
                            size: 12
                            weight: 600
                            color: Colors.accent
                        }
                        Text {
                            text: "Allowed"
                            font: Typo.make(12, 600)
                            color: Colors.accent
                        }
                    }
                    PermissionPill {
                        objectName: "permissionAllow"
                        visible: list.model.working !== entry.modelData.id && entry.modelData.state === "notAsked"
                        title: entry.modelData.settings ? "Allow in Settings" : "Allow"
                        onClicked: list.model.allowNamed(entry.modelData.id)
                    }
                    PermissionPill {
                        objectName: "permissionOpenSettings"
                        visible: list.model.working !== entry.modelData.id && entry.modelData.state === "denied"
                        title: "Open Settings"
                        onClicked: list.model.openSettingsNamed(entry.modelData.id)
                    }
                }
            }
            // The apps the app drives, under Automation.
            Column {
                id: targetsColumn
                objectName: "automationTargets"
                visible: entry.isAutomation && !(entry.modelData.state === "granted" && list.model.targets.length === 0)
                x: 36
                width: parent.width - 36
                spacing: 6
                bottomPadding: 10
                Repeater {
                    model: entry.isAutomation ? list.model.targets : []
                    delegate: Item {
                        id: line
                        required property var modelData
                        objectName: "target_" + modelData.bundle
                        width: targetsColumn.width
                        height: 22
                        Rectangle {
                            objectName: "targetDot"
                            width: 7
                            height: 7
                            radius: 3.5
                            anchors.verticalCenter: parent.verticalCenter
                            color: line.modelData.state === "granted" ? Colors.accent
                                   : line.modelData.state === "notAsked" ? Ink.faint
                                   : Qt.rgba(1, 69 / 255, 58 / 255, 1)
                        }
                        Text {
                            objectName: "targetName"
                            x: 15
                            anchors.verticalCenter: parent.verticalCenter
                            text: line.modelData.name
                            font: Typo.make(12, 500)
                            color: Ink.text
                        }
                        Text {
                            objectName: "targetAllowed"
                            visible: line.modelData.state === "granted"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Allowed"
                            font: Typo.make(11.5, 400)
                            color: Ink.dim
                        }
                        // An app that is not running cannot be driven: starting it is the way in.
                        Text {
                            objectName: "targetNotRunning"
                            visible: line.modelData.state === "notAsked"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Not running"
                            font: Typo.make(11.5, 400)
                            color: Ink.faint
                        }
                        PermissionPill {
                            objectName: "targetOpenSettings"
                            visible: line.modelData.state === "denied"
                            small: true
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            title: "Open Settings"
                            onClicked: list.model.openSettingsNamed("automation")
                        }
                    }
                }
            }
            HairLine {
                visible: entry.index < list.model.rows.length - 1
                width: parent.width
            }
        }
    }
    Item {
        visible: list.showsAllowAll
        width: list.width
        height: allowAll.height + 14
        PrimaryButton {
            id: allowAll
            objectName: "allowEverything"
            y: 14
            anchors.horizontalCenter: parent.horizontalCenter
            width: 300
            title: list.model.allGranted ? "Everything is allowed" : "Allow everything"
            enabled: !list.model.allGranted && !list.model.busy
            opacity: list.model.allGranted ? 0.55 : 1
            onClicked: list.model.allowEverything()
        }
    }
    Text {
        objectName: "permissionsFooter"
        topPadding: 10
        width: list.width
        text: "Linux asks no questions: each row shows what your session allows right now, and where something is missing its button says how to turn it on. This screen updates by itself. After this, Quelby does not ask again."
        font: Typo.make(12, 400)
        color: Ink.faint
        wrapMode: Text.WordWrap
    }
}
