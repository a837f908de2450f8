#pragma once

#include "Base/Published.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The clipboard history. Fields only for now: polling and the history come
// with the clipboard feature.
class ClipboardState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(bool recording READ recording WRITE setRecording NOTIFY recordingChanged FINAL)
    Q_PROPERTY(bool blocked READ blocked WRITE setBlocked NOTIFY blockedChanged FINAL)
public:
    using QObject::QObject;

    // Whether the history records.
    bool recording() const { return m_recording; }
    void setRecording(bool recording)
    {
        if (assignIfChanged(m_recording, recording))
            Q_EMIT recordingChanged();
    }

    // The desktop refuses the app read access to the clipboard.
    bool blocked() const { return m_blocked; }
    void setBlocked(bool blocked)
    {
        if (assignIfChanged(m_blocked, blocked))
            Q_EMIT blockedChanged();
    }

Q_SIGNALS:
    void recordingChanged();
    void blockedChanged();

private:
    bool m_recording = false;
    bool m_blocked = false;
};
