import Quelby.Kit
import QtQuick

// The rounded card of the main window's garden and focus sections: the
// content padded on every edge and as wide as the card, over the card's
// chrome (a green wash and outline when `wash`).
Item {
    id: card
    required property bool wash
    required property real padding
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width + 2 * padding
    implicitHeight: holder.childrenRect.height + 2 * padding

    GardenCardChrome {
        objectName: "gardenCardChrome"
        anchors.fill: parent
        wash: card.wash
    }
    Item {
        id: holder
        objectName: "gardenCardContent"
        anchors.fill: parent
        anchors.margins: card.padding
    }
}
