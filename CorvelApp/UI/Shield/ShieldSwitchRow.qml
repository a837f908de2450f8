import QtQuick

// A settings row whose control is a switch tinted with the accent colour.
ShieldSettingRow {
    id: row
    property bool checked: false
    signal toggled(bool on)

    opacity: enabled ? 1 : 0.5
    ShieldSwitch {
        objectName: "rowSwitch"
        checked: row.checked
        help: row.title
        enabled: row.enabled
        onToggled: on => row.toggled(on)
    }
}
