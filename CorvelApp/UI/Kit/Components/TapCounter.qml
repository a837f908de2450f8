import QtQml

// Counts a button's taps, so a symbol effect can replay on every change.
QtObject {
    property int count: 0
    function tap() { count += 1 }
}
