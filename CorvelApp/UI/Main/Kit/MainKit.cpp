/*
 * Small rules for the window views: the shipped app icon, caption case, avatar initials and
 * page-size floors.
 */
#include "UI/Main/Kit/MainKit.h"

#include "Modules/Account/AccountUser.h"

#include <QFile>

#include <algorithm>

namespace {

const QString shippedIcon = QStringLiteral(":/quelby/appicon/com.ferrolin.quelby.svg");

} // namespace

QUrl MainKit::appIcon()
{
    // Looked up once, on the first call; later calls return the cached URL.
    static const QUrl icon = appIconAt(shippedIcon);
    return icon;
}

QUrl MainKit::appIconAt(const QString& resource)
{
    // A resource path such as ":/a.svg" becomes "qrc:/a.svg"; a missing file gives an empty URL.
    return QFile::exists(resource) ? QUrl(QStringLiteral("qrc") + resource) : QUrl();
}

QString MainKit::sentence(const QString& text)
{
    const QString upper = text.toUpper();
    const QString lower = text.toLower();
    // "HELLO WORLD" becomes "Hello world", while "Hello" (mixed case) and "42" (upper equals
    // lower) are returned unchanged.
    if (upper == lower || (text != upper && text != lower))
        return text;
    return lower.left(1).toUpper() + lower.mid(1);
}

QString MainKit::initial(const std::optional<AccountUser>& user)
{
    if (!user)
        return initialOf(false, {}, {});
    return initialOf(true, user->nameText(), user->email);
}

QString MainKit::initialOf(bool hasUser, const QString& name, const QString& email)
{
    if (!hasUser)
        return QStringLiteral("?");
    const QString& source = name.isEmpty() ? email : name;
    if (source.isEmpty())
        return {};
    // One character as the reader sees it: a letter outside the basic plane stays whole.
    const int length = source.at(0).isHighSurrogate() && source.size() > 1 ? 2 : 1;
    return source.left(length).toUpper();
}

double MainKit::pageSide(double side)
{
    // A floor, not a cap: pageSide(20) gives 36, pageSide(50) gives 50, and pageWidth(1200) gives
    // 1720.
    return std::max(side, pageSideFloor);
}

double MainKit::pageWidth(double maxWidth)
{
    return std::max(maxWidth, pageWidthFloor);
}
