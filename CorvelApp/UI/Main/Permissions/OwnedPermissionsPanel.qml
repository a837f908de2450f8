import Quelby.Main
import Quelby.Modules
import QtQuick

// The permissions list over a model of its own, with "Allow everything".
PermissionsList {
    id: panel
    property PermissionCenter center: null
    model: PermissionsModel {
        center: panel.center
    }
    showsAllowAll: true
}
