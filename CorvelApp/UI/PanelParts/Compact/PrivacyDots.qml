import Quelby.Kit
import QtQuick

// A green dot while a camera is in use and an orange one while the
// microphone is, breathing; a dot whose flag is off is left out.
Row {
    id: dots
    property bool camera: false
    property bool mic: false
    spacing: 4

    Rectangle {
        objectName: "cameraDot"
        visible: dots.camera
        width: 7
        height: 7
        radius: 3.5
        color: Colors.green
    }
    Rectangle {
        objectName: "micDot"
        visible: dots.mic
        width: 7
        height: 7
        radius: 3.5
        color: Colors.orange
    }
    SymbolBreathe { target: dots; active: true }
}
