#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

// The kinds of access the app asks the desktop for, in the order the
// permissions list shows them.
enum class AppPermission {
    calendar,
    reminders,
    location,
    bluetooth,
    microphone,
    speech,
    automation,
    accessibility,
    screenRecording,
};

enum class PermissionState { granted, notAsked, denied };

// Whether the app may drive one other application.
enum class AutomationState { unknown, allowed, needsConsent, denied, notRunning };

inline constexpr std::array<AppPermission, 9> allPermissions{
    AppPermission::calendar,   AppPermission::reminders,     AppPermission::location,
    AppPermission::bluetooth,  AppPermission::microphone,    AppPermission::speech,
    AppPermission::automation, AppPermission::accessibility, AppPermission::screenRecording,
};

// The case name ("screenRecording"); permissionFromId is its inverse and gives
// nothing for any other text.
QString permissionId(AppPermission permission);
std::optional<AppPermission> permissionFromId(QStringView id);
QString permissionStateName(PermissionState state);
QString automationStateName(AutomationState state);

// What the session allows, asked of the desktop. Automation targets are named
// by their desktop application id ("org.mozilla.firefox"). Reads never prompt.
class PermissionProbe : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PermissionProbe() override = default;

    // Every permission but automation, which the permission centre aggregates.
    virtual PermissionState state(AppPermission permission) const = 0;
    // Asks for the permission where the desktop has a way to; ends when the answer is in.
    virtual QCoro::Task<> request(AppPermission permission) = 0;
    // Opens the desktop's settings page for the permission; false when there is none.
    virtual bool openSettings(AppPermission permission) = 0;

    virtual bool isInstalled(const QString& bundle) const = 0;
    virtual bool isRunning(const QString& bundle) const = 0;
    // Starts the application without showing it; false when it cannot be started so.
    virtual QCoro::Task<bool> launchHidden(const QString& bundle) = 0;
    virtual void terminate(const QString& bundle) = 0;
    // Whether the app may drive the target now, without asking anyone.
    virtual AutomationState determine(const QString& bundle) const = 0;
    // The same, asking the user where the desktop can.
    virtual QCoro::Task<AutomationState> ask(const QString& bundle) = 0;

Q_SIGNALS:
    // Something the probe reads has changed (a device came, a service answered).
    void changed();
};

// A session whose answers are set by hand: the onboarding demonstration and
// tests. A request turns a permission that was not asked into granted, and
// asking a target that needs consent allows it, as a user saying yes would.
class DemoPermissionProbe final : public PermissionProbe {
    Q_OBJECT
public:
    explicit DemoPermissionProbe(QObject* parent = nullptr);

    PermissionState state(AppPermission permission) const override;
    QCoro::Task<> request(AppPermission permission) override;
    bool openSettings(AppPermission permission) override;
    bool isInstalled(const QString& bundle) const override;
    bool isRunning(const QString& bundle) const override;
    QCoro::Task<bool> launchHidden(const QString& bundle) override;
    void terminate(const QString& bundle) override;
    AutomationState determine(const QString& bundle) const override;
    QCoro::Task<AutomationState> ask(const QString& bundle) override;

    void setState(AppPermission permission, PermissionState state);
    void setInstalled(const QString& bundle, bool installed);
    void setRunning(const QString& bundle, bool running);
    // The answer of determine(); a running target with no answer set is allowed,
    // one that is not running is notRunning.
    void setAutomation(const QString& bundle, AutomationState state);
    // Answers ask() gives in turn, before it falls back to its usual answer.
    void queueAnswers(const QString& bundle, QList<AutomationState> answers);
    // Whether launchHidden() succeeds, and whether a started target runs at once
    // (otherwise it shows up when setRunning() says so, like a slow start).
    void setCanLaunch(bool canLaunch) { m_canLaunch = canLaunch; }
    void setRunsAtOnce(bool runsAtOnce) { m_runsAtOnce = runsAtOnce; }
    // Whether settings pages exist.
    void setHasSettings(bool hasSettings) { m_hasSettings = hasSettings; }

    const QList<AppPermission>& requests() const { return m_requests; }
    const QStringList& launched() const { return m_launched; }
    const QStringList& terminated() const { return m_terminated; }
    int askCount() const { return m_askCount; }

private:
    QHash<AppPermission, PermissionState> m_states;
    QSet<QString> m_installed;
    QSet<QString> m_running;
    QHash<QString, AutomationState> m_automation;
    QHash<QString, QList<AutomationState>> m_answers;
    bool m_canLaunch = true;
    bool m_runsAtOnce = true;
    bool m_hasSettings = true;
    QList<AppPermission> m_requests;
    QStringList m_launched;
    QStringList m_terminated;
    int m_askCount = 0;
};

// What a Linux session really allows. There is no consent database: each
// permission reads the facility behind it.
//  - calendar, reminders: the local calendar and task files are readable
//    (missing: not asked yet; present but unreadable: denied);
//  - location: GeoClue answers on the system bus (accuracy "none" is denied);
//  - bluetooth: BlueZ answers with an adapter (access refused is denied);
//  - microphone: the sound system lists a capture device;
//  - speech: the offline recogniser's model is installed;
//  - accessibility, screen recording: an X server accepts synthetic input
//    (XTEST) and screen capture.
// Automation: a target runs as this user; the desktop has no consent dialog
// and no way to start an application hidden.
class LinuxPermissionProbe final : public PermissionProbe {
    Q_OBJECT
public:
    struct Paths {
        QString calendarFile;
        QString tasksFile;
        QString speechModel;
        QString soundCards; // the kernel's list of PCM devices
        QString processes;  // the proc file system
    };
    // The desktop's local calendar and task files under $XDG_DATA_HOME, the
    // packaged recogniser model, /proc/asound/pcm and /proc.
    static Paths standardPaths();

    explicit LinuxPermissionProbe(Paths paths = standardPaths(), QObject* parent = nullptr);

    PermissionState state(AppPermission permission) const override;
    QCoro::Task<> request(AppPermission permission) override;
    bool openSettings(AppPermission permission) override;
    bool isInstalled(const QString& bundle) const override;
    bool isRunning(const QString& bundle) const override;
    QCoro::Task<bool> launchHidden(const QString& bundle) override;
    void terminate(const QString& bundle) override;
    AutomationState determine(const QString& bundle) const override;
    QCoro::Task<AutomationState> ask(const QString& bundle) override;

private:
    QCoro::Task<> askLocation();
    QCoro::Task<> askBluetooth();
    void setBusState(AppPermission permission, PermissionState state);
    PermissionState fileState(const QString& file) const;
    bool hasCaptureDevice() const;
    bool hasXServer() const;
    bool hasXTest() const;
    QList<int> processesOf(const QString& bundle) const;

    Paths m_paths;
    PermissionState m_location = PermissionState::notAsked;
    PermissionState m_bluetooth = PermissionState::notAsked;
    mutable std::optional<bool> m_xtest;
};
