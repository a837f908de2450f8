#pragma once

#include "Base/Published.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The live-alert centre polling the connected services. Fields only for now:
// sources, scheduling and delivery come with the live-alert feature.
class LiveAlertCenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged FINAL)
public:
    using QObject::QObject;

    // Polling is on.
    bool running() const { return m_running; }
    void setRunning(bool running)
    {
        if (assignIfChanged(m_running, running))
            Q_EMIT runningChanged();
    }

    // Asks for the short mail interval at the next mail poll (while the plan page is open).
    bool fastMail = false;
    // Seconds that replace every polling interval.
    std::optional<double> intervalOverride;

Q_SIGNALS:
    void runningChanged();

private:
    bool m_running = false;
};
