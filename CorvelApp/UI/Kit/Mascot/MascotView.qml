import Quelby.Kit
import QtQuick

// The assistant's mascot, `size` points high (and 728/784 of that wide),
// centred in its box: it looks at the pointer, blinks, breathes, wiggles its
// ears and hops, stepping at most `fps` times a second while it is seen. A
// tap pokes it only when `tappable`. One accessibility element, named after
// the assistant and what it does.
MascotCanvas {
    id: mascot
    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: spoken
}
