#pragma once

#include "Modules/AI/AIClient.h"
#include "Modules/Account/AccountState.h"
#include "Modules/Account/LoginItem.h"
#include "Modules/Apps/AppIcons.h"
#include "Modules/Agents/AgentsState.h"
#include "Modules/Apps/AppsState.h"
#include "Modules/Apps/PointerTracker.h"
#include "Modules/AppsHub/AppsHub.h"
#include "Modules/Clipboard/ClipboardState.h"
#include "Modules/Command/CommandState.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Garden/GardenState.h"
#include "Modules/Integrations/CalendarNext.h"
#include "Modules/Integrations/IntegrationsState.h"
#include "Modules/LiveAlerts/LiveAlertCenter.h"
#include "Modules/Mail/MailState.h"
#include "Modules/Media/MediaState.h"
#include "Modules/Notes/NotesState.h"
#include "Modules/Pemble/PembleSettings.h"
#include "Modules/Pemble/PembleState.h"
#include "Modules/Planner/DailyPlanState.h"
#include "Modules/Planner/PlannerStore.h"
#include "Modules/Planner/VoicePlanLink.h"
#include "Modules/Planner/VoicePlanSession.h"
#include "Modules/Privacy/PrivacyState.h"
#include "Modules/Shelf/ShelfState.h"
#include "Modules/Shield/ShieldEngine.h"
#include "Modules/Stats/StatsState.h"
#include "Modules/System/SystemState.h"
#include "Modules/Tasks/TasksState.h"
#include "Modules/Timer/TimerState.h"
#include "Modules/Voice/VoiceState.h"
#include "Modules/Weather/WeatherState.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <memory>

class AppLauncher;
class AppScript;
class KeyChords;
class KeyTyper;
class ScreenLock;
class SpeechOutput;
class SpeechRecognizer;
class WorkspaceAppControl;
class CaptureDevices;
class Delays;
class EventStore;
class Defaults;
class LocationSource;
class LoginItems;
class Pasteboard;
class PasteKeys;
class PowerGate;
class QNetworkAccessManager;
class SessionEvents;
class SoundKit;

// Every feature state of the app, one member each: made with the holder, in
// the order they depend on each other, and destroyed with it. The composition
// root makes one for the process (a test makes its own) and hands it down;
// views reach the state they show through these properties. GUI thread only.
class Features : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the feature states.")
    Q_PROPERTY(AIClient* ai READ aiObject CONSTANT FINAL)
    Q_PROPERTY(AccountState* account READ accountObject CONSTANT FINAL)
    Q_PROPERTY(AgentsState* agents READ agentsObject CONSTANT FINAL)
    Q_PROPERTY(AppsState* apps READ appsObject CONSTANT FINAL)
    Q_PROPERTY(AppsHub* hub READ hubObject CONSTANT FINAL)
    Q_PROPERTY(CalendarNext* calendar READ calendarObject CONSTANT FINAL)
    Q_PROPERTY(ClipboardState* clipboard READ clipboardObject CONSTANT FINAL)
    Q_PROPERTY(CommandState* command READ commandObject CONSTANT FINAL)
    Q_PROPERTY(DailyPlanState* plan READ planObject CONSTANT FINAL)
    Q_PROPERTY(VoicePlanSession* planVoice READ planVoiceObject CONSTANT FINAL)
    Q_PROPERTY(FocusSession* focus READ focusObject CONSTANT FINAL)
    Q_PROPERTY(GardenState* garden READ gardenObject CONSTANT FINAL)
    Q_PROPERTY(IntegrationsState* integrations READ integrationsObject NOTIFY integrationsChanged FINAL)
    Q_PROPERTY(LoginItem* loginItem READ loginItemObject CONSTANT FINAL)
    Q_PROPERTY(LiveAlertCenter* live READ live NOTIFY liveChanged FINAL)
    Q_PROPERTY(MailState* mail READ mailObject CONSTANT FINAL)
    Q_PROPERTY(MediaState* media READ mediaObject CONSTANT FINAL)
    Q_PROPERTY(NotesState* notes READ notesObject CONSTANT FINAL)
    Q_PROPERTY(PembleState* pemble READ pembleObject CONSTANT FINAL)
    Q_PROPERTY(PembleSettings* pembleSettings READ pembleSettingsObject CONSTANT FINAL)
    Q_PROPERTY(PlannerStore* planner READ plannerObject CONSTANT FINAL)
    Q_PROPERTY(PointerTracker* pointer READ pointerObject CONSTANT FINAL)
    Q_PROPERTY(PrivacyState* privacy READ privacyObject CONSTANT FINAL)
    Q_PROPERTY(ShelfState* shelf READ shelfObject CONSTANT FINAL)
    Q_PROPERTY(ShieldEngine* shield READ shieldObject CONSTANT FINAL)
    Q_PROPERTY(StatsState* stats READ statsObject CONSTANT FINAL)
    Q_PROPERTY(SystemState* system READ systemObject CONSTANT FINAL)
    Q_PROPERTY(TasksState* tasks READ tasksObject CONSTANT FINAL)
    Q_PROPERTY(TimerState* timer READ timerObject CONSTANT FINAL)
    Q_PROPERTY(VoiceState* voice READ voiceObject CONSTANT FINAL)
    Q_PROPERTY(WeatherState* weather READ weatherObject CONSTANT FINAL)
public:
    // What the feature states need of the process; the references outlive them.
    struct Environment {
        CaptureDevices& captureDevices;
        std::filesystem::path supportDirectory;
        bool keepsFiles = true;      // documents are read and written (LaunchOptions::keepsFiles)
        bool startsAssistant = true; // the assistant starts by itself (not in pinned or demo runs)
        AccountState::Mode accountMode = AccountState::Mode::live();
        bool gardenDemo = false; // a made-up garden that is never saved ("--garden-demo")
        // Desktop services of the features; none: each state's stand-in (settings
        // in memory (focus settings in the book only), a clipboard of this
        // process, no keystrokes, no sleep or wake, silence, always awake,
        // GeoClue on the system bus).
        Defaults* defaults = nullptr;
        SessionEvents* session = nullptr;
        SoundKit* sounds = nullptr;
        PowerGate* powerGate = nullptr;
        Pasteboard* pasteboard = nullptr;
        PasteKeys* pasteKeys = nullptr;
        LocationSource* location = nullptr;
        AppLauncher* launcher = nullptr; // starts programs and opens addresses; none: nothing is started
        // The desktop's windows, which app blocking acts on; none: no windows.
        Workspace* workspace = nullptr;
        // The blocking demonstration's word ("--shield-demo"); none in a normal run.
        std::optional<QString> shieldDemo = std::nullopt;
        EventStore* events = nullptr;    // the desktop's calendars and task lists; none: nothing is read
        // The planner's, the reminders', the daily plan's and the notes' clock; none: the system clock.
        std::function<corvel::SysTime()> clock = {};
        // Opening at login; none: a login item in memory.
        LoginItems* loginItems = nullptr;
        // The sealed connections; none: "Quelby/connections.v1" in the data folder.
        std::optional<std::filesystem::path> connectionsFile = {};
        // Start-up trace marks ("account restored ...").
        std::function<void(const QString&)> traceMark = {};
        // The sound, power, radio, style, session, backlight and desktop services
        // of the system state; all none: it makes this machine's when it starts.
        SystemState::Services system = {};
        // The process's one HTTP client (the AI helper and the weather use it);
        // none: the holder makes it.
        QNetworkAccessManager* network = nullptr;
        // The assistant's microphone and voice; none: it hears and says nothing.
        SpeechRecognizer* recognizer = nullptr;
        SpeechOutput* speechOutput = nullptr;
        // The assistant's waits (its word about a slow save, its close after an answer); none: Qt timers.
        Delays* voiceDelays = nullptr;
        bool quietReplies = false; // "--quiet": replies are shown, not spoken
        bool logAnswers = false;   // "--say": each answer printed as a line
        // Typing by voice; none: the assistant cannot type.
        KeyTyper* keyTyper = nullptr;
        // Key chords the mini apps send to other applications' windows; none: none are sent.
        KeyChords* keyChords = nullptr;
        // Whether the screen is locked (with the session's lock events); none: only those.
        ScreenLock* screenLock = nullptr;
        // What the computer agent looks at; none: it sees a blank picture.
        ScreenSource* screen = nullptr;
        // The session lets the app see the screen (an X display); none: it does not.
        std::function<bool()> seesScreen = {};
    };

    explicit Features(const Environment& environment, QObject* parent = nullptr);
    ~Features() override;

    bool keepsFiles() const { return m_keepsFiles; }
    // The app's folder of documents.
    const std::filesystem::path& supportDirectory() const { return m_supportDirectory; }

    // The live-alert centre, once the panel has wired one (it owns it); none before.
    LiveAlertCenter* live() const { return m_live.data(); }
    void setLive(LiveAlertCenter* live)
    {
        if (m_live == live)
            return;
        m_live = live;
        Q_EMIT liveChanged();
    }

    // The connected services: none until the app sets them up (not in
    // demonstration runs), then one for the rest of the run.
    IntegrationsState* integrations() const { return m_integrations.state(); }
    IntegrationsState& configureIntegrations();
    IntegrationsHub& integrationsHub() { return m_integrations; }

    QNetworkAccessManager& network() { return *m_network; }
    AIClient& ai() { return m_ai; }
    AccountState& account() { return m_account; }
    AgentsState& agents() { return m_agents; }
    AppsState& apps() { return m_apps; }
    AppsHub& hub() { return m_hub; }
    AppScript& appScript() { return *m_appScript; }
    AppIcons& icons() { return m_icons; }
    CalendarNext& calendar() { return m_calendar; }
    ClipboardState& clipboard() { return m_clipboard; }
    CommandState& command() { return m_command; }
    LoginItem& loginItem() { return m_loginItem; }
    DailyPlanState& plan() { return m_plan; }
    // Planning the day by voice, the daily plan's session.
    VoicePlanSession& planVoice() { return *m_planVoice; }
    FocusSession& focus() { return m_focus; }
    GardenState& garden() { return m_garden; }
    MailState& mail() { return m_mail; }
    MediaState& media() { return m_media; }
    NotesState& notes() { return m_notes; }
    PembleState& pemble() { return m_pemble; }
    PembleSettings& pembleSettings() { return m_pembleSettings; }
    PlannerStore& planner() { return m_planner; }
    PointerTracker& pointer() { return m_pointer; }
    PrivacyState& privacy() { return m_privacy; }
    ShelfState& shelf() { return m_shelf; }
    ShieldEngine& shield() { return *m_shield; }
    StatsState& stats() { return m_stats; }
    SystemState& system() { return m_system; }
    TasksState& tasks() { return m_tasks; }
    TimerState& timer() { return m_timer; }
    VoiceState& voice() { return m_voice; }
    ComputerAgent& computer() { return *m_computer; }
    WeatherState& weather() { return m_weather; }

    const AccountState& account() const { return m_account; }
    const AgentsState& agents() const { return m_agents; }
    const CalendarNext& calendar() const { return m_calendar; }
    const CommandState& command() const { return m_command; }
    const FocusSession& focus() const { return m_focus; }
    const GardenState& garden() const { return m_garden; }
    const MediaState& media() const { return m_media; }
    const PrivacyState& privacy() const { return m_privacy; }
    const SystemState& system() const { return m_system; }
    const TimerState& timer() const { return m_timer; }
    const VoiceState& voice() const { return m_voice; }

Q_SIGNALS:
    void integrationsChanged();
    void liveChanged();

private:
    AIClient* aiObject() { return &m_ai; }
    void bindMiniApps(const Environment& environment);
    void bindVoice(const Environment& environment);
    // Where nobody can sign in (no client in this build) the assistant is not
    // held back by an account, as nothing else local is.
    bool assistantSignedIn() const { return m_account.signedIn() || !m_account.needsSignIn(); }
    void bindPlanVoice(const Environment& environment);
    VoiceDesktop voiceDesktop(const Environment& environment);
    AccountState* accountObject() { return &m_account; }
    AgentsState* agentsObject() { return &m_agents; }
    AppsState* appsObject() { return &m_apps; }
    AppsHub* hubObject() { return &m_hub; }
    CalendarNext* calendarObject() { return &m_calendar; }
    ClipboardState* clipboardObject() { return &m_clipboard; }
    CommandState* commandObject() { return &m_command; }
    DailyPlanState* planObject() { return &m_plan; }
    VoicePlanSession* planVoiceObject() { return m_planVoice.get(); }
    FocusSession* focusObject() { return &m_focus; }
    GardenState* gardenObject() { return &m_garden; }
    IntegrationsState* integrationsObject() { return m_integrations.state(); }
    LoginItem* loginItemObject() { return &m_loginItem; }
    MailState* mailObject() { return &m_mail; }
    MediaState* mediaObject() { return &m_media; }
    NotesState* notesObject() { return &m_notes; }
    PembleState* pembleObject() { return &m_pemble; }
    PembleSettings* pembleSettingsObject() { return &m_pembleSettings; }
    PlannerStore* plannerObject() { return &m_planner; }
    PointerTracker* pointerObject() { return &m_pointer; }
    PrivacyState* privacyObject() { return &m_privacy; }
    ShelfState* shelfObject() { return &m_shelf; }
    ShieldEngine* shieldObject() { return m_shield.get(); }
    StatsState* statsObject() { return &m_stats; }
    SystemState* systemObject() { return &m_system; }
    TasksState* tasksObject() { return &m_tasks; }
    TimerState* timerObject() { return &m_timer; }
    VoiceState* voiceObject() { return &m_voice; }
    WeatherState* weatherObject() { return &m_weather; }

    bool m_keepsFiles;
    std::filesystem::path m_supportDirectory;
    QPointer<LiveAlertCenter> m_live;
    std::unique_ptr<Defaults> m_ownDefaults; // without the app's store
    std::unique_ptr<LoginItems> m_ownLoginItems; // without the desktop's
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork; // without the app's
    QNetworkAccessManager* m_network;
    AIClient m_ai;
    AppIcons m_icons;
    AccountState m_account;
    LoginItem m_loginItem;
    IntegrationsHub m_integrations;
    MediaState m_media;
    SystemState m_system;
    AgentsState m_agents;
    AppsState m_apps;
    StatsState m_stats;
    TimerState m_timer;
    CommandState m_command;
    AppsHub m_hub;
    ShelfState m_shelf;
    CalendarNext m_calendar;
    ClipboardState m_clipboard;
    PrivacyState m_privacy;
    PointerTracker m_pointer;
    PembleSettings m_pembleSettings;
    bool m_locked = false;
    VoiceState m_voice;
    WeatherState m_weather;
    TasksState m_tasks;
    NotesState m_notes;
    FocusSession m_focus;
    GardenState m_garden;
    std::unique_ptr<Workspace> m_ownWorkspace; // without the app's
    std::shared_ptr<WorkspaceAppControl> m_appWatch;
    std::unique_ptr<ShieldEngine> m_shield;
    PlannerStore m_planner;
    MailState m_mail;
    PembleState m_pemble;
    DailyPlanState m_plan;
    // The voice planning session and what it runs on without the app's devices.
    std::unique_ptr<SpeechRecognizer> m_ownPlanRecognizer;
    std::unique_ptr<SpeechOutput> m_ownPlanOutput;
    std::unique_ptr<Delays> m_planDelays;
    std::unique_ptr<PlanAssistantPlanner> m_planAssistant;
    std::unique_ptr<VoicePlanSession> m_planVoice;
    // Drives other applications for the mini apps and the notes' sending.
    std::unique_ptr<AppScript> m_appScript;
    // The computer agent, what it asks of the session and its clock.
    std::unique_ptr<SessionPermissions> m_computerPermissions;
    std::unique_ptr<Delays> m_computerDelays;
    std::unique_ptr<ComputerAgent> m_computer;
};
