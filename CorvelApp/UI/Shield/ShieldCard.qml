pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Shield
import Quelby.Modules
import QtQuick

// The blocking card of the main window's focus section: whether blocking is
// on and why, "Block now", the starting list's review, "Deep focus during
// trees", the lists with an editor in place of the one being edited, Do Not
// Disturb, site blocking in browsers, and the day's count.
GardenPanel {
    id: cardView
    property ShieldEngine shield: null
    property FocusSession focusSession: null
    readonly property ShieldCardModel card: card

    wash: false
    padding: 18
    implicitWidth: 560

    ShieldCardModel {
        id: card
        objectName: "shieldCardModel"
        shield: cardView.shield
        focus: cardView.focusSession
    }
    Component.onCompleted: card.start()
    onShieldChanged: card.start()

    Rectangle {
        // The card's outline.
        parent: cardView
        anchors.fill: parent
        radius: 18
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.10)
    }

    Column {
        id: column
        width: cardView.width - 2 * cardView.padding
        spacing: 14

        Item {
            width: column.width
            height: 28
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Shield")
                font: Typo.make(13, 600)
                color: Colors.secondary
            }
            Rectangle {
                objectName: "statusChip"
                anchors.right: parent.right
                height: 28
                width: chipRow.implicitWidth + 22
                radius: 14
                color: card.chipLit ? Qt.rgba(Colors.lime.r, Colors.lime.g, Colors.lime.b, 0.14) : Qt.rgba(1, 1, 1, 0.06)
                border.width: 1
                border.color: card.chipLit ? Qt.rgba(Colors.lime.r, Colors.lime.g, Colors.lime.b, 0.40) : Qt.rgba(1, 1, 1, 0.10)
                Accessible.role: Accessible.StaticText
                Accessible.name: card.chipText
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: card.chipLit ? Colors.lime : Colors.tertiary
                    }
                    Text {
                        objectName: "chipText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.chipText
                        font: Typo.make(12, 600)
                        color: card.chipLit ? Colors.label : Colors.secondary
                    }
                }
            }
        }
        Text {
            width: column.width
            text: qsTr("Keep the apps and sites that pull you away out of reach while a tree grows, or at times you choose.")
            font: Typo.make(13, 400)
            color: Colors.secondary
            wrapMode: Text.WordWrap
        }
        ShieldSwitchRow {
            objectName: "blockNowRow"
            width: column.width
            title: qsTr("Block now")
            detail: card.blockNowDetail
            checked: card.blockNow
            onToggled: on => card.setBlockNow(on)
        }
        ShieldHairLine { width: column.width }

        Rectangle {
            objectName: "reviewBox"
            visible: !card.reviewed
            width: column.width
            implicitHeight: Math.max(reviewTexts.implicitHeight, useList.height) + 28
            radius: 14
            color: Qt.rgba(Colors.lime.r, Colors.lime.g, Colors.lime.b, 0.08)
            border.width: 1
            border.color: Qt.rgba(Colors.lime.r, Colors.lime.g, Colors.lime.b, 0.28)
            Column {
                id: reviewTexts
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 28 - useList.width - 22
                spacing: 3
                Text {
                    text: qsTr("Your starting list")
                    font: Typo.make(13.5, 600)
                    color: Colors.label
                }
                Text {
                    width: parent.width
                    text: qsTr("Chat apps and social sites you may want out of the way. Change it, or use it as it is. "
                               + "Deep focus stays off until you do.")
                    font: Typo.make(12, 400)
                    color: Colors.secondary
                    wrapMode: Text.WordWrap
                }
            }
            ShieldButton {
                id: useList
                objectName: "useThisList"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                title: qsTr("Use this list")
                style: "primary"
                onClicked: card.markReviewed()
            }
        }
        ShieldSwitchRow {
            objectName: "deepRow"
            width: column.width
            title: qsTr("Deep focus during trees")
            detail: card.deepDetail
            checked: card.deepByDefault
            enabled: card.reviewed
            onToggled: on => card.setDeepByDefault(on)
        }
        ShieldHairLine { width: column.width }

        Column {
            objectName: "rulesSection"
            width: column.width
            spacing: 10
            Text {
                text: qsTr("Lists")
                font: Typo.make(13.5, 600)
                color: Colors.label
            }
            Repeater {
                model: card.rules
                delegate: Item {
                    id: entry
                    required property string ruleId
                    required property string name
                    required property bool deep
                    required property string scheduleText
                    required property bool strict
                    required property string summary
                    required property var appIcons
                    required property int moreApps
                    required property bool scheduled
                    required property bool ruleEnabled
                    readonly property bool isEdited: card.editing === ruleId
                    width: column.width
                    implicitHeight: isEdited ? editorSlot.implicitHeight : rowSlot.implicitHeight
                    height: implicitHeight
                    // Loaded from their files: this Qt cannot make a component bound to this document in a Loader.
                    Loader {
                        id: rowSlot
                        width: parent.width
                        active: !entry.isEdited
                        visible: active
                        source: "RuleRow.qml"
                    }
                    Binding { target: rowSlot.item; property: "width"; value: entry.width; when: rowSlot.item !== null }
                    Binding { target: rowSlot.item; property: "name"; value: entry.name; when: rowSlot.item !== null }
                    Binding { target: rowSlot.item; property: "deep"; value: entry.deep; when: rowSlot.item !== null }
                    Binding { target: rowSlot.item; property: "scheduleText"; value: entry.scheduleText; when: rowSlot.item !== null }
                    Binding { target: rowSlot.item; property: "strict"; value: entry.strict; when: rowSlot.item !== null }
                    Binding { target: rowSlot.item; property: "summary"; value: entry.summary; when: rowSlot.item !== null }
                    Binding { target: rowSlot.item; property: "appIcons"; value: entry.appIcons; when: rowSlot.item !== null }
                    Binding { target: rowSlot.item; property: "moreApps"; value: entry.moreApps; when: rowSlot.item !== null }
                    Binding { target: rowSlot.item; property: "scheduled"; value: entry.scheduled; when: rowSlot.item !== null }
                    Binding { target: rowSlot.item; property: "ruleEnabled"; value: entry.ruleEnabled; when: rowSlot.item !== null }
                    Connections {
                        target: rowSlot.item
                        ignoreUnknownSignals: true
                        function onEdit() { card.edit(entry.ruleId) }
                        function onEnable(on) { card.setRuleEnabled(entry.ruleId, on) }
                    }
                    Loader {
                        id: editorSlot
                        width: parent.width
                        active: entry.isEdited
                        visible: active
                        source: "ShieldRuleEditor.qml"
                    }
                    Binding { target: editorSlot.item; property: "width"; value: entry.width; when: editorSlot.item !== null }
                    Binding { target: editorSlot.item; property: "shield"; value: cardView.shield; when: editorSlot.item !== null }
                    Binding { target: editorSlot.item; property: "ruleID"; value: entry.ruleId; when: editorSlot.item !== null }
                    Connections {
                        target: editorSlot.item
                        ignoreUnknownSignals: true
                        function onClose() { card.closeEditor() }
                    }
                }
            }
            ShieldButton {
                objectName: "addList"
                visible: !card.adding
                title: qsTr("Add a list")
                symbol: "plus"
                style: "quiet"
                onClicked: card.add()
            }
            Loader {
                id: newListSlot
                objectName: "newListSlot"
                width: column.width
                active: card.adding
                visible: active
                source: "ShieldRuleEditor.qml"
            }
            Binding { target: newListSlot.item; property: "width"; value: column.width; when: newListSlot.item !== null }
            Binding { target: newListSlot.item; property: "isNew"; value: true; when: newListSlot.item !== null }
            Binding { target: newListSlot.item; property: "shield"; value: cardView.shield; when: newListSlot.item !== null }
            Connections {
                target: newListSlot.item
                ignoreUnknownSignals: true
                function onClose() { card.closeEditor() }
            }
        }
        ShieldHairLine { width: column.width }

        NotificationsRows {
            objectName: "notificationsRows"
            width: column.width
            card: card
        }
        ShieldHairLine { width: column.width }

        Column {
            objectName: "sitesSection"
            width: column.width
            spacing: 10
            ShieldSettingRow {
                objectName: "sitesRow"
                width: column.width
                title: qsTr("Block sites")
                detail: card.sitesDetail
                Row {
                    ShieldSwitch {
                        objectName: "sitesSwitch"
                        visible: card.siteBlocking
                        checked: true
                        help: qsTr("Block sites")
                        onToggled: card.turnOffSites()
                    }
                    ShieldButton {
                        objectName: "sitesTurnOn"
                        visible: !card.siteBlocking
                        title: qsTr("Turn on")
                        style: "secondary"
                        onClicked: card.explainSites()
                    }
                }
            }
            Rectangle {
                objectName: "explainBox"
                visible: card.showExplain
                width: column.width
                implicitHeight: explain.implicitHeight + 28
                radius: 14
                color: Qt.rgba(1, 1, 1, 0.05)
                Column {
                    id: explain
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 10
                    Text {
                        width: parent.width
                        text: qsTr("To block sites, Quelby reads the address of the front tab in Chromium, Chrome, Brave, Edge or Firefox.")
                        font: Typo.make(13, 600)
                        color: Colors.label
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        width: parent.width
                        text: qsTr("Your browser asks once, when Quelby's extension is added to it. Quelby looks only while "
                                   + "a list with sites is active and that browser is in front. It reads the address only, "
                                   + "nothing else on the page, and sends nothing anywhere.")
                        font: Typo.make(12.5, 400)
                        color: Colors.secondary
                        wrapMode: Text.WordWrap
                    }
                    Row {
                        spacing: 10
                        ShieldButton {
                            objectName: "continueSites"
                            title: qsTr("Continue")
                            style: "primary"
                            onClicked: card.continueSites()
                        }
                        ShieldButton {
                            objectName: "notNow"
                            title: qsTr("Not now")
                            style: "quiet"
                            onClicked: card.notNow()
                        }
                    }
                }
            }
            Rectangle {
                objectName: "browserStates"
                visible: card.siteBlocking
                width: column.width
                implicitHeight: browserColumn.implicitHeight + 28
                radius: 14
                color: Qt.rgba(1, 1, 1, 0.05)
                Column {
                    id: browserColumn
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 8
                    Repeater {
                        model: card.browsers
                        delegate: Item {
                            id: browserRow
                            required property string name
                            required property string icon
                            required property string status
                            required property color dot
                            required property color textColor
                            width: browserColumn.width
                            height: 22
                            Row {
                                spacing: 10
                                anchors.verticalCenter: parent.verticalCenter
                                Item {
                                    width: 22
                                    height: 22
                                    AppIconView {
                                        visible: browserRow.icon !== ""
                                        icon: browserRow.icon
                                        size: 22
                                    }
                                    SystemGlyph {
                                        visible: browserRow.icon === ""
                                        anchors.centerIn: parent
                                        name: "globe"
                                        size: 14
                                        weight: 600
                                        color: Colors.secondary
                                    }
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: browserRow.name
                                    font: Typo.make(13, 500)
                                    color: Colors.label
                                }
                            }
                            Row {
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 7
                                    height: 7
                                    radius: 3.5
                                    color: browserRow.dot
                                }
                                Text {
                                    objectName: "browserStatus"
                                    text: browserRow.status
                                    font: Typo.make(12.5, 500)
                                    color: browserRow.textColor
                                }
                            }
                        }
                    }
                    Column {
                        objectName: "deniedNote"
                        visible: card.anyDenied
                        width: parent.width
                        spacing: 8
                        Text {
                            width: parent.width
                            text: qsTr("Your browser says no. Allow Quelby's extension in the browser's extension settings. "
                                       + "App blocking keeps working meanwhile.")
                            font: Typo.make(12.5, 400)
                            color: Colors.secondary
                            wrapMode: Text.WordWrap
                        }
                        ShieldButton {
                            title: qsTr("Open extension settings")
                            symbol: "arrow.up.forward.app"
                            style: "secondary"
                            onClicked: card.openBrowserSettings()
                        }
                    }
                    Row {
                        spacing: 10
                        ShieldButton {
                            objectName: "checkBrowsers"
                            title: qsTr("Check again")
                            style: "quiet"
                            onClicked: card.checkBrowsers()
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Checking never shows a browser window.")
                            font: Typo.make(11.5, 400)
                            color: Colors.tertiary
                        }
                    }
                }
            }
        }
        Text {
            objectName: "blocksToday"
            visible: card.blocksText !== ""
            text: card.blocksText
            font: Typo.make(12, 400)
            color: Colors.tertiary
        }
    }
}
