#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

class CaptureDevices;
struct CaptureUse;
class QTimer;

// Whether a camera or the microphone is in use by any process, polled every
// two seconds while the machine is awake. The app's own listening is left out
// through ownMic. Published fields change only on a real change.
class PrivacyState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(bool cameraOn READ cameraOn NOTIFY cameraOnChanged FINAL)
    Q_PROPERTY(bool micOn READ micOn NOTIFY micOnChanged FINAL)
public:
    static constexpr std::chrono::milliseconds pollInterval{2000};

    explicit PrivacyState(CaptureDevices& devices, QObject* parent = nullptr);

    // Whether the user is at the machine (the power gate); ticks probe only
    // while it answers true. Without one the machine counts as awake.
    void setAwakeCheck(std::function<bool()> awake) { m_awake = std::move(awake); }
    // Called once per poll tick (the timer trace).
    void setTickCounter(std::function<void()> counter) { m_countTick = std::move(counter); }

    // One check as soon as the event loop is free, then the poll. Once only.
    void start();
    bool isPolling() const;
    // One poll tick: counted, then a check while awake.
    void tick();

    bool cameraOn() const { return m_cameraOn; }
    bool micOn() const { return m_micOn; }

    // The app itself holds the microphone; micOn then stays false. Every set
    // checks at once.
    bool ownMic() const { return m_ownMic; }
    void setOwnMic(bool own);

Q_SIGNALS:
    void cameraOnChanged();
    void micOnChanged();

private:
    void refresh();
    void apply(const CaptureUse& use);
    void setCameraOn(bool on);
    void setMicOn(bool on);

    CaptureDevices& m_devices;
    QTimer* m_timer = nullptr;
    std::function<bool()> m_awake;
    std::function<void()> m_countTick;
    bool m_cameraOn = false;
    bool m_micOn = false;
    bool m_ownMic = false;
    bool m_rerun = false;
};
