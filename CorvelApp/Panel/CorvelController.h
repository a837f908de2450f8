#pragma once

#include "Base/Delays.h"
#include "Base/LaunchOptions.h"
#include "Modules/Clipboard/ClipboardState.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Planner/DailyPlanState.h"
#include "Modules/Planner/PlanTrigger.h"
#include "Modules/System/DeviceEvent.h"
#include "Modules/System/DeviceWatcher.h"
#include "Modules/Voice/VoiceState.h"
#include "Panel/ControllerRules.h"
#include "Panel/CorvelAlert.h"
#include "Panel/CorvelModel.h"
#include "Panel/CorvelPanel.h"
#include "Panel/GlowController.h"
#include "Platform/GlobalInput.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class DayClock;
class LiveHandle;
class Defaults;
class Features;
struct ShieldBlock;
class PowerGate;
class SoundKit;
class UsageTracker;

// The one controller of the panel: it makes the model and the panel window,
// turns pointer, scroll and key input into peeking, opening, closing, paging
// and dismissing, follows the feature states into the resting presentation,
// banners and short moments, and plays the demonstration scenarios the launch
// options ask for. Timed steps run on `Delays`, so they are cancelled by
// replacing them and end with the controller. GUI thread only.
class CorvelController : public QObject {
    Q_OBJECT
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;

    // What the controller needs of the process; everything outlives it.
    struct Services {
        Features& features;
        Defaults& defaults;
        GlobalInput& input;
        Delays& delays;
        SoundKit* sounds = nullptr;        // none: silent
        bool startsFeatures = true;        // false: the features' own watchers stay off (tests)
        PowerGate* powerGate = nullptr;    // none: always awake
        DayClock* dayClock = nullptr;      // none: blocking schedules see no new days
        Clock clock = [] { return std::chrono::system_clock::now(); };
        // Seconds since the user's last input anywhere; none when unknown.
        std::function<std::optional<double>()> idleSeconds = {};
        // Makes the panel's root view in its window (the views live above this layer).
        std::function<void(CorvelPanel&, CorvelModel&)> hostView = {};
        // Writes a diagnostic line ("MOUSE ...", "COMMAND ...") to standard output.
        std::function<void(const QString&)> debugLine = {};
        // Receives the launch trace's marks; none when the trace is off.
        std::function<void(const QString&)> launchMark = {};
        // Looks up the battery level of the sound device `name` and answers
        // once, possibly later (none when unknown); none: no levels.
        std::function<void(const QString& name, std::function<void(std::optional<int>)> answer)> batteryLevel = {};
        // Asks the user for a folder (the dialog's title, its confirm button,
        // where it starts); none when cancelled. None: nothing can be saved.
        std::function<std::optional<QString>(const QString& title, const QString& confirm, const QString& start)>
            chooseFolder = {};
        // The assistant can plan by voice (switched on, with a key); none: it cannot.
        std::function<bool()> assistantReady = {};
    };

    CorvelController(const LaunchOptions& options, Services services, QObject* parent = nullptr);
    ~CorvelController() override;

    CorvelModel& model() { return *m_model; }
    // The ring along the screen's edges while the assistant listens or works.
    GlowController& glow() { return *m_glow; }
    // The panel window; none until a screen exists.
    CorvelPanel* panel() const { return m_panel.get(); }
    const LaunchOptions& options() const { return m_options; }

    // CORVEL_DEBUG is set (any value).
    static bool debug();
    // "focus"/"break", "media"/"music", "meeting", "agent"; none for any other name.
    static std::optional<CompactActivity> activity(std::string_view name);
    // The low-battery banner at `percent`.
    static CorvelAlert batteryAlert(int percent);
    // The banner of a demonstration name ("mail", "calendar", "github",
    // "shield", "digest", "notice"); none for another.
    static std::optional<CorvelAlert> demoBanner(const QString& name);

    // Opening, closing and the resting presentation.
    void expand(std::optional<CorvelPage> page);
    void collapse();
    void openCommand();
    // "Customize Corvel…": the main window's customization section; while
    // there is none, the panel opens again on the page it showed last (the
    // click that chose the item may have closed it).
    void customize();
    void closeCommand(bool keepOpen);
    void expandActivity(const CompactActivity& activity);
    void openActivity(const std::optional<CompactActivity>& activity);
    void openShelfForDrop();
    void finish(const CorvelAlert& alert);
    void setPeek(bool on);
    void refreshResting(bool force);
    void cancelDwells();

    // Pointer tracking and hover, in platform screen coordinates.
    void handleMouse(bool layoutChange);
    QRectF currentHotRect() const;
    QRectF hotRect();
    std::optional<QRectF> bubbleRect() const;
    QPointF pointer() const;

    // Clicks, presses, swipes and drops.
    void handleClick();
    void pressEnded();
    std::optional<CompactActivity> activityUnderPointer() const;
    void compactSwipe(GlobalInput::Phase phase, double dx);
    // A scroll over the open panel; the views scroll with it all the same.
    void handleScroll(const GlobalInput::Scroll& scroll);
    void checkFileDrag(QPointF point);

    // Scheduled prompts, alert mirrors and moments.
    void meetingTick();
    void reminderTick();
    void planTick();
    void stampPresence();
    // "Time to plant a tree": the focus reminder with its Plant action.
    CorvelAlert focusReminder();
    void syncAgentAlert();
    void syncTimerAlert(bool refresh);
    void checkBattery(int percent, bool charging);
    // This launch cannot use the user's data folder, settings folder or both
    // (`lines`: the log's lines about them): one banner says so and what it means.
    void tellUnusableFolders(bool data, bool settings, const QStringList& lines);
    // A store found another file or folder where its own was, and keeps its
    // changes in memory from now on: one banner for both folders names the
    // first file of each.
    void tellHeldFile(bool settings, const QString& file, const QString& why);
    // The notice of a device that arrived or left.
    static CorvelAlert deviceAlert(const DeviceEvent& event);
    // A device watcher's event: its notice, while device notices are on.
    void deviceChanged(const DeviceEvent& event);
    void voiceChanged();
    void flashCharging();
    void flashAudio(const QString& name);
    void flashApp();
    // Previews a moment by name: "charging", "audio", "welcome", "devices".
    void playMoment(const QString& name);

    // Daily plan triggers and welcome back. Installed once after construction
    // (the usage tracker gives the first activity of the day, none without one).
    void installPlanTriggers(UsageTracker* tracker, DayClock* dayClock);
    void planEvent(PlanEvent event);
    void postWelcomeBack(bool demo);
    void postPlanPrompt();
    void postReviewPrompt();
    void openPlanning();
    // Signed in, or using a build whose account asks for no sign-in.
    bool userSignedIn() const;

    // Focus, break and clipboard prompts.
    void focusRecorded(const FocusRecord& record, const std::vector<FocusAchievement>& achievements);
    void breakEnded(FocusSession::Phase phase);
    void focusResumePrompt(FocusSession::ResumeReason reason, bool force);
    void offerCopied(const ClipboardState::Item& item);

    // Demonstrations and the trigger script.
    void fire(const QString& command);
    void postDemoAlert(const QString& name);
    void showFocusAlertDemo(const QString& name);
    void applyFocusDemo();
    void applyLayoutFlags();

    // A block of the blocking engine: its banner, with the time left of a
    // running timed focus session.
    void shieldBlocked(const ShieldBlock& block);

    // A screen appeared, went or moved: re-place the panel on the preferred one.
    void screensChanged();
    // The screen was unlocked: the greeting.
    void showUnlock();

    // Which polled features work now: those whose hub page shows.
    const ControllerRules::PageActivity& pageActivity() const { return m_pageActivity; }

Q_SIGNALS:
    // The right-click menu's "Account…" and other requests for the main window.
    void accountWindowRequested();
    void pageActivityChanged(const ControllerRules::PageActivity& activity);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void construct();
    void makePanel();
    void installMonitors();
    void observeModules();
    void installShield();
    void runTriggers();
    void later(std::function<void()> step);
    // Runs `step`; with the launch trace on, marks it when it took 5 ms or more.
    void timed(const char* label, const std::function<void()>& step);
    void scheduleTicker();
    void scheduledTick();
    void focusChanged();
    void applyPassThrough();
    void tick();
    void scheduleExpand(double seconds);
    void scheduleCollapse(std::optional<double> seconds);
    void leaveAlert();
    void trackPointer();
    void pressStarted(const std::optional<CompactActivity>& activity);
    void expandedSwipe(const GlobalInput::Scroll& scroll);
    void showCorvelMenu();
    bool handleKey(int key);
    void presentationWillChange();
    void updatePageActivity();
    void welcomeBack(PlanEvent event);
    void plannedDayDone(const FocusAchievement& achievement);
    void showDashboard();
    void installFocusPrompts();
    void confirm(const QString& title);
    void post(CorvelAlert alert);
    void play(const char* cue);
    double scaled(double seconds) const;
    bool awake() const;
    bool alreadyFired(const QString& day, const QString& key) const;
    void markFired(const QString& day, const QString& key);
    QString today() const;

    LaunchOptions m_options;
    Services m_services;
    Features& m_features;
    std::unique_ptr<CorvelModel> m_model;
    std::unique_ptr<GlowController> m_glow;
    DeviceWatcher m_devices;
    std::unique_ptr<CorvelPanel> m_panel;

    std::unique_ptr<Delays::Pending> m_expandDwell;
    std::unique_ptr<Delays::Pending> m_collapseDwell;
    std::unique_ptr<Delays::Pending> m_flashTask;
    std::unique_ptr<Delays::Pending> m_sayStep;
    std::unique_ptr<Delays::Pending> m_appFlashTask;
    std::unique_ptr<Delays::Pending> m_audioTask;
    struct AudioLookup {
        bool waited = false;   // the first 0.9 s are over
        bool answered = false; // the battery lookup answered
        std::optional<int> level;
    };
    std::shared_ptr<AudioLookup> m_audioLookup;
    std::unique_ptr<Delays::Pending> m_holdTask;
    std::vector<std::unique_ptr<Delays::Pending>> m_triggers;

    struct Press {
        std::optional<CompactActivity> activity;
        bool held = false;
    };
    struct HotHistory {
        QRectF rect;
        TimePoint until;
    };

    double m_swipeTotal = 0;
    bool m_alertHovered = false;
    std::optional<HotHistory> m_hotHistory;
    bool m_dragArmed = false;
    int m_dragStartCount = 0;
    std::optional<QUuid> m_lastAgentAlert;
    std::optional<QString> m_meetingWindow;
    TimePoint m_lastReminderCheck;
    std::optional<Press> m_pressed;
    double m_compactSwipeTotal = 0;
    bool m_batteryWarned = false;
    // The first file of each folder held while the app runs, as its banner names them.
    std::optional<QString> m_heldDataFile;
    std::optional<QString> m_heldSettingsFile;
    double m_swipeUp = 0;
    double m_swipeSide = 0;

    // What the observation last saw, for its duplicate checks.
    bool m_lastPlaying = false;
    bool m_lastOnACPower = false;
    QString m_lastOutput;
    bool m_outputSeen = false;
    FocusSession::Phase m_lastPhase = FocusSession::Phase::idle;
    DailyPlanState::Mode m_lastPlanMode = DailyPlanState::Mode::none;
    VoiceState::Phase m_lastVoicePhase = VoiceState::Phase::off;
    ControllerRules::PageActivity m_pageActivity;
    std::unique_ptr<Delays::Pending> m_ticker;
    std::unique_ptr<Delays::Pending> m_shieldDemo;
    // The live-alert centre and what keeps it wired (none in tests and pictures).
    std::unique_ptr<LiveHandle> m_liveHandle;

    // The daily plan's triggers.
    bool m_planTriggers = false;
    std::optional<double> m_launchAway;   // seconds between the last presence stamp and this launch
    std::optional<int> m_welcomeShownAt;  // the wake count at this run's last digest
    std::unique_ptr<Delays::Pending> m_launchEvent;
    std::unique_ptr<Delays::Pending> m_wakeEvent;
    bool m_lastSignedIn = false;
    bool m_lastAwake = true;
    // The demonstrations' focus banners show even in a pinned run.
    bool m_forceFocusAlerts = false;
    std::unique_ptr<Delays::Pending> m_resumeDemo;
};
