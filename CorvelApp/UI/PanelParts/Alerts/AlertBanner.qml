import QtQuick
import Quelby.Kit
import Quelby.Panel
import Quelby.PanelParts

// One alert in the opened panel: its glyph left of the notch, its tag right
// of it, the title and subtitle below and up to two buttons at the foot.
// Taps go to the model: a button reports the alert and the action, a tap
// anywhere else (or the "Open" action) reports the alert.
ActivityRegions {
    id: root
    property CorvelModel model: null
    // The alert to show; empty shows the one the model presents.
    property alias alertID: parts.alertID
    property bool live: true
    readonly property AlertBannerModel parts: parts

    metrics: parts.metrics
    implicitHeight: parts.bannerHeight
    leadingHeight: 0
    centered: false
    spoken: parts.spoken
    presented: live
    centreTag: bannerText.matchTag
    leadTarget: glyph
    Accessible.onPressAction: parts.tap()

    AlertBannerModel {
        id: parts
        model: root.model
    }

    MouseArea {
        objectName: "bannerTapArea"
        anchors.fill: parent
        z: -1
        onClicked: parts.tap()
    }

    leading: Item {
        objectName: "bannerLead"
        width: 36
        height: 36
        PartPieceView {
            id: glyph
            objectName: "bannerGlyph"
            anchors.centerIn: parent
            // A glyph taller than the row (a short notch) is fitted to it.
            scale: height > 0 ? Math.min(1, root.leadingFit / height) : 1
            piece: parts.glyph
            live: root.live
            Accessible.ignored: parts.glyph.kind === PieceKind.Symbol
        }
    }
    trailing: Text {
        id: tag
        objectName: "bannerTag"
        visible: parts.tag !== ""
        // The tag's natural width, measured apart: a text that fits itself to
        // its width reports an implicit width that follows that width.
        width: visible ? Math.min(Math.ceil(tagMetrics.advanceWidth), root.trailingWidth) : 0
        text: parts.tag
        font: parts.tagIsShort ? Typo.time : Typo.dataLarge
        color: parts.tint
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        fontSizeMode: Text.HorizontalFit
        minimumPointSize: Math.max(1, font.pointSize * 0.7)
        horizontalAlignment: Text.AlignRight
        TextMetrics {
            id: tagMetrics
            font: tag.font
            text: tag.text
        }
    }
    center: ActivityText {
        id: bannerText
        objectName: "bannerText"
        // The text block glides from banner to banner under this tag.
        property string matchTag: "title"
        width: root.innerWidth
        title: parts.title
        subtitle: parts.subtitle
        titleFont: Typo.title
        subtitleLines: 2
    }
    footer: CorvelButtonRow {
        objectName: "bannerButtons"
        visible: parts.actions.length > 0
        width: root.innerWidth
        CorvelCapsule {
            objectName: "bannerAction0"
            visible: parts.actions.length > 0
            title: parts.actions.length > 0 ? parts.actions[0] : ""
            tint: parts.tint
            onClicked: parts.pressAction(0)
        }
        CorvelCapsule {
            objectName: "bannerAction1"
            visible: parts.actions.length > 1
            title: parts.actions.length > 1 ? parts.actions[1] : ""
            onClicked: parts.pressAction(1)
        }
    }
}
