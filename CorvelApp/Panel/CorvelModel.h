#pragma once

#include "Base/CorvelPage.h"
#include "Modules/Apps/RunningApp.h"
#include "Panel/AlertQueue.h"
#include "Panel/AudioMoment.h"
#include "Panel/CompactActivity.h"
#include "Panel/CorvelConfig.h"
#include "Panel/CorvelConfigStore.h"
#include "Panel/CorvelLayout.h"
#include "Panel/LiveActivities.h"
#include "Panel/NotchGeometry.h"
#include "Panel/Presentation.h"
#include "Panel/ViewEnums.h"
#include "Modules/Features.h"
#include "Modules/Shelf/FolderDestinations.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class Defaults;
class SoundKit;
class VoiceState;

// The panel's presentation state: what it presents, which page is open, the
// user's explicit wishes, the short moments of the wings, the configuration,
// the notch geometry and the alert queue. The feature states it reads belong
// to `Features`. refresh() runs the presentation rule and recomputes what the
// views draw from it (layout, accent, bubble, live activities), publishing
// each through its own signal only when it changed. GUI thread only.
class CorvelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the panel model.")
    // For the views: typed values, each with its own notification.
    Q_PROPERTY(Features* features READ featuresObject CONSTANT FINAL)
    Q_PROPERTY(AlertQueue* alerts READ alertsObject CONSTANT FINAL)
    Q_PROPERTY(FolderDestinations* folders READ foldersObject CONSTANT FINAL)
    Q_PROPERTY(PresentationKind::Value kind READ kindValue NOTIFY presentationChanged FINAL)
    Q_PROPERTY(ActivityKind::Value activity READ activityValue NOTIFY presentationChanged FINAL)
    Q_PROPERTY(QString alertID READ alertText NOTIFY presentationChanged FINAL)
    Q_PROPERTY(bool alertQueued READ alertQueued NOTIFY shownAlertChanged FINAL)
    Q_PROPERTY(bool alertUnlock READ alertUnlock NOTIFY shownAlertChanged FINAL)
    Q_PROPERTY(PanelChange::Value change READ changeValue NOTIFY changeChanged FINAL)
    Q_PROPERTY(PanelPage::Value page READ pageValue NOTIFY pageChanged FINAL)
    Q_PROPERTY(QList<int> tabs READ tabValues NOTIFY configChanged FINAL)
    Q_PROPERTY(CorvelLayout layout READ currentLayout NOTIFY layoutChanged FINAL)
    Q_PROPERTY(QRectF bubble READ bubble NOTIFY bubbleChanged FINAL)
    Q_PROPERTY(ActivityKind::Value secondary READ secondaryValue NOTIFY bubbleChanged FINAL)
    Q_PROPERTY(QColor accent READ accent NOTIFY accentChanged FINAL)
    Q_PROPERTY(QSizeF notch READ notch NOTIFY geometryChanged FINAL)
    Q_PROPERTY(bool userExpanded READ userExpanded WRITE setUserExpanded NOTIFY userExpandedChanged FINAL)
    Q_PROPERTY(bool peek READ peek WRITE setPeek NOTIFY peekChanged FINAL)
    Q_PROPERTY(bool bubbleHot READ bubbleHot WRITE setBubbleHot NOTIFY bubbleHotChanged FINAL)
    Q_PROPERTY(bool chargingFlash READ chargingFlash WRITE setChargingFlash NOTIFY chargingFlashChanged FINAL)
    Q_PROPERTY(double swipeOffset READ swipeOffset WRITE setSwipeOffset NOTIFY swipeOffsetChanged FINAL)
    Q_PROPERTY(bool dropMode READ dropMode WRITE setDropMode NOTIFY dropModeChanged FINAL)
    Q_PROPERTY(
        double pageDirection READ pageDirection WRITE setPageDirection NOTIFY pageDirectionChanged FINAL)
    Q_PROPERTY(bool commandOpen READ commandOpen WRITE setCommandOpen NOTIFY commandOpenChanged FINAL)
public:
    // The kind of an animated change; views animate it with the motion curve of that name.
    enum class Change { open, collapse, morph, peek, snappy };
    Q_ENUM(Change)

    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;
    // The height of the voice assistant's panel for its state, the notch and the panel width.
    using VoiceHeight = std::function<double(const VoiceState&, QSizeF notch, double width)>;

    // What the model needs of the process; the references outlive the model.
    struct Environment {
        Defaults& defaults;
        Clock clock = [] { return std::chrono::system_clock::now(); };
        SoundKit* sounds = nullptr; // none: silent
        double slowMotion = 1;      // the launch option's duration factor
    };

    // Loads the configuration. The presentation stays idle until the first refresh().
    CorvelModel(const NotchGeometry& geometry, Features& features, Environment environment,
                QObject* parent = nullptr);
    ~CorvelModel() override;

    Features& features() const { return m_features; }
    AlertQueue& alerts() { return m_alerts; }
    const AlertQueue& alerts() const { return m_alerts; }
    // The drop grid's folders (the user's home folder and the defaults' pinned and recent ones).
    FolderDestinations& folders() { return m_folders; }

    // Re-runs the presentation rule and publishes the answer when it differs;
    // drops an opened activity that is no longer live and forgets hidden
    // activities that stopped being live; tells the queue what is shown; then
    // publishes what changed of the values derived from the presentation.
    // A banner seen in the assistant's place leaves the queue once the
    // assistant takes the panel back (PresentationResolver::seenAlert).
    Q_INVOKABLE void refresh();
    // Publishes `change`, runs `body` and refreshes: one animated change.
    void apply(Change change, const std::function<void()>& body = {});
    // Switches the hub page with its direction, animation and sound; nothing for the current page.
    void go(CorvelPage page);
    Q_INVOKABLE void go(PanelPage::Value page) { go(ViewEnums::page(page)); }
    // Puts a live activity on the hidden list (once) and refreshes.
    void hide(const CompactActivity& activity);
    // The user opened the pages or a live activity.
    bool isUserOpen() const { return m_userExpanded || m_expandedActivity.has_value(); }

    // One-shot effects of the whole panel: a bounce, a squeeze, a shake with a red flash.
    void bounce() { Q_EMIT bounceRequested(); }
    void squeeze() { Q_EMIT squeezeRequested(); }
    void shake() { Q_EMIT shakeRequested(); }

    // What views ask of the controller.
    Q_INVOKABLE void requestExpand() { Q_EMIT expandRequested(); }
    Q_INVOKABLE void requestCommand() { Q_EMIT commandRequested(); }
    Q_INVOKABLE void requestCollapse() { Q_EMIT collapseRequested(); }
    // Opens a section of the main window ("corvel", "settings" ...) through
    // `mainSections`; false, changing nothing, while nobody set it (there is
    // no main window yet), so a caller keeps the panel where the user is.
    Q_INVOKABLE bool showMain(const QString& section);
    // Set by whoever owns the main window.
    std::function<void(const QString& section)> mainSections;
    // The onboarding window at a step, through whoever set `onboarding`; false,
    // opening nothing, while nobody did.
    Q_INVOKABLE bool showOnboarding(int step);
    std::function<void(int step)> onboarding;
    void openHub(std::optional<CorvelPage> page) { Q_EMIT hubRequested(page); }
    Q_INVOKABLE void openHub(PanelPage::Value page) { openHub(ViewEnums::page(page)); }
    void pressAlertAction(const CorvelAlert& alert, int action) { Q_EMIT alertActionPressed(alert, action); }
    void tapAlert(const CorvelAlert& alert) { Q_EMIT alertTapped(alert); }
    // A button of the shown banner (by its position) or the banner itself was
    // tapped; nothing when the shown alert is gone or has no such button.
    Q_INVOKABLE void pressShownAlertAction(int index);
    Q_INVOKABLE void tapShownAlert();

    // Published fields.
    const Presentation& presentation() const { return m_presentation; }
    Change change() const { return m_change; }

    bool userExpanded() const { return m_userExpanded; }
    void setUserExpanded(bool expanded);

    CorvelPage page() const { return m_page; }
    void setPage(CorvelPage page);

    const CorvelConfig& config() const { return m_config; }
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
    QSizeF notch() const { return m_geometry.notchSize; }

    std::optional<RunningApp> appFlash() const { return m_appFlash; }
    void setAppFlash(const std::optional<RunningApp>& app);

    bool commandOpen() const { return m_commandOpen; }
    void setCommandOpen(bool open);

    // Values derived from the presentation at the last refresh().
    CorvelLayout currentLayout() const { return m_layout; }
    // The side bubble in panel coordinates (600 wide); empty without a second activity.
    QRectF bubble() const { return m_bubble; }
    QColor accent() const { return m_accent; }
    // The shown alert, while it is still queued.
    const std::optional<CorvelAlert>& shownAlert() const { return m_shownAlert; }

    // Unpublished panel state.
    bool persistsConfig = true;   // false: configuration changes are not saved (demonstration layouts)
    bool savingSuspended = false; // the customization editor previews changes
    // A fixed first (and second) live activity from the launch options or the trigger script.
    std::optional<CompactActivity> forcedCompact;
    std::optional<CompactActivity> forcedSecondary;
    const CorvelConfigStore& configStore() const { return m_configStore; }

    // The voice view's height rule; until one is set the assistant's panel
    // has the height of its listening state with nothing heard (notch + 72).
    void setVoiceHeight(VoiceHeight rule) { m_voiceHeight = std::move(rule); }

    // Live activities and wings, from the feature states now.
    std::vector<CompactActivity> liveActivities() const;
    WingSides compactSides() const;
    std::optional<CompactActivity> secondaryActivity() const;
    double compactWing() const;
    CorvelPage preferredPage() const;

    // The presentation rule's input.
    PresentationInput presentationInput();
    UserIntent intent() const;
    bool voiceActive() const;

    // Geometry and layout.
    CorvelLayout layout(const Presentation& presentation) const;
    std::optional<CorvelTier> tier(const Presentation& presentation) const;
    std::optional<QRectF> bubbleFrame(double panelWidth) const;

Q_SIGNALS:
    // Just before a new presentation or page is stored: the values derived
    // from the old one still stand.
    void presentationWillChange();
    void pageWillChange();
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

    // Derived values, published by refresh().
    void layoutChanged();
    void bubbleChanged();
    void accentChanged();
    void liveChanged();
    void shownAlertChanged();

    void bounceRequested();
    void squeezeRequested();
    void shakeRequested();

    void expandRequested();
    void hubRequested(std::optional<CorvelPage> page);
    void commandRequested();
    void collapseRequested();
    void alertActionPressed(const CorvelAlert& alert, int action);
    void alertTapped(const CorvelAlert& alert);

private:
    Features* featuresObject() const { return &m_features; }
    AlertQueue* alertsObject() { return &m_alerts; }
    FolderDestinations* foldersObject() { return &m_folders; }
    PresentationKind::Value kindValue() const { return ViewEnums::of(m_presentation.kind()); }
    ActivityKind::Value activityValue() const;
    QString alertText() const;
    bool alertQueued() const { return m_shownAlert.has_value(); }
    bool alertUnlock() const;
    PanelChange::Value changeValue() const { return static_cast<PanelChange::Value>(m_change); }
    PanelPage::Value pageValue() const { return ViewEnums::of(m_page); }
    QList<int> tabValues() const;
    ActivityKind::Value secondaryValue() const { return m_secondary; }

    std::vector<CompactActivity> allLive() const;
    void setHiddenActivities(std::vector<CompactActivity> hidden);
    // Recomputes the values the views draw from the presentation and publishes what changed.
    void publishDerived();
    void playSound(const CorvelAlert& alert);

    Features& m_features;
    Defaults& m_defaults;
    Clock m_clock;
    SoundKit* m_sounds;
    CorvelConfigStore m_configStore;
    AlertQueue m_alerts;
    FolderDestinations m_folders;
    VoiceHeight m_voiceHeight;

    Presentation m_presentation;
    // Whether the assistant was active at the last refresh: a banner shown
    // then had the panel in the assistant's place.
    bool m_voiceWasActive = false;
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

    CorvelLayout m_layout;
    QRectF m_bubble;
    ActivityKind::Value m_secondary = ActivityKind::None;
    QColor m_accent;
    std::vector<CompactActivity> m_live;
    std::optional<CorvelAlert> m_shownAlert;
};

static_assert(int(PanelChange::Open) == int(CorvelModel::Change::open));
static_assert(int(PanelChange::Collapse) == int(CorvelModel::Change::collapse));
static_assert(int(PanelChange::Morph) == int(CorvelModel::Change::morph));
static_assert(int(PanelChange::Peek) == int(CorvelModel::Change::peek));
static_assert(int(PanelChange::Snappy) == int(CorvelModel::Change::snappy));
