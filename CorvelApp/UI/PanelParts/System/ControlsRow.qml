import Quelby.Kit
import Quelby.Modules
import QtQuick

// The system page's eight quick controls, sharing the row's width equally.
Row {
    id: row
    property SystemState system: null
    readonly property real tileWidth: width / 8

    HubToggle {
        objectName: "toggleWifi"
        width: row.tileWidth
        symbol: "wifi"
        label: qsTr("Wi-Fi")
        caption: qsTr("Wi-Fi")
        on: row.system !== null && row.system.wifiOn
        tint: Colors.accent
        onActivated: row.system.toggleWifi()
    }
    HubToggle {
        objectName: "toggleBluetooth"
        width: row.tileWidth
        symbol: "bluetooth"
        label: qsTr("Bluetooth")
        caption: qsTr("Bluetooth")
        on: row.system !== null && row.system.bluetoothOn
        tint: Colors.accent
        onActivated: row.system.toggleBluetooth()
    }
    HubToggle {
        objectName: "toggleDark"
        width: row.tileWidth
        symbol: on ? "moon.fill" : "sun.max.fill"
        label: qsTr("Dark Mode")
        caption: qsTr("Dark")
        on: row.system !== null && row.system.darkMode
        tint: Colors.plum
        available: row.system !== null && row.system.canSwitchDarkMode
        onActivated: row.system.toggleDarkMode()
    }
    HubToggle {
        objectName: "toggleAwake"
        width: row.tileWidth
        symbol: "cup.and.saucer.fill"
        label: qsTr("Keep Awake")
        caption: qsTr("Awake")
        on: row.system !== null && row.system.keepAwake
        tint: Colors.sun
        onActivated: row.system.toggleKeepAwake()
    }
    HubToggle {
        objectName: "toggleMute"
        width: row.tileWidth
        symbol: on ? "speaker.slash.fill" : "speaker.wave.2.fill"
        label: qsTr("Mute")
        caption: qsTr("Mute")
        on: row.system !== null && row.system.isMuted
        tint: Colors.coral
        onActivated: row.system.toggleMute()
    }
    HubToggle {
        objectName: "toggleShare"
        width: row.tileWidth
        symbol: "antenna.radiowaves.left.and.right"
        label: qsTr("Nearby Sharing")
        caption: qsTr("Share")
        tint: Colors.teal
        available: row.system !== null && row.system.canShareNearby
        onActivated: row.system.openNearbySharing()
    }
    HubToggle {
        objectName: "toggleLock"
        width: row.tileWidth
        symbol: "lock.fill"
        label: qsTr("Lock Screen")
        caption: qsTr("Lock")
        tint: Colors.gray
        onActivated: row.system.lockScreen()
    }
    HubToggle {
        objectName: "toggleSettings"
        width: row.tileWidth
        symbol: "gearshape.fill"
        label: qsTr("Settings")
        caption: qsTr("Settings")
        tint: Colors.gray
        onActivated: row.system.openSettings()
    }
}
