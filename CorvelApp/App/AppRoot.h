#pragma once

#include "Base/LaunchOptions.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRegion>
#include <QString>
#include <QTimer>

#include <memory>

class QQuickWindow;
class BluetoothBattery;
class AppLauncher;
class SpeechOutput;
class SpeechRecognizer;
class CaptureDevices;
class ClockEvents;
class CorvelBlackLayer;
class CorvelController;
class CorvelModel;
class CorvelPanel;
class DayClock;
class Defaults;
class Delays;
class DisplayPower;
class EventStore;
class Features;
class GlobalInput;
class GlowWindow;
class HotKey;
class HotKeys;
class QtScreenCapture;
class StopKeys;
class IdleTime;
class KeyChords;
class KeyTyper;
class KitServices;
class LaunchSteps;
class LoginItems;
class Pasteboard;
class PasteKeys;
class PanelRender;
class PermissionProbe;
class PermissionCenter;
class PowerGate;
class PowerProfile;
class PulseSoundOutput;
class QQmlEngine;
class ScreenLock;
class SessionEvents;
class SoundKit;
class UsageSync;
class UsageTracker;
class WindowCenter;
class Workspace;

// The composition root: builds every service and state of the process from
// the launch options and hands them down. It owns the user defaults, the
// sound cues, the design kit, the desktop services (session, display power,
// clock changes, desktop-wide input), the power gate and the day clock, the
// feature states and the panel controller, and makes the root view in the
// controller's window. Without an X server everything is still built (the
// window stays off screen) and canShow() says so. GUI thread only.
//
// The constructor makes what the closed panel needs and shows it; the rest
// (the hook receiver, calendars, applications and the palette's index, hot
// keys, the assistant's listening, usage, the app's windows, the glow) is
// made in launch steps once the panel has drawn its first picture, one per
// turn of the event loop, and launchFinished() follows the last. What needs
// those parts waits for it or calls finishLaunchingNow().
class AppRoot : public QObject {
    Q_OBJECT
public:
    explicit AppRoot(const LaunchOptions& options, QObject* parent = nullptr);
    ~AppRoot() override;

    Defaults& defaults() { return *m_defaults; }
    SoundKit& sounds() { return *m_sounds; }
    KitServices& kit() { return *m_kit; }
    Features& features() { return *m_features; }
    PowerGate& powerGate() { return *m_powerGate; }
    DayClock& dayClock() { return *m_dayClock; }
    // System-wide hot keys; under X the palette key (id 1) is registered.
    HotKeys& hotKeys() { return *m_hotKeys; }
    CorvelController& controller() { return *m_controller; }
    CorvelModel& model();
    // The panel window; none until a screen exists.
    CorvelPanel* panel() const;
    // The root view in the panel; none when it could not be made (see viewError()).
    QQuickItem* rootView() const { return m_root; }
    const QString& viewError() const { return m_viewError; }

    // The window reaches a real screen.
    bool canShow() const;

    // Every launch step has run.
    bool launched() const;
    // Runs the launch steps not run yet, now.
    void finishLaunchingNow();

    // A second launch asks for the app: its main window opens.
    void bringToFront();
    // The usage tracker: how long the user is at the machine and the panel open (once launched).
    UsageTracker& usage() { return *m_usage; }
    // The last usage sample, as the app quits (only when the tracker runs): the
    // time is kept, but no prompt or upload is set off by it.
    void sampleUsage();
    // The owner of the app's own windows: the main window and onboarding (once launched).
    WindowCenter& windows() { return *m_windows; }
    // The status menu's and the panel menu's "Account…": the main window's account section.
    void showAccount();

Q_SIGNALS:
    // The last launch step has run: the whole app is made.
    void launchFinished();
    // The "--render=" picture was written (or could not be); such a run ends then.
    void renderFinished(bool ok);

private:
    // The mini view a launch option asks for, and its diagnostic lines.
    void openAppAtLaunch();
    void addLaunchSteps();
    void installHotKeys();
    void hostView(CorvelPanel& panel, CorvelModel& model);
    // A slot: the launch badge's QML `playing` calls it.
    Q_SLOT void updateShape();
    void followDrawnOutline();
    // Whether the launch badge plays, and the pixels it covers now.
    bool launchBadgePlays() const;
    QRegion launchBadgeCover() const;
    void startUsage();
    void followCalendarFiles();
    void installWindows();
    void installGlow();

    LaunchOptions m_options;
    // Declared in the order they are made; destroyed the other way round, so
    // the controller (with its window and views) goes before what it uses.
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<SoundKit> m_sounds;
    std::unique_ptr<KitServices> m_kit;
    std::unique_ptr<PulseSoundOutput> m_sound;
    std::unique_ptr<CaptureDevices> m_devices;
    std::unique_ptr<SessionEvents> m_session;
    std::unique_ptr<DisplayPower> m_display;
    std::unique_ptr<PowerProfile> m_profile;
    std::unique_ptr<ClockEvents> m_clockEvents;
    std::unique_ptr<PowerGate> m_powerGate;
    std::unique_ptr<DayClock> m_dayClock;
    std::unique_ptr<Pasteboard> m_pasteboard;
    std::unique_ptr<PasteKeys> m_pasteKeys;
    std::unique_ptr<KeyTyper> m_keyTyper;
    std::unique_ptr<KeyChords> m_keyChords;
    std::unique_ptr<ScreenLock> m_screenLock;
    std::unique_ptr<BluetoothBattery> m_bluetoothBattery;
    std::unique_ptr<AppLauncher> m_launcher;
    std::unique_ptr<SpeechRecognizer> m_recognizer;
    std::unique_ptr<SpeechOutput> m_speechOutput;
    std::unique_ptr<EventStore> m_events;
    std::unique_ptr<LoginItems> m_loginItems;
    std::unique_ptr<Workspace> m_workspace;
    std::unique_ptr<Features> m_features;
    std::unique_ptr<GlobalInput> m_input;
    std::unique_ptr<Delays> m_delays;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<CorvelController> m_controller;
    std::unique_ptr<HotKeys> m_hotKeys;
    std::unique_ptr<StopKeys> m_stopKeys;
    std::unique_ptr<QtScreenCapture> m_screenCapture;
    std::unique_ptr<HotKey> m_paletteKey;
    std::unique_ptr<HotKey> m_voiceKey;
    std::unique_ptr<IdleTime> m_idle;
    std::unique_ptr<UsageTracker> m_usage;
    std::unique_ptr<UsageSync> m_usageSync;
    std::unique_ptr<PermissionProbe> m_permissions;
    // What the permissions lists show: the session's, or a demonstration's.
    std::unique_ptr<PermissionProbe> m_demoPermissions;
    std::unique_ptr<PermissionCenter> m_permissionCenter;
    std::unique_ptr<WindowCenter> m_windows;
    std::unique_ptr<GlowWindow> m_glowWindow;
    QPointer<QQuickItem> m_root;
    QPointer<CorvelBlackLayer> m_blackLayer;
    QPointer<QQuickItem> m_launchBadge;
    bool m_compositing = false;
    QPointer<CorvelPanel> m_viewPanel;
    CorvelModel* m_viewModel = nullptr;
    std::unique_ptr<PanelRender> m_render;
    QString m_viewError;
    QRegion m_shape;
    QTimer m_shapeSettle;
    std::unique_ptr<LaunchSteps> m_steps;
};
