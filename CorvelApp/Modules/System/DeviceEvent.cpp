/*
 * Turns a DeviceEvent into text: its kind's raw name, a symbol chosen by finding lowercase words
 * in the device name through an ordered table, and whether a USB name belongs to the computer's
 * own functions. All matching is by substring after lowercasing, so "USB Keyboard" and "usb
 * keyboard" give the same answer.
 */
#include "Modules/System/DeviceEvent.h"

#include <array>
#include <initializer_list>

namespace {

// True when any word occurs anywhere in `lower`; the words are lowercase, so callers lowercase the
// name first.
bool containsAny(const QString& lower, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (lower.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

} // namespace

std::string_view DeviceEvent::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::usb:
        return "usb";
    case Kind::bluetooth:
        return "bluetooth";
    case Kind::display:
        return "display";
    }
    // Reached only for a value outside the three enumerators, such as one cast from an integer.
    return "usb";
}

QString DeviceEvent::symbol() const
{
    if (kind == Kind::display)
        return connected ? QStringLiteral("display") : QStringLiteral("display.trianglebadge.exclamationmark");
    struct Row {
        std::initializer_list<const char*> words;
        const char* symbol;
    };
    // First match wins, so "Magic Keyboard" is a keyboard before it is "magic".
    static const std::array<Row, 12> rows{{
        {{"keyboard"}, "keyboard.fill"},
        {{"mouse", "trackpad", "magic"}, "computermouse.fill"},
        {{"airpods"}, "airpods"},
        {{"headphone", "headset"}, "headphones"},
        {{"buds", "beats"}, "headphones"},
        {{"speaker", "soundbar", "homepod"}, "hifispeaker.fill"},
        {{"camera", "webcam"}, "web.camera.fill"},
        {{"watch"}, "applewatch"},
        {{"iphone", "ipad", "phone"}, "iphone"},
        {{"drive", "disk", "ssd", "storage", "card reader"}, "externaldrive.fill"},
        {{"controller", "gamepad"}, "gamecontroller.fill"},
        {{"printer"}, "printer.fill"},
    }};
    // Lowercased once, so "AirPods Max" becomes "airpods max" and matches the airpods row.
    const QString lower = name.toLower();
    for (const Row& row : rows) {
        if (containsAny(lower, row.words))
            return QLatin1String(row.symbol);
    }
    // A name that matches no row falls back by kind; a display never gets here, since it returned
    // above.
    return kind == Kind::usb ? QStringLiteral("cable.connector") : QStringLiteral("wave.3.right");
}

bool DeviceEvent::isInternal(const QString& name)
{
    const QString lower = name.toLower();
    if (containsAny(lower, {"hub", "root"}))
        return true;
    // "Game Controller" contains "game", so it passes this test, matches nothing in the last list
    // and is reported.
    if (lower.contains(QLatin1String("controller")) && !lower.contains(QLatin1String("game")))
        return true;
    return containsAny(lower, {"internal", "ambient light", "facetime", "touch id", "apple t2", "bluetooth usb host"});
}
