#pragma once

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <optional>

// One running application. Equal when the process, the name and the active
// flag are equal; the bundle identifier, the icon and the window are not
// compared. On Linux the bundle identifier is the desktop entry's id
// without ".desktop".
struct RunningApp {
    qint32 id = 0; // process identifier
    std::optional<QString> bundleID;
    QString name;
    QImage icon; // null when none is known
    bool isActive = false;
    quint32 window = 0; // the application's first window, which activating it raises

    friend bool operator==(const RunningApp& a, const RunningApp& b)
    {
        return a.id == b.id && a.name == b.name && a.isActive == b.isActive;
    }
};
