import QtQml

// One Boolean a view keeps for a hover, a drop target or a short flash; off when made.
QtObject {
    property bool on: false
}
