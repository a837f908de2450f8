import Quelby.Kit
import Quelby.Main
import QtQuick

// A card's caption, in sentence case when it was written in one case.
Text {
    property string caption: ""
    text: MainKit.sentence(caption)
    font: Typo.make(13, 600)
    color: Ink.dim
}
