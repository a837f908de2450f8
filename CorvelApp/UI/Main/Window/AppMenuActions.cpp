/*
 * Builds the Help menu's addresses from a base: the base itself, its "legal/privacy" subpath with
 * a slash added only when missing, and a mailto address.
 */
#include "UI/Main/Window/AppMenuActions.h"

QUrl AppMenuActions::website(const QUrl& base)
{
    return base;
}

QUrl AppMenuActions::privacy(const QUrl& base)
{
    QUrl url = base;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("legal/privacy"));
    return url;
}

QUrl AppMenuActions::support(const QString& mailbox)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(mailbox);
    return url;
}
