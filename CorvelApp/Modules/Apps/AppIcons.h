#pragma once

#include "Modules/Apps/DesktopApps.h"

#include <QHash>
#include <QImage>
#include <QString>

#include <optional>

// Application icons by application id (the desktop entry id without
// ".desktop"), as icon sources the design kit draws: "theme:<name>" for the
// icon theme's icon, or the absolute path an entry gives. Found once per id
// and kept for the life of the object; an id no entry has is not kept, so a
// later call looks again. GUI thread only.
class AppIcons {
public:
    explicit AppIcons(DesktopApps::Environment environment = DesktopApps::Environment::current())
        : m_environment(std::move(environment))
    {}

    // The icon source of the application; empty when the id is empty or
    // unknown, or the entry's icon cannot be found.
    QString icon(const std::optional<QString>& appID);
    // The same icon drawn at 64 pixels; null when icon() is empty.
    QImage image(const std::optional<QString>& appID);

    // The icon source of an entry's Icon value: an absolute path when that
    // file exists, else the theme's icon when the theme has it, else the
    // hicolor theme's or the pixmaps folder's file of that name; else empty.
    static QString source(const QString& iconValue);

private:
    DesktopApps::Environment m_environment;
    QHash<QString, QString> m_cache;
    QHash<QString, QImage> m_images;
};
