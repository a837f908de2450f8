#include "Panel/NotchGeometry.h"

#include "Base/DevArgs.h"

#include <QGuiApplication>
#include <QScreen>

#include <charconv>
#include <string_view>

NotchGeometry NotchGeometry::measure(const ScreenInfo& screen)
{
    NotchGeometry g;
    g.topY = screen.frame.bottom(); // the maximum y: QRectF's bottom is y + height
    const double left = screen.auxiliaryTopLeft.width();
    const double right = screen.auxiliaryTopRight.width();
    if (screen.safeAreaTop > 0 && left > 0 && right > 0) {
        g.hasNotch = true;
        const double width = screen.frame.width() - left - right;
        g.notchSize = QSizeF(width, screen.safeAreaTop);
        g.centerX = screen.frame.left() + left + width * 0.5;
        return g;
    }
    g.hasNotch = false;
    const double bar = screen.frame.bottom() - screen.visibleFrame.bottom();
    g.notchSize = QSizeF(virtualNotchWidth, bar <= minimumBarHeight ? minimumBarHeight : bar);
    g.centerX = screen.frame.center().x();
    return g;
}

std::optional<std::size_t> NotchGeometry::preferredScreen(const std::vector<ScreenInfo>& screens)
{
    if (screens.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (screens[i].safeAreaTop > 0)
            return i;
    return 0;
}

namespace NotchScreens {

namespace {

std::optional<int> positive(std::string_view text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QSizeF> simulatedNotch(const std::vector<std::string>& arguments)
{
    const std::optional<std::string> option = DevArgs::value(arguments, "notch");
    if (!option)
        return std::nullopt;
    const std::string_view value(*option);
    const std::size_t x = value.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> width = positive(value.substr(0, x));
    const std::optional<int> height = positive(value.substr(x + 1));
    if (!width || !height)
        return std::nullopt;
    return QSizeF(*width, *height);
}

ScreenInfo describe(const QScreen& screen, const ScreenSpace& space, std::optional<QSizeF> notch)
{
    ScreenInfo info;
    info.frame = space.toPlatform(QRectF(screen.geometry()));
    info.visibleFrame = space.toPlatform(QRectF(screen.availableGeometry()));
    if (notch && notch->width() < info.frame.width() && notch->height() < info.frame.height()) {
        // The housing sits centred at the top, the top bar's areas on either side of it.
        const double side = (info.frame.width() - notch->width()) / 2;
        const double top = info.frame.bottom();
        info.safeAreaTop = notch->height();
        info.auxiliaryTopLeft = QRectF(info.frame.left(), top - notch->height(), side, notch->height());
        info.auxiliaryTopRight =
            QRectF(info.frame.right() - side, top - notch->height(), side, notch->height());
    }
    return info;
}

std::vector<ScreenInfo> current()
{
    std::vector<ScreenInfo> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return screens;
    const ScreenSpace space = ScreenSpace::of(primary);
    screens.push_back(describe(*primary, space, simulatedNotch(DevArgs::list())));
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            screens.push_back(describe(*screen, space));
    return screens;
}

std::optional<NotchGeometry> preferred()
{
    const std::vector<ScreenInfo> screens = current();
    const std::optional<std::size_t> index = NotchGeometry::preferredScreen(screens);
    if (!index)
        return std::nullopt;
    return NotchGeometry::measure(screens[*index]);
}

} // namespace NotchScreens
