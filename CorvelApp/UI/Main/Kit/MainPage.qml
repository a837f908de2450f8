import Quelby.Kit
import Quelby.Main
import QtQuick

// The frame of every main-window page: a vertical scroller holding a column
// (36 in from each side at least, at most 1720 wide or `maxWidth` when
// larger, centred) of the header (title, wrapping subtitle, `trailing` on the
// right) and the page's own content below it, 18 apart.
Flickable {
    id: page
    property string title: ""
    property string subtitle: ""
    property real maxWidth: 760
    property real side: 28
    default property alias content: body.data
    property alias trailing: trailingSlot.data

    readonly property real margin: MainKit.pageSide(side)
    readonly property real columnWidth: Math.max(0, Math.min(width - 2 * margin, MainKit.pageWidth(maxWidth)))

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    contentWidth: width
    contentHeight: column.height + 40 + 32

    Column {
        id: column
        objectName: "pageColumn"
        x: (page.width - width) / 2
        y: 40
        width: page.columnWidth
        spacing: 18

        Item {
            id: header
            objectName: "pageHeader"
            width: parent.width
            height: Math.max(texts.height, trailingSlot.height)

            Column {
                id: texts
                width: header.width - trailingSlot.width - (trailingSlot.width > 0 ? 12 : 0)
                spacing: 4
                Text {
                    objectName: "pageTitle"
                    width: parent.width
                    text: page.title
                    font: Typo.make(28, 700)
                    color: Ink.text
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "pageSubtitle"
                    visible: page.subtitle !== ""
                    width: parent.width
                    text: page.subtitle
                    font: Typo.make(13.5, 400)
                    color: Ink.dim
                    wrapMode: Text.WordWrap
                }
            }
            Item {
                id: trailingSlot
                objectName: "pageTrailing"
                anchors.right: parent.right
                width: childrenRect.width
                height: childrenRect.height
            }
        }
        Column {
            id: body
            objectName: "pageBody"
            width: parent.width
            spacing: 18
        }
    }
}
