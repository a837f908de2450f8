import QtQuick
import Quelby.Kit

// A value that fades between 0 and 1 as `shown` changes, with Motion.snappy;
// a piece stays laid out while it fades out.
Item {
    property bool shown: true
    property real value: shown ? 1 : 0
    Behavior on value { MotionAnimation { curve: Motion.snappy } }
}
