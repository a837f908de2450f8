#pragma once

#include "Base/Published.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// App and site blocking. Fields only for now: rules, matching and the drivers
// come with the blocking feature.
class ShieldEngine : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(bool muteSounds READ muteSounds WRITE setMuteSounds NOTIFY muteSoundsChanged FINAL)
public:
    using QObject::QObject;

    // A deep or silent focus session runs: interface sounds stay quiet.
    bool muteSounds() const { return m_muteSounds; }
    void setMuteSounds(bool mute)
    {
        if (assignIfChanged(m_muteSounds, mute))
            Q_EMIT muteSoundsChanged();
    }

Q_SIGNALS:
    void muteSoundsChanged();

private:
    bool m_muteSounds = false;
};
