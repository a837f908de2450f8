#include "Modules/System/DeviceEvent.h"

#include <initializer_list>

QString DeviceEvent::symbol() const
{
    if (kind == Kind::display)
        return connected ? QStringLiteral("display") : QStringLiteral("display.trianglebadge.exclamationmark");
    struct Row {
        std::initializer_list<const char*> words;
        const char* symbol;
    };
    static const Row rows[] = {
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
    };
    const QString lower = name.toLower();
    for (const Row& row : rows)
        for (const char* word : row.words)
            if (lower.contains(QLatin1String(word)))
                return QLatin1String(row.symbol);
    return kind == Kind::usb ? QStringLiteral("cable.connector") : QStringLiteral("wave.3.right");
}
