import QtQuick

// A loader that makes its item the first time it is wanted and keeps it, so
// a view on its way out still draws what it showed. renew() makes it anew.
Loader {
    id: loader
    property bool wanted: false

    active: false
    onWantedChanged: if (wanted) active = true
    Component.onCompleted: if (wanted) active = true

    function renew() {
        if (!active)
            return
        active = false
        active = true
    }
}
