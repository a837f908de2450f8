/*
 * Serves QML helpers for the blocking views: a fixed list of well-known sites, favicon addresses
 * built from a configured base, weekday names, and conversions between minutes of the day and
 * clock text.
 */
#include "UI/Shield/ShieldViews.h"

#include <QLocale>
#include <QRegularExpression>
#include <QVariantMap>

const std::vector<ShieldViews::Site>& ShieldViews::popular()
{
    // Built once on first use; the order here is the order popular exposes.
    static const std::vector<Site> sites{
        {QStringLiteral("X"), QStringLiteral("x.com")},
        {QStringLiteral("YouTube"), QStringLiteral("youtube.com")},
        {QStringLiteral("Instagram"), QStringLiteral("instagram.com")},
        {QStringLiteral("Facebook"), QStringLiteral("facebook.com")},
        {QStringLiteral("TikTok"), QStringLiteral("tiktok.com")},
        {QStringLiteral("Reddit"), QStringLiteral("reddit.com")},
        {QStringLiteral("Netflix"), QStringLiteral("netflix.com")},
        {QStringLiteral("Twitch"), QStringLiteral("twitch.tv")},
        {QStringLiteral("LinkedIn"), QStringLiteral("linkedin.com")},
        {QStringLiteral("Pinterest"), QStringLiteral("pinterest.com")},
        {QStringLiteral("Snapchat"), QStringLiteral("snapchat.com")},
        {QStringLiteral("Discord"), QStringLiteral("discord.com")},
        {QStringLiteral("WhatsApp"), QStringLiteral("web.whatsapp.com")},
        {QStringLiteral("Hacker News"), QStringLiteral("news.ycombinator.com")},
        {QStringLiteral("Amazon"), QStringLiteral("amazon.com")},
        {QStringLiteral("Flipkart"), QStringLiteral("flipkart.com")},
        {QStringLiteral("Hotstar"), QStringLiteral("hotstar.com")},
        {QStringLiteral("Prime Video"), QStringLiteral("primevideo.com")},
        {QStringLiteral("Quora"), QStringLiteral("quora.com")},
        {QStringLiteral("Telegram"), QStringLiteral("web.telegram.org")},
        {QStringLiteral("Spotify"), QStringLiteral("open.spotify.com")},
        {QStringLiteral("Tumblr"), QStringLiteral("tumblr.com")},
        {QStringLiteral("ESPNcricinfo"), QStringLiteral("espncricinfo.com")},
        {QStringLiteral("Cricbuzz"), QStringLiteral("cricbuzz.com")},
        {QStringLiteral("Zomato"), QStringLiteral("zomato.com")},
        {QStringLiteral("Swiggy"), QStringLiteral("swiggy.com")},
        {QStringLiteral("Myntra"), QStringLiteral("myntra.com")},
        {QStringLiteral("Medium"), QStringLiteral("medium.com")},
    };
    return sites;
}

QVariantList ShieldViews::popularList() const
{
    QVariantList out;
    // Each site becomes a map with "name" and "host" keys for QML.
    for (const Site& site : popular())
        out.push_back(QVariantMap{{QStringLiteral("name"), site.name}, {QStringLiteral("host"), site.host}});
    return out;
}

QUrl ShieldViews::logoAddress(const QString& base, const QString& host)
{
    const QUrl root(base.trimmed());
    if (host.trimmed().isEmpty() || !root.isValid() || root.host().isEmpty() ||
        (root.scheme() != QLatin1String("https") && root.scheme() != QLatin1String("http")))
        return {};
    // Keeps the base's scheme, host and port, and replaces only its path.
    QUrl address = root;
    address.setPath(QStringLiteral("/s2/favicons"));
    // Escaped: a host is the user's text, and must not add keys of its own.
    address.setQuery(QStringLiteral("domain=") + QString::fromLatin1(QUrl::toPercentEncoding(host.trimmed())) +
                     QStringLiteral("&sz=128"));
    // Clears any fragment carried over from the base.
    address.setFragment(QString());
    return address;
}

QUrl ShieldViews::siteLogo(const QString& host) const
{
    // With the variable unset the base is empty, so the address is empty too.
    return logoAddress(qEnvironmentVariable("QUELBY_FAVICONS"), host);
}

// Day 1 (Sunday) maps to Qt's 7; day 2 (Monday) maps to Qt's 1.
QString ShieldViews::weekdayName(int day) const
{
    // Qt counts Monday as 1 and Sunday as 7.
    return QLocale().dayName(day == 1 ? 7 : day - 1, QLocale::LongFormat);
}

QString ShieldViews::clockText(int minute) const
{
    // 545 gives "09:05". There is no range check, so 1500 gives "25:00".
    return QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
}

int ShieldViews::minuteOf(const QString& text) const
{
    // One or two hour digits, exactly two minute digits, surrounding whitespace allowed.
    static const QRegularExpression time(QStringLiteral(R"(^\s*(\d{1,2}):(\d{2})\s*$)"));
    const QRegularExpressionMatch m = time.match(text);
    if (!m.hasMatch())
        return -1;
    const int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    // " 9:05 " gives 545, while "24:00" and "9:60" give -1.
    return hour < 24 && minute < 60 ? hour * 60 + minute : -1;
}
