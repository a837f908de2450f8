#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

// What the blocking views show that is not state: the popular sites, site
// icon addresses, weekday names. QML reaches it as the singleton ShieldViews.
class ShieldViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // [{name, host}] of the 28 well-known sites, in order.
    Q_PROPERTY(QVariantList popular READ popularList CONSTANT FINAL)
public:
    using QObject::QObject;

    struct Site {
        QString name;
        QString host;
    };
    static const std::vector<Site>& popular();

    // The address of a site's icon on the favicon service at `base` (its
    // scheme and host, from QUELBY_FAVICONS): "/s2/favicons" with the host,
    // escaped, as "domain" and "sz" 128. Empty without a usable base or host.
    static QUrl logoAddress(const QString& base, const QString& host);
    // The same on this run's service (none configured: empty, the globe stands in).
    Q_INVOKABLE QUrl siteLogo(const QString& host) const;

    // The weekday's full name in the user's locale (1 Sunday ... 7 Saturday).
    Q_INVOKABLE QString weekdayName(int day) const;
    // "09:05" for a minute of the day.
    Q_INVOKABLE QString clockText(int minute) const;
    // A typed "9:05" or "09:05" as a minute of the day; -1 when it is no time.
    Q_INVOKABLE int minuteOf(const QString& text) const;

private:
    QVariantList popularList() const;
};
