import QtQuick
import Quelby.Kit
import Quelby.Panel
import Quelby.PanelViews

// The open panel's content: the hub header across the notch band, the
// current page in its 212-point band (sliding in the direction of the page
// change and following a trackpad swipe), and the page switcher below.
Item {
    id: pages
    required property CorvelModel model

    readonly property real notchHeight: model.notch.height

    HubHeader {
        objectName: "hubHeader"
        model: pages.model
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
            x: (band.width - width) / 2 + pages.model.swipeOffset
            y: 8
            width: PanelViews.pageWidth(pages.model.notch)
            height: 204
        }

        property PageFrame current: null
        property int shown: -1

        // The page's identity is the page: a change replaces the page view.
        function show() {
            if (pages.model.page === shown)
                return
            const first = shown < 0
            shown = pages.model.page
            const old = current
            current = pageFrame.createObject(slot, { page: shown, features: pages.model.features, model: pages.model,
                                                     width: Qt.binding(() => slot.width), height: 204 })
            current.objectName = "page" + shown
            const transition = PanelViews.pageTransition(pages.model.pageDirection, Motion.factor, Motion.reduced)
            if (!first)
                current.enter(transition.insertFromDx, transition.insert)
            if (old) {
                old.objectName = "leavingPage"
                old.gone.connect(() => old.destroy())
                old.leave(transition.removeToDx, transition.remove)
            }
        }
        Connections {
            target: pages.model
            function onPageChanged() { band.show() }
        }
        Component.onCompleted: show()
    }

    Component {
        id: pageFrame
        PageFrame {}
    }

    HubSwitcher {
        objectName: "hubSwitcher"
        model: pages.model
        y: pages.notchHeight + 212 + 6
        anchors.horizontalCenter: parent.horizontalCenter
        width: implicitWidth
        height: 30
    }
}
