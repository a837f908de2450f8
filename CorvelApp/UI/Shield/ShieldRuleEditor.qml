pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Shield
import Quelby.Modules
import QtQuick

// The form in which one blocking list is made or changed, shown in place of
// its row: name, mode, apps (with the app picker), sites, its deep-focus and
// strict switches, its schedule and what happens to a blocked app. Every
// control changes only the draft; "Done" saves it, "Delete list" removes the
// list, "Cancel" drops the draft; each then closes the editor.
Rectangle {
    id: editor
    property ShieldEngine shield: null
    // The list edited; empty for a new one.
    property string ruleID: ""
    property bool isNew: false
    readonly property RuleDraft draft: draft
    signal close()

    implicitHeight: form.implicitHeight + 32
    radius: 14
    color: Qt.rgba(1, 1, 1, 0.06)
    border.width: 1
    border.color: Qt.rgba(Colors.lime.r, Colors.lime.g, Colors.lime.b, 0.30)

    RuleDraft {
        id: draft
        shield: editor.shield
        ruleID: editor.ruleID
        startsNew: editor.isNew
    }

    component Caption: Text {
        font: Typo.make(12, 600)
        color: Colors.secondary
    }
    component Chip: Rectangle {
        id: chip
        property string label: ""
        property real leading: 9
        default property alias lead: leadSlot.data
        signal remove()
        implicitWidth: chipRow.implicitWidth + leading + 5
        implicitHeight: 28
        radius: 14
        color: Qt.rgba(1, 1, 1, 0.08)
        Row {
            id: chipRow
            x: chip.leading
            anchors.verticalCenter: parent.verticalCenter
            spacing: 7
            Item {
                id: leadSlot
                anchors.verticalCenter: parent.verticalCenter
                width: childrenRect.width
                height: childrenRect.height
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.label
                font: Typo.make(12.5, 600)
                color: Colors.label
                maximumLineCount: 1
            }
            PressStyle {
                objectName: "removeChip"
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                Accessible.name: qsTr("Remove")
                contentItem: SystemGlyph {
                    name: "xmark"
                    size: 9
                    weight: 700
                    color: Colors.secondary
                }
                onClicked: chip.remove()
            }
        }
    }

    Column {
        id: form
        x: 16
        y: 16
        width: editor.width - 32
        spacing: 14

        Column {
            width: form.width
            spacing: 7
            Caption { text: qsTr("Name") }
            Rectangle {
                width: form.width
                height: 32
                radius: 10
                color: Qt.rgba(1, 1, 1, 0.07)
                TextInput {
                    id: nameInput
                    objectName: "nameField"
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    verticalAlignment: TextInput.AlignVCenter
                    text: draft.name
                    font: Typo.make(13.5, 500)
                    color: Colors.label
                    clip: true
                    onTextEdited: draft.name = text
                    Text {
                        visible: nameInput.text === ""
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Name")
                        font: nameInput.font
                        color: Colors.tertiary
                    }
                }
            }
        }

        Column {
            width: form.width
            spacing: 7
            Caption { text: qsTr("Mode") }
            HubSegments {
                objectName: "modeSwitch"
                width: Math.min(form.width, 320)
                items: [{ id: RuleDraft.Block, title: qsTr("Block these") },
                        { id: RuleDraft.AllowOnly, title: qsTr("Allow only these") }]
                selected: draft.mode
                onPick: id => draft.mode = id
            }
            Text {
                objectName: "allowOnlyNote"
                visible: draft.mode === RuleDraft.AllowOnly
                width: form.width
                topPadding: -1
                text: qsTr("Your file manager, the desktop's settings and Quelby are always allowed. An empty list blocks nothing.")
                font: Typo.make(12, 400)
                color: Colors.secondary
                wrapMode: Text.WordWrap
            }
        }

        Column {
            objectName: "appsEditor"
            width: form.width
            spacing: 7
            Caption { text: qsTr("Apps") }
            Column {
                width: form.width
                spacing: 8
                Flow {
                    visible: draft.apps.length > 0
                    width: form.width
                    spacing: 8
                    Repeater {
                        model: draft.apps
                        delegate: Chip {
                            id: appChip
                            required property string modelData
                            objectName: "appChip"
                            label: draft.appName(modelData)
                            onRemove: draft.removeApp(modelData)
                            AppIconView {
                                icon: draft.appIcon(appChip.modelData)
                                size: 18
                            }
                        }
                    }
                }
                Row {
                    spacing: 10
                    PressStyle {
                        id: pickButton
                        objectName: "pickApps"
                        height: 30
                        leftPadding: 13
                        rightPadding: 13
                        pressScale: 0.97
                        Accessible.name: draft.picking ? qsTr("Close the list") : qsTr("Add apps")
                        background: Rectangle {
                            radius: 15
                            color: Qt.rgba(1, 1, 1, 0.10)
                            border.width: 1
                            border.color: Qt.rgba(1, 1, 1, 0.10)
                        }
                        contentItem: Row {
                            spacing: 6
                            SystemGlyph {
                                anchors.verticalCenter: parent.verticalCenter
                                name: draft.picking ? "chevron.up" : "plus"
                                size: 11
                                weight: 700
                                color: Colors.label
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: draft.picking ? qsTr("Close the list") : qsTr("Add apps")
                                font: Typo.make(13, 600)
                                color: Colors.label
                            }
                        }
                        onClicked: draft.picking = !draft.picking
                    }
                    PressStyle {
                        objectName: "chooseFile"
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.name: qsTr("Choose a file…")
                        contentItem: Text {
                            text: qsTr("Choose a file…")
                            font: Typo.make(12.5, 600)
                            color: Colors.secondary
                        }
                        onClicked: draft.chooseApps()
                    }
                    Text {
                        visible: draft.apps.length === 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("None yet")
                        font: Typo.make(12, 400)
                        color: Colors.tertiary
                    }
                }
                Loader {
                    id: pickerSlot
                    objectName: "pickerSlot"
                    active: draft.picking
                    visible: active
                    width: form.width
                    source: "InstalledAppPicker.qml"
                }
                Binding { target: pickerSlot.item; property: "draft"; value: draft; when: pickerSlot.item !== null }
                Binding { target: pickerSlot.item; property: "width"; value: form.width; when: pickerSlot.item !== null }
            }
        }

        Column {
            objectName: "sitesEditor"
            width: form.width
            spacing: 7
            Caption { text: qsTr("Sites") }
            Column {
                width: form.width
                spacing: 8
                Flow {
                    visible: draft.sites.length > 0
                    width: form.width
                    spacing: 8
                    Repeater {
                        model: draft.sites
                        delegate: Chip {
                            id: siteChip
                            required property string modelData
                            objectName: "siteChip"
                            leading: 10
                            label: modelData
                            onRemove: draft.removeSite(modelData)
                            SiteLogo {
                                host: siteChip.modelData
                                size: 16
                            }
                        }
                    }
                }
                Text {
                    topPadding: 2
                    text: qsTr("Popular")
                    font: Typo.make(11.5, 600)
                    color: Colors.tertiary
                }
                Flow {
                    width: form.width
                    spacing: 8
                    Repeater {
                        model: ShieldViews.popular
                        delegate: PressStyle {
                            id: popular
                            required property var modelData
                            readonly property bool on: draft.sites.indexOf(modelData.host) >= 0
                            objectName: "popular_" + modelData.host
                            height: 28
                            leftPadding: 10
                            rightPadding: 10
                            pressScale: 0.97
                            Accessible.name: modelData.name + ", " + (on ? qsTr("blocked") : qsTr("not blocked"))
                            background: Rectangle {
                                radius: 14
                                color: popular.on ? Colors.accent : Qt.rgba(1, 1, 1, 0.08)
                            }
                            contentItem: Row {
                                spacing: 6
                                SiteLogo {
                                    anchors.verticalCenter: parent.verticalCenter
                                    host: popular.modelData.host
                                    size: 16
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: popular.modelData.name
                                    font: Typo.make(12.5, 600)
                                    color: popular.on ? Colors.ink : Colors.label
                                }
                                SystemGlyph {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: popular.on ? "checkmark" : "plus"
                                    size: 9
                                    weight: 700
                                    color: popular.on ? Colors.ink : Colors.secondary
                                }
                            }
                            onClicked: draft.toggleSite(modelData.host)
                        }
                    }
                }
                Row {
                    spacing: 8
                    Rectangle {
                        width: Math.min(260, form.width - 90)
                        height: 32
                        radius: 10
                        color: Qt.rgba(1, 1, 1, 0.07)
                        TextInput {
                            id: siteInput
                            objectName: "siteField"
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            verticalAlignment: TextInput.AlignVCenter
                            text: draft.siteText
                            font: Typo.make(13, 400)
                            color: Colors.label
                            clip: true
                            onTextEdited: draft.siteText = text
                            onAccepted: draft.addSite()
                            Text {
                                visible: siteInput.text === ""
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTr("Add a site, like example.com")
                                font: siteInput.font
                                color: Colors.tertiary
                            }
                        }
                    }
                    ShieldButton {
                        objectName: "addSite"
                        anchors.verticalCenter: parent.verticalCenter
                        title: qsTr("Add")
                        style: "quiet"
                        onClicked: draft.addSite()
                    }
                }
                Text {
                    width: form.width
                    text: qsTr("A site covers its subpages too, so example.com also blocks mail.example.com.")
                    font: Typo.make(12, 400)
                    color: Colors.tertiary
                    wrapMode: Text.WordWrap
                }
            }
        }

        ShieldHairLine { width: form.width }

        ShieldSwitchRow {
            objectName: "useForDeep"
            width: form.width
            title: qsTr("Use for Deep focus")
            detail: qsTr("This list applies to every tree you plant while Deep focus is on.")
            checked: draft.useForDeep
            onToggled: on => draft.useForDeep = on
        }
        ShieldSwitchRow {
            objectName: "strictRow"
            visible: draft.useForDeep
            width: form.width
            title: qsTr("Strict")
            detail: qsTr("No Open anyway. Giving up takes a 2 second hold. Quitting Quelby withers the tree.")
            checked: draft.strict
            onToggled: on => draft.strict = on
        }
        ShieldSwitchRow {
            objectName: "scheduledRow"
            width: form.width
            title: qsTr("Run on a schedule")
            detail: qsTr("Active at these times without a session, and your trees are not affected.")
            checked: draft.scheduled
            onToggled: on => draft.scheduled = on
        }
        Column {
            objectName: "scheduleEditor"
            visible: draft.scheduled
            x: 2
            width: form.width - 2
            spacing: 10
            Row {
                spacing: 6
                Repeater {
                    model: ["S", "M", "T", "W", "T", "F", "S"]
                    delegate: PressStyle {
                        id: dayButton
                        required property string modelData
                        required property int index
                        readonly property int day: index + 1
                        readonly property bool on: draft.revision >= 0 && draft.hasDay(day)
                        objectName: "day" + day
                        width: 30
                        height: 30
                        pressScale: 0.92
                        Accessible.name: ShieldViews.weekdayName(day)
                        Accessible.selected: on
                        background: Rectangle {
                            radius: 15
                            color: dayButton.on ? Colors.lime : Qt.rgba(1, 1, 1, 0.08)
                        }
                        contentItem: Text {
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: dayButton.modelData
                            font: Typo.make(12, 700)
                            color: dayButton.on ? Colors.ink : Colors.secondary
                        }
                        onClicked: draft.toggleDay(day)
                    }
                }
            }
            Row {
                spacing: 10
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("From")
                    font: Typo.make(13, 400)
                    color: Colors.secondary
                }
                ShieldTimeField {
                    objectName: "startTime"
                    minutes: draft.start
                    onPicked: minute => draft.start = minute
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("to")
                    font: Typo.make(13, 400)
                    color: Colors.secondary
                }
                ShieldTimeField {
                    objectName: "endTime"
                    minutes: draft.end
                    onPicked: minute => draft.end = minute
                }
            }
            Text {
                objectName: "nextMorning"
                visible: draft.endsNextMorning
                text: qsTr("Ends the next morning.")
                font: Typo.make(12, 400)
                color: Colors.tertiary
            }
        }
        ShieldSettingRow {
            objectName: "actionRow"
            width: form.width
            title: qsTr("When a blocked app opens")
            detail: draft.appAction === RuleDraft.Quit
                    ? qsTr("It is quit on the third try within 10 seconds. It may ask you to save first.")
                    : qsTr("It is hidden, and you go back to what you were doing.")
            HubSegments {
                width: 170
                items: [{ id: RuleDraft.Hide, title: qsTr("Hide it") }, { id: RuleDraft.Quit, title: qsTr("Quit it") }]
                selected: draft.appAction
                onPick: id => draft.appAction = id
            }
        }
        Text {
            objectName: "unusableWarning"
            visible: !draft.usable
            width: form.width
            text: qsTr("Choose Deep focus, a schedule, or both. A list with neither never applies.")
            font: Typo.make(12.5, 400)
            color: Colors.sun
            wrapMode: Text.WordWrap
        }
        Item {
            width: form.width
            height: 28
            Row {
                spacing: 10
                ShieldButton {
                    objectName: "doneButton"
                    title: qsTr("Done")
                    style: "primary"
                    enabled: draft.usable
                    opacity: enabled ? 1 : 0.45
                    onClicked: {
                        draft.save()
                        editor.close()
                    }
                }
                ShieldButton {
                    objectName: "cancelButton"
                    title: qsTr("Cancel")
                    style: "quiet"
                    onClicked: editor.close()
                }
            }
            ShieldButton {
                objectName: "deleteButton"
                anchors.right: parent.right
                visible: !draft.isNew
                title: qsTr("Delete list")
                style: "danger"
                onClicked: {
                    draft.remove()
                    editor.close()
                }
            }
        }
    }
}
