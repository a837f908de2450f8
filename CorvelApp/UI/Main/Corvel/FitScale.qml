import QtQuick

// Shows its content laid out at `natural` size, scaled about the centre to
// fit the space it is given (never above `maxScale`), centred.
Item {
    id: fit
    property size natural: Qt.size(1, 1)
    property real maxScale: 1
    default property alias content: holder.data

    readonly property real factor: Math.min(height / Math.max(1, natural.height),
                                            Math.min(width / Math.max(1, natural.width), maxScale))

    Item {
        id: holder
        objectName: "fitHolder"
        width: fit.natural.width
        height: fit.natural.height
        anchors.centerIn: parent
        scale: fit.factor
    }
}
