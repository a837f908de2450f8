#pragma once

#include "Base/Published.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The apps library page: installed applications and their live data. Fields
// only for now: the catalog, live data and badges come with the apps hub.
class AppsHub : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(int browserMode READ browserMode WRITE setBrowserMode NOTIFY browserModeChanged FINAL)
public:
    using QObject::QObject;

    // The variant of the browser mini app's data.
    int browserMode() const { return m_browserMode; }
    void setBrowserMode(int mode)
    {
        if (assignIfChanged(m_browserMode, mode))
            Q_EMIT browserModeChanged();
    }

Q_SIGNALS:
    void browserModeChanged();

private:
    int m_browserMode = 0;
};
