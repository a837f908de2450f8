/*
 * Declares the QML-visible, app-constructed settings object for the assistant. Each setting has a
 * getter and a NOTIFY signal, and all but `name` and `speakReplies` are writable from QML.
 * Sensitivity is exposed to QML as an int. `wakeConfig` bundles the four wake-phrase fields into
 * one value for the wake matcher.
 */
#pragma once

#include "Base/Published.h"
#include "Modules/Pemble/WakeMatcher.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Only held by reference here, so the full type is needed only in the source file.
class Defaults;

// The assistant's user settings, read from the defaults once and written back
// as they are set ("pemble." keys).
class PembleSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(QString name READ name NOTIFY nameChanged FINAL)
    Q_PROPERTY(bool acceptOkay READ acceptOkay WRITE setAcceptOkay NOTIFY acceptOkayChanged FINAL)
    Q_PROPERTY(bool bareName READ bareName WRITE setBareName NOTIFY bareNameChanged FINAL)
    Q_PROPERTY(
        int sensitivity READ sensitivityValue WRITE setSensitivityValue NOTIFY sensitivityChanged FINAL)
    Q_PROPERTY(QString voiceID READ voiceID WRITE setVoiceID NOTIFY voiceIDChanged FINAL)
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY speedChanged FINAL)
    Q_PROPERTY(bool speakReplies READ speakReplies NOTIFY speakRepliesChanged FINAL)
    Q_PROPERTY(bool chimeOnWake READ chimeOnWake WRITE setChimeOnWake NOTIFY chimeOnWakeChanged FINAL)
    Q_PROPERTY(bool memoryEnabled READ memoryEnabled WRITE setMemoryEnabled NOTIFY memoryEnabledChanged FINAL)
    Q_PROPERTY(bool schedulesPaused READ schedulesPaused WRITE setSchedulesPaused NOTIFY
                   schedulesPausedChanged FINAL)
public:
    // Reads every field once. `defaults` is kept by reference and written on every set, so it must
    // outlive this object.
    explicit PembleSettings(Defaults& defaults, QObject* parent = nullptr);

    QString name() const { return m_name; }
    bool acceptOkay() const { return m_acceptOkay; }
    void setAcceptOkay(bool on);
    bool bareName() const { return m_bareName; }
    void setBareName(bool on);
    WakeSensitivity sensitivity() const { return m_sensitivity; }
    void setSensitivity(WakeSensitivity sensitivity);
    // The QML view of `sensitivity`: the enum's integer value, which `setSensitivityValue` maps
    // back, turning values outside 0..2 into `normal`.
    int sensitivityValue() const { return int(m_sensitivity); }
    void setSensitivityValue(int value);
    QString voiceID() const { return m_voiceID; }
    void setVoiceID(const QString& id);
    // The speech rate on a 0.40 to 0.62 scale (0.52 unless chosen).
    double speed() const { return m_speed; }
    // Takes the value unclamped, so `speed()` can return a value outside 0.40 to 0.62 until the
    // next load.
    void setSpeed(double speed);
    bool speakReplies() const { return m_speakReplies; }
    bool chimeOnWake() const { return m_chimeOnWake; }
    void setChimeOnWake(bool on);
    bool memoryEnabled() const { return m_memoryEnabled; }
    void setMemoryEnabled(bool on);
    bool schedulesPaused() const { return m_schedulesPaused; }
    void setSchedulesPaused(bool on);

    // Returns a copy of the current name, okay flag, bare-name flag and sensitivity. It does not
    // follow later changes, so callers must ask again after one of those signals.
    WakeConfig wakeConfig() const { return {m_name, m_acceptOkay, m_bareName, m_sensitivity}; }

Q_SIGNALS:
    void nameChanged();
    void acceptOkayChanged();
    void bareNameChanged();
    void sensitivityChanged();
    void voiceIDChanged();
    void speedChanged();
    void speakRepliesChanged();
    void chimeOnWakeChanged();
    void memoryEnabledChanged();
    void schedulesPausedChanged();
    // Any field changed.
    void changed();

private:
    // The store that every setter writes through before updating its member.
    Defaults& m_defaults;
    QString m_name;
    bool m_acceptOkay;
    bool m_bareName;
    WakeSensitivity m_sensitivity;
    QString m_voiceID;
    // Clamped only in the constructor; `setSpeed` assigns whatever it is given.
    double m_speed;
    bool m_speakReplies;
    bool m_chimeOnWake;
    bool m_memoryEnabled;
    bool m_schedulesPaused;
};
