pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import Quelby.Modules
import QtQuick

// The Settings section: every global switch in one column of cards. Each card
// is a thin view over state its owner keeps; the page's own state is the
// three switch boxes seeded when it is made and the reset's arming.
MainPage {
    id: page
    objectName: "settingsSection"
    required property MainContext context
    // The live-alert centre, when the app has one: its card shows then.
    readonly property var states: context.model.features
    property var liveCenter: states.live ?? null

    readonly property LoginItem loginItem: context.loginItem
    readonly property AIClient ai: context.model.features.ai

    // The keyboard shortcuts: title, detail, key caps, global key id (0: none).
    readonly property var keys: [
        { title: "Search and commands", detail: "Open the command bar from anywhere.", caps: Kit.keyCaps(Kit.paletteKeys), id: 1 },
        { title: "Talk to Pemble", detail: "Starts a voice request.", caps: Kit.keyCaps(Kit.talkKeys), id: 2 },
        { title: "Settings", detail: "Opens this section.", caps: Kit.keyCaps(Kit.settingsKeys), id: 0 },
        { title: "Quelby window", detail: "Brings this window forward.", caps: Kit.keyCaps(Kit.mainWindowKeys), id: 0 },
        { title: "Close corvel or Customize", detail: "While the corvel is open.", caps: ["Esc"], id: 0 }
    ]

    title: "Settings"
    maxWidth: 760
    side: 28

    SettingsModel {
        id: settings
        context: page.context
    }
    Field { id: resetArmed; value: false }
    Field { id: aiOn; value: settings.aiEnabled() }
    Field { id: offerOn; value: settings.offersClipboard() }
    Timer {
        id: resetDisarm
        objectName: "resetDisarm"
        interval: 3000
        onTriggered: resetArmed.value = false
    }

    Component.onCompleted: page.loginItem.refresh()

    Column {
        objectName: "settingsCards"
        width: parent.width
        spacing: 14

        // Stored settings or documents that could not be read or written.
        Text {
            objectName: "storageProblems"
            visible: settings.problems !== ""
            width: parent.width
            text: settings.problems
            font: Typo.make(12.5, 500)
            color: Colors.coral
            wrapMode: Text.WordWrap
        }

        SettingsCard {
            objectName: "generalCard"
            caption: "General"
            SwitchRow {
                objectName: "openAtLogin"
                width: parent.width
                title: "Open at login"
                detail: page.loginItem.needsApproval
                        ? "Approve Quelby in your desktop's startup applications."
                        : "Start the corvel when you log in. The window stays closed until you open it."
                checked: page.loginItem.enabled
                onToggled: on => page.loginItem.decide(on)
            }
            HairLine {}
            SwitchRow {
                objectName: "showInDock"
                width: parent.width
                title: "Show in the task bar"
                detail: "Off keeps Quelby in the tray only. The corvel and this window still work."
                checked: page.context.showInDock
                onToggled: on => page.context.setShowInDock(on)
            }
            HairLine {}
            SettingRow {
                objectName: "openTheCorvel"
                width: parent.width
                title: "Open the corvel"
                detail: "When the pointer rests on the notch, or only when you click it."
                Row {
                    spacing: 6
                    ChoicePill {
                        objectName: "onHover"
                        title: "On hover"
                        selected: settings.openOnHover
                        onClicked: settings.openOnHover = true
                    }
                    ChoicePill {
                        objectName: "onClick"
                        title: "On click"
                        selected: !settings.openOnHover
                        onClicked: settings.openOnHover = false
                    }
                }
            }
            HairLine {}
            SwitchRow {
                objectName: "peekOnHover"
                width: parent.width
                title: "Peek on hover"
                detail: "The corvel swells a little when the pointer nears it."
                checked: settings.peekOnHover
                onToggled: on => settings.peekOnHover = on
            }
            HairLine {}
            SwitchRow {
                objectName: "sounds"
                width: parent.width
                title: "Sounds"
                detail: "Soft clicks and chimes in the corvel."
                checked: settings.sounds
                onToggled: on => settings.sounds = on
            }
        }

        SettingsCard {
            objectName: "permissionsCard"
            caption: "Permissions"
            Text {
                width: parent.width
                text: "See once what Quelby may use on this computer. Quelby never asks again, so nothing pops up in the middle of your work."
                font: Typo.make(12.5, 400)
                color: Ink.dim
                wrapMode: Text.WordWrap
            }
            OwnedPermissionsPanel {
                objectName: "permissionsPanel"
                visible: page.context.permissions !== null
                width: parent.width
                center: page.context.permissions
            }
            Text {
                objectName: "noPermissions"
                visible: page.context.permissions === null
                width: parent.width
                text: "This run of Quelby does not read what the desktop allows."
                font: Typo.make(11.5, 400)
                color: Ink.faint
                wrapMode: Text.WordWrap
            }
        }

        SettingsCard {
            objectName: "trayCard"
            caption: "Tray"
            SwitchRow {
                objectName: "clipboardOffer"
                width: parent.width
                title: "Ask what to do with a copied image or file"
                detail: "When you copy an image, a screenshot or files, the corvel offers to keep them in the Tray or save them to a folder you choose. You can also drag any item out of the Tray into another app."
                checked: offerOn.value
                onToggled: on => {
                    offerOn.value = on
                    settings.setOffersClipboard(on)
                }
            }
        }

        SettingsCard {
            id: aiCard
            objectName: "aiCard"
            caption: "AI helper"
            readonly property var state: settings.aiState(page.ai.enabled, page.ai.ready)
            SwitchRow {
                objectName: "planWithAI"
                width: parent.width
                title: "Plan with AI"
                detail: aiCard.state.detail
                checked: aiOn.value
                onToggled: on => {
                    aiOn.value = on
                    settings.setAiEnabled(on)
                }
            }
            Row {
                spacing: 8
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 5
                    SystemGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        name: aiCard.state.ready ? "checkmark.circle.fill" : "minus.circle"
                        size: 12
                        weight: 600
                        color: aiCard.state.ready ? Colors.accent : Ink.faint
                    }
                    Text {
                        objectName: "aiStatus"
                        text: aiCard.state.status
                        font: Typo.make(12.5, 600)
                        color: aiCard.state.ready ? Colors.accent : Ink.faint
                    }
                }
                Text {
                    objectName: "aiModel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Model: " + settings.aiModel
                    font: Typo.make(11.5, 400)
                    color: Ink.faint
                }
            }
        }

        GoogleAlertsCard {
            visible: center !== null && center !== undefined
            center: page.liveCenter
            hasSources: settings.googleAlertSources
        }

        SettingsCard {
            objectName: "yourDataCard"
            caption: "Your data"
            Text {
                width: parent.width
                text: "Everything lives on this computer. Export copies your tasks, notes, plans, focus history and Shield lists into a folder you choose."
                font: Typo.make(12.5, 400)
                color: Ink.dim
                wrapMode: Text.WordWrap
            }
            Row {
                spacing: 10
                MainButton {
                    objectName: "exportData"
                    title: "Export my data"
                    symbol: "square.and.arrow.up"
                    compact: true
                    onClicked: settings.exportData()
                }
                MainButton {
                    objectName: "showDataFolder"
                    title: "Show data folder"
                    compact: true
                    onClicked: settings.showDataFolder(false)
                }
            }
            Text {
                objectName: "exportMessage"
                visible: settings.exportMessage !== ""
                width: parent.width
                text: settings.exportMessage
                font: Typo.make(12, 500)
                color: settings.exportFailed ? Colors.coral : Ink.dim
                wrapMode: Text.WordWrap
            }
        }

        SettingsCard {
            id: hotkeysCard
            objectName: "hotkeysCard"
            caption: "Hotkeys"
            Repeater {
                model: page.keys
                delegate: Column {
                    id: key
                    required property var modelData
                    required property int index
                    width: hotkeysCard.width - 32
                    spacing: 12
                    HairLine { visible: key.index > 0 }
                    SettingRow {
                        objectName: "hotkey_" + key.index
                        width: parent.width
                        title: key.modelData.title
                        detail: {
                            // Read again whenever the report changes.
                            const failed = page.context.hotKeys ? page.context.hotKeys.failed : ({})
                            const problem = failed !== undefined ? settings.hotKeyDetail(key.modelData.id) : ""
                            return problem === "" ? key.modelData.detail : key.modelData.detail + " " + problem
                        }
                        Row {
                            spacing: 4
                            Repeater {
                                model: key.modelData.caps
                                delegate: KeyCap {
                                    required property string modelData
                                    text: modelData
                                }
                            }
                        }
                    }
                }
            }
        }

        SettingsCard {
            objectName: "appearanceCard"
            caption: "Appearance"
            SettingRow {
                width: parent.width
                title: "Dark by design"
                detail: "The corvel is black to blend into the notch, and this window follows the Quelby dark theme."
            }
            HairLine {}
            SettingRow {
                objectName: "reduceMotion"
                width: parent.width
                title: "Reduce motion"
                detail: Motion.reduced
                        ? "On in your desktop. Springs and page slides become quick fades."
                        : "Follows your desktop. Turn off animations in its accessibility settings and the corvel uses quick fades instead of springs."
                MainButton {
                    objectName: "accessibilitySettings"
                    title: "Accessibility settings"
                    compact: true
                    onClicked: settings.openAccessibilitySettings()
                }
            }
        }

        SettingsCard {
            objectName: "privacyCard"
            caption: "Privacy"
            Text {
                text: "What Quelby keeps on this computer:"
                font: Typo.make(13, 600)
                color: Ink.text
            }
            Column {
                width: parent.width
                spacing: 7
                Bullet { width: parent.width; text: "Usage time: seconds you were active and seconds the corvel was open, per day. No app names, no screen content, no keystrokes." }
                Bullet { width: parent.width; text: "Your corvel layout and these settings, in your settings folder." }
                Bullet { width: parent.width; text: "Your notes, in Quelby's data folder." }
                Bullet { width: parent.width; text: "Your sign-in token and connected accounts, encrypted on this computer." }
            }
            Text {
                width: parent.width
                text: "The per-day usage seconds also go to your account so the chart here and on the website matches."
                font: Typo.make(12, 400)
                color: Ink.dim
                wrapMode: Text.WordWrap
            }
            Row {
                spacing: 10
                MainButton {
                    objectName: "privacyPolicy"
                    title: "Privacy policy"
                    symbol: "arrow.up.right"
                    compact: true
                    onClicked: page.context.openUrl(settings.privacyPage())
                }
                MainButton {
                    objectName: "privacyDataFolder"
                    title: "Show data folder"
                    compact: true
                    onClicked: settings.showDataFolder(true)
                }
            }
        }

        SettingsCard {
            objectName: "aboutCard"
            caption: "Updates and about"
            Row {
                spacing: 14
                AppLogo {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 52
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Text {
                        text: "Quelby"
                        font: Typo.make(16, 700)
                        color: Ink.text
                    }
                    Text {
                        objectName: "versionLine"
                        text: "Version " + settings.version + ", build " + settings.build
                        font: Typo.make(12.5, 400)
                        color: Ink.dim
                    }
                    Text {
                        text: "Quelby does not update itself yet. Get the newest version from the website."
                        font: Typo.make(12, 400)
                        color: Ink.faint
                    }
                }
            }
            Flow {
                width: parent.width
                spacing: 10
                MainButton {
                    objectName: "latestVersion"
                    title: "Get latest version"
                    symbol: "arrow.down.circle"
                    style: MainButtonStyle.Primary
                    compact: true
                    onClicked: page.context.openUrl(settings.downloadPage())
                }
                MainButton {
                    objectName: "website"
                    title: "Website"
                    compact: true
                    onClicked: page.context.openUrl(settings.website())
                }
                MainButton {
                    objectName: "supportMail"
                    title: settings.supportMail
                    symbol: "envelope"
                    compact: true
                    onClicked: page.context.openUrl(settings.mailSupport())
                }
            }
        }

        SettingsCard {
            objectName: "resetCard"
            caption: "Reset"
            SettingRow {
                width: parent.width
                title: "Reset all settings"
                detail: "Puts the corvel layout, the task bar choice and the remembered window section back to the defaults. Your account and notes stay."
                MainButton {
                    objectName: "resetButton"
                    title: resetArmed.value ? "Click again to reset" : "Reset all settings"
                    style: MainButtonStyle.Danger
                    compact: true
                    onClicked: {
                        if (resetArmed.value) {
                            resetArmed.value = false
                            page.context.resetAllSettings()
                        } else {
                            resetArmed.value = true
                            resetDisarm.restart()
                        }
                    }
                }
            }
        }
    }
}
