#pragma once

#include "Base/Published.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The voice assistant as the panel sees it. The phase and the speaking flag
// are fields only for now (listening, requests and speech come with the voice
// feature); the colour follows them.
class VoiceState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(Phase phase READ phase WRITE setPhase NOTIFY phaseChanged FINAL)
    Q_PROPERTY(bool speaking READ speaking WRITE setSpeaking NOTIFY speakingChanged FINAL)
    Q_PROPERTY(bool wakeEnabled READ wakeEnabled WRITE setWakeEnabled NOTIFY wakeEnabledChanged FINAL)
    Q_PROPERTY(QColor color READ color NOTIFY colorChanged FINAL)
public:
    // Anything but off means the assistant is open.
    enum class Phase { off, listening, thinking, working, done, error };
    Q_ENUM(Phase)

    using QObject::QObject;

    Phase phase() const { return m_phase; }
    void setPhase(Phase phase)
    {
        if (!assignIfChanged(m_phase, phase))
            return;
        Q_EMIT phaseChanged();
        Q_EMIT colorChanged();
    }

    bool speaking() const { return m_speaking; }
    void setSpeaking(bool speaking)
    {
        if (!assignIfChanged(m_speaking, speaking))
            return;
        Q_EMIT speakingChanged();
        Q_EMIT colorChanged();
    }

    // Listening for the wake phrase is switched on.
    bool wakeEnabled() const { return m_wakeEnabled; }
    void setWakeEnabled(bool enabled)
    {
        if (assignIfChanged(m_wakeEnabled, enabled))
            Q_EMIT wakeEnabledChanged();
    }

    // The tint of the assistant's state.
    QColor color() const;

    // The assistant asks for the keyboard (true) or gives it back; the panel
    // controller installs it.
    std::function<void(bool)> wantsKey;

Q_SIGNALS:
    void phaseChanged();
    void speakingChanged();
    void wakeEnabledChanged();
    void colorChanged();

private:
    Phase m_phase = Phase::off;
    bool m_speaking = false;
    bool m_wakeEnabled = false;
};

using VoicePhase = VoiceState::Phase;
