import Quelby.Kit
import QtQuick
import Quelby.Panel

// The open panel's content: the hub header across the notch band, the
// current page in its 212-point band (sliding in the direction of the page
// change and following a trackpad swipe), and the page switcher below.
Item {
    id: pages
    // The CorvelViewState of the panel.
    property QtObject view: null

    readonly property real notchHeight: view ? view.notch.height : 0

    HubHeader {
        objectName: "hubHeader"
        view: pages.view
        anchors.horizontalCenter: parent.horizontalCenter
        width: implicitWidth
        height: implicitHeight
    }

    Item {
        id: band
        objectName: "pageBand"
        y: pages.notchHeight
        width: pages.width
        height: 212
        clip: true

        Item {
            id: slot
            objectName: "pageSlot"
            x: (band.width - width) / 2 + (pages.view ? pages.view.swipeOffset : 0)
            y: 8
            width: pages.view ? pages.view.pageWidth : 0
            height: 204
        }

        property Item current: null
        property int shown: -1

        // The page's identity is the page: a change replaces the page view.
        function show() {
            if (!pages.view || pages.view.page === shown)
                return
            const first = shown < 0
            shown = pages.view.page
            const old = current
            current = pageFrame.createObject(slot, { page: shown, width: Qt.binding(() => slot.width), height: 204 })
            current.objectName = "page" + shown
            if (!first)
                current.enter(pages.view.pageInsertDx, pages.view.pageInsert)
            if (old) {
                old.objectName = "leavingPage"
                old.gone.connect(() => old.destroy())
                old.leave(pages.view.pageRemoveDx, pages.view.pageRemove)
            }
        }
        Connections {
            target: pages.view
            function onChanged() { band.show() }
        }
        Component.onCompleted: show()
    }
    onViewChanged: band.show()

    Component {
        id: pageFrame
        PageFrame {}
    }

    HubSwitcher {
        objectName: "hubSwitcher"
        view: pages.view
        y: pages.notchHeight + 212 + 6
        anchors.horizontalCenter: parent.horizontalCenter
        width: implicitWidth
        height: 30
    }
}
