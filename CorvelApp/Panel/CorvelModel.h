#pragma once

#include "Panel/AlertQueue.h"
#include "Panel/AudioMoment.h"
#include "Panel/CompactActivity.h"
#include "Panel/CorvelConfig.h"
#include "Panel/CorvelConfigStore.h"
#include "Panel/CorvelLayout.h"
#include "Base/CorvelPage.h"
#include "Panel/LiveActivities.h"
#include "Panel/NotchGeometry.h"
#include "Panel/Presentation.h"

#include "Modules/Apps/RunningApp.h"

#include <QColor>
#include <QObject>
#include <QRectF>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AccountState;
class AgentsState;
class AppsHub;
class AppsState;
class CalendarNext;
class CaptureDevices;
class ClipboardState;
class CommandState;
class DailyPlanState;
class Defaults;
class FocusSession;
class LiveAlertCenter;
class MailState;
class MediaState;
class NotesState;
class PembleState;
class PlannerStore;
class PointerTracker;
class PrivacyState;
class ShelfState;
class ShieldEngine;
class SoundKit;
class StatsState;
class SystemState;
class TasksState;
class TimerState;
class VoiceState;
class WeatherState;

// The one model of the panel: what it presents, which page is open, the
// user's explicit wishes, the short moments of the wings, the configuration,
// the notch geometry, and one state object per feature the panel shows.
// changed() fires for every published change of the model and of the feature
// states it follows, so a view observing the model redraws. refresh() keeps
// `presentation` equal to the presentation rule's answer. GUI thread only.
class CorvelModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(Presentation presentation READ presentation NOTIFY presentationChanged FINAL)
    Q_PROPERTY(Change change READ change NOTIFY changeChanged FINAL)
    Q_PROPERTY(bool userExpanded READ userExpanded WRITE setUserExpanded NOTIFY userExpandedChanged FINAL)
    Q_PROPERTY(int page READ pageValue NOTIFY pageChanged FINAL)
    Q_PROPERTY(CorvelConfig config READ config WRITE setConfig NOTIFY configChanged FINAL)
    Q_PROPERTY(bool peek READ peek WRITE setPeek NOTIFY peekChanged FINAL)
    Q_PROPERTY(std::optional<CompactActivity> expandedActivity READ expandedActivity WRITE setExpandedActivity
                   NOTIFY expandedActivityChanged FINAL)
    Q_PROPERTY(std::vector<CompactActivity> hiddenActivities READ hiddenActivities NOTIFY
                   hiddenActivitiesChanged FINAL)
    Q_PROPERTY(bool bubbleHot READ bubbleHot WRITE setBubbleHot NOTIFY bubbleHotChanged FINAL)
    Q_PROPERTY(bool chargingFlash READ chargingFlash WRITE setChargingFlash NOTIFY chargingFlashChanged FINAL)
    Q_PROPERTY(std::optional<AudioMoment> audioFlash READ audioFlash WRITE setAudioFlash NOTIFY
                   audioFlashChanged FINAL)
    Q_PROPERTY(double swipeOffset READ swipeOffset WRITE setSwipeOffset NOTIFY swipeOffsetChanged FINAL)
    Q_PROPERTY(bool dropMode READ dropMode WRITE setDropMode NOTIFY dropModeChanged FINAL)
    Q_PROPERTY(
        double pageDirection READ pageDirection WRITE setPageDirection NOTIFY pageDirectionChanged FINAL)
    Q_PROPERTY(NotchGeometry geometry READ geometry WRITE setGeometry NOTIFY geometryChanged FINAL)
    Q_PROPERTY(
        std::optional<RunningApp> appFlash READ appFlash WRITE setAppFlash NOTIFY appFlashChanged FINAL)
    Q_PROPERTY(bool commandOpen READ commandOpen WRITE setCommandOpen NOTIFY commandOpenChanged FINAL)
    Q_PROPERTY(int bounceTick READ bounceTick WRITE setBounceTick NOTIFY bounceTickChanged FINAL)
    Q_PROPERTY(int shakeTick READ shakeTick WRITE setShakeTick NOTIFY shakeTickChanged FINAL)
    Q_PROPERTY(int squeezeTick READ squeezeTick WRITE setSqueezeTick NOTIFY squeezeTickChanged FINAL)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed FINAL)
public:
    // The kind of an animated change; views animate it with the motion curve of that name.
    enum class Change { open, collapse, morph, peek, snappy };
    Q_ENUM(Change)

    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;
    // The height of the voice assistant's panel for its state, the notch and the panel width.
    using VoiceHeight = std::function<double(const VoiceState&, QSizeF notch, double width)>;

    // The panel tools the controller makes and hands in; they outlive the model.
    struct Tools {
        MediaState& media;
        SystemState& system;
        AgentsState& agents;
        AppsState& apps;
        StatsState& stats;
        TimerState& timer;
        CommandState& command;
        AccountState& account;
    };

    // What the model needs of the process; the references outlive the model.
    struct Environment {
        Defaults& defaults;
        CaptureDevices& captureDevices;
        std::filesystem::path supportDirectory;
        Clock clock = [] { return std::chrono::system_clock::now(); };
        SoundKit* sounds = nullptr;  // none: silent
        bool keepsFiles = true;      // documents are read and written (LaunchOptions::keepsFilesFor)
        bool startsAssistant = true; // the assistant starts by itself (not in pinned or demo runs)
        double slowMotion = 1;       // the launch option's duration factor
    };

    // Builds the remaining feature states, loads the configuration and follows
    // the feature states. The presentation stays idle until the first refresh().
    CorvelModel(const NotchGeometry& geometry, Tools tools, Environment environment,
                QObject* parent = nullptr);
    ~CorvelModel() override;

    bool keepsFiles() const { return m_keepsFiles; }

    // Re-runs the presentation rule and publishes the answer when it differs;
    // drops an opened activity that is no longer live and forgets hidden
    // activities that stopped being live; tells the queue what is shown.
    Q_INVOKABLE void refresh();
    // Publishes `change`, runs `body` and refreshes: one animated change.
    void apply(Change change, const std::function<void()>& body = {});
    // Switches the hub page with its direction, animation and sound; nothing for the current page.
    Q_INVOKABLE void go(int page);
    void go(CorvelPage page);
    // Puts a live activity on the hidden list (once) and refreshes.
    void hide(const CompactActivity& activity);
    // The user opened the pages or a live activity.
    bool isUserOpen() const { return m_userExpanded || m_expandedActivity.has_value(); }

    // What views ask of the controller.
    Q_INVOKABLE void requestExpand() { Q_EMIT expandRequested(); }
    Q_INVOKABLE void requestCommand() { Q_EMIT commandRequested(); }
    Q_INVOKABLE void requestCollapse() { Q_EMIT collapseRequested(); }
    void openHub(std::optional<CorvelPage> page) { Q_EMIT hubRequested(page); }
    void pressAlertAction(const CorvelAlert& alert, int action) { Q_EMIT alertActionPressed(alert, action); }
    void tapAlert(const CorvelAlert& alert) { Q_EMIT alertTapped(alert); }

    // Published fields.
    Presentation presentation() const { return m_presentation; }
    Change change() const { return m_change; }

    bool userExpanded() const { return m_userExpanded; }
    void setUserExpanded(bool expanded);

    CorvelPage page() const { return m_page; }
    void setPage(CorvelPage page);

    CorvelConfig config() const { return m_config; }
    // Saved unless saving is off or suspended; sets the sound switch and refreshes.
    void setConfig(const CorvelConfig& config);

    bool peek() const { return m_peek; }
    void setPeek(bool peek);

    std::optional<CompactActivity> expandedActivity() const { return m_expandedActivity; }
    void setExpandedActivity(const std::optional<CompactActivity>& activity);

    std::vector<CompactActivity> hiddenActivities() const { return m_hiddenActivities; }

    bool bubbleHot() const { return m_bubbleHot; }
    void setBubbleHot(bool hot);

    bool chargingFlash() const { return m_chargingFlash; }
    void setChargingFlash(bool on);

    std::optional<AudioMoment> audioFlash() const { return m_audioFlash; }
    void setAudioFlash(const std::optional<AudioMoment>& moment);

    double swipeOffset() const { return m_swipeOffset; }
    void setSwipeOffset(double offset);

    bool dropMode() const { return m_dropMode; }
    void setDropMode(bool on);

    // +1 or -1: the direction of the last page change.
    double pageDirection() const { return m_pageDirection; }
    void setPageDirection(double direction);

    NotchGeometry geometry() const { return m_geometry; }
    void setGeometry(const NotchGeometry& geometry);

    std::optional<RunningApp> appFlash() const { return m_appFlash; }
    void setAppFlash(const std::optional<RunningApp>& app);

    bool commandOpen() const { return m_commandOpen; }
    void setCommandOpen(bool open);

    int bounceTick() const { return m_bounceTick; }
    void setBounceTick(int tick);
    int shakeTick() const { return m_shakeTick; }
    void setShakeTick(int tick);
    int squeezeTick() const { return m_squeezeTick; }
    void setSqueezeTick(int tick);

    // Unpublished panel state.
    bool persistsConfig = true;   // false: configuration changes are not saved (demonstration layouts)
    bool savingSuspended = false; // the customization editor previews changes
    // A fixed first (and second) live activity from the launch options or the trigger script.
    std::optional<CompactActivity> forcedCompact;
    std::optional<CompactActivity> forcedSecondary;
    const CorvelConfigStore& configStore() const { return m_configStore; }
    AlertQueue& alerts() { return *m_alerts; }
    const AlertQueue& alerts() const { return *m_alerts; }

    // The voice view's height rule; until one is set the assistant's panel
    // has the height of its listening state with nothing heard (notch + 72).
    void setVoiceHeight(VoiceHeight rule) { m_voiceHeight = std::move(rule); }

    // Feature states.
    MediaState& media() const { return m_tools.media; }
    SystemState& system() const { return m_tools.system; }
    AgentsState& agents() const { return m_tools.agents; }
    AppsState& apps() const { return m_tools.apps; }
    StatsState& stats() const { return m_tools.stats; }
    TimerState& timer() const { return m_tools.timer; }
    CommandState& command() const { return m_tools.command; }
    AccountState& account() const { return m_tools.account; }
    AppsHub& hub() const { return *m_hub; }
    ShelfState& shelf() const { return *m_shelf; }
    CalendarNext& calendar() const { return *m_calendar; }
    ClipboardState& clipboard() const { return *m_clipboard; }
    PrivacyState& privacy() const { return *m_privacy; }
    PointerTracker& pointer() const { return *m_pointer; }
    VoiceState& voice() const { return *m_voice; }
    PembleState& pemble() const { return *m_pemble; }
    WeatherState& weather() const { return *m_weather; }
    TasksState& tasks() const { return *m_tasks; }
    NotesState& notes() const { return *m_notes; }
    FocusSession& focus() const { return *m_focus; }
    ShieldEngine& shield() const { return *m_shield; }
    PlannerStore& planner() const { return *m_planner; }
    // Made on first use.
    DailyPlanState& plan();
    MailState& mail() const { return *m_mail; }
    // The live-alert centre, none in runs without live alerts.
    LiveAlertCenter* live() const { return m_live; }
    void setLive(LiveAlertCenter* centre) { m_live = centre; }

    // Live activities and wings.
    std::vector<CompactActivity> liveActivities() const;
    WingSides compactSides() const;
    std::optional<CompactActivity> secondaryActivity() const;
    double compactWing() const;
    CorvelPage preferredPage() const;
    QColor accent() const;

    // The presentation rule's input.
    PresentationInput presentationInput();
    UserIntent intent() const;
    bool voiceActive() const;

    // Geometry and layout.
    CorvelLayout layout(const Presentation& presentation) const;
    std::optional<CorvelTier> tier(const Presentation& presentation) const;
    std::optional<QRectF> bubbleFrame(double panelWidth) const;

Q_SIGNALS:
    // Any published change of the model or of a feature state it follows.
    void changed();
    void presentationChanged();
    void changeChanged();
    void userExpandedChanged();
    void pageChanged();
    void configChanged();
    void peekChanged();
    void expandedActivityChanged();
    void hiddenActivitiesChanged();
    void bubbleHotChanged();
    void chargingFlashChanged();
    void audioFlashChanged();
    void swipeOffsetChanged();
    void dropModeChanged();
    void pageDirectionChanged();
    void geometryChanged();
    void appFlashChanged();
    void commandOpenChanged();
    void bounceTickChanged();
    void shakeTickChanged();
    void squeezeTickChanged();

    void expandRequested();
    void hubRequested(std::optional<CorvelPage> page);
    void commandRequested();
    void collapseRequested();
    void alertActionPressed(const CorvelAlert& alert, int action);
    void alertTapped(const CorvelAlert& alert);

private:
    int pageValue() const { return static_cast<int>(m_page); }
    std::vector<CompactActivity> allLive() const;
    QColor activityAccent(const CompactActivity& activity) const;
    void setHiddenActivities(std::vector<CompactActivity> hidden);
    // Re-publishes every change signal of `source` as changed().
    void forwardChanges(const QObject& source);
    void playSound(const CorvelAlert& alert);

    Tools m_tools;
    Defaults& m_defaults;
    Clock m_clock;
    SoundKit* m_sounds;
    std::filesystem::path m_supportDirectory;
    bool m_keepsFiles;
    CorvelConfigStore m_configStore;
    VoiceHeight m_voiceHeight;

    Presentation m_presentation;
    Change m_change = Change::morph;
    bool m_userExpanded = false;
    CorvelPage m_page = CorvelPage::dashboard;
    CorvelConfig m_config;
    bool m_peek = false;
    std::optional<CompactActivity> m_expandedActivity;
    std::vector<CompactActivity> m_hiddenActivities;
    bool m_bubbleHot = false;
    bool m_chargingFlash = false;
    std::optional<AudioMoment> m_audioFlash;
    double m_swipeOffset = 0;
    bool m_dropMode = false;
    double m_pageDirection = 1;
    NotchGeometry m_geometry;
    std::optional<RunningApp> m_appFlash;
    bool m_commandOpen = false;
    int m_bounceTick = 0;
    int m_shakeTick = 0;
    int m_squeezeTick = 0;

    AlertQueue* m_alerts;
    AppsHub* m_hub;
    ShelfState* m_shelf;
    CalendarNext* m_calendar;
    ClipboardState* m_clipboard;
    PrivacyState* m_privacy;
    PointerTracker* m_pointer;
    VoiceState* m_voice;
    WeatherState* m_weather;
    TasksState* m_tasks;
    NotesState* m_notes;
    FocusSession* m_focus;
    ShieldEngine* m_shield;
    PlannerStore* m_planner;
    MailState* m_mail;
    PembleState* m_pemble;
    DailyPlanState* m_plan = nullptr;
    LiveAlertCenter* m_live = nullptr;
};
