import Quelby.Kit
import Quelby.Shield
import QtQuick

// A site's icon from the favicon service, loaded off the GUI thread and kept
// in the image cache; the globe stands in while it loads, when it fails and
// when no service is configured.
Item {
    id: logo
    property string host: ""
    property real size: 16

    width: size
    height: size
    Accessible.ignored: true

    readonly property url address: ShieldViews.siteLogo(host)

    Image {
        id: picture
        objectName: "siteLogoImage"
        anchors.fill: parent
        source: logo.address
        asynchronous: true
        cache: true
        smooth: true
        mipmap: true
        fillMode: Image.PreserveAspectFit
        visible: status === Image.Ready
    }
    SystemGlyph {
        objectName: "siteLogoGlobe"
        visible: picture.status !== Image.Ready
        anchors.centerIn: parent
        name: "globe"
        size: logo.size * 0.7
        weight: 600
        color: Colors.secondary
    }
}
