#pragma once

#include "Platform/PermissionProbe.h"

#include <QList>
#include <QString>

// An application the app may drive, named by its desktop application id.
struct AutomationTarget {
    QString name;
    QString bundle;

    const QString& id() const { return bundle; }
    friend bool operator==(const AutomationTarget&, const AutomationTarget&) = default;

    // Every target the app knows, in the order automation is requested.
    static const QList<AutomationTarget>& known();
    // The known targets present on this machine, in the same order. The X
    // server, which the app drives for keystrokes and windows, is always listed.
    static QList<AutomationTarget> installed(const PermissionProbe& probe);
};
