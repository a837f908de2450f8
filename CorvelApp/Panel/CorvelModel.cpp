#include "Panel/CorvelModel.h"


#include "Panel/PanelText.h"
#include "Base/SoundKit.h"

#include "Modules/Account/AccountState.h"
#include "Modules/Agents/AgentsState.h"
#include "Modules/Apps/AppsState.h"
#include "Modules/Apps/PointerTracker.h"
#include "Modules/AppsHub/AppsHub.h"
#include "Modules/Clipboard/ClipboardState.h"
#include "Modules/Command/CommandState.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Integrations/CalendarNext.h"
#include "Modules/LiveAlerts/LiveAlertCenter.h"
#include "Modules/Mail/MailState.h"
#include "Modules/Media/MediaState.h"
#include "Modules/Notes/NotesState.h"
#include "Base/PanelColors.h"
#include "Modules/Pemble/PembleState.h"
#include "Modules/Planner/DailyPlanState.h"
#include "Modules/Planner/PlannerStore.h"
#include "Modules/Privacy/PrivacyState.h"
#include "Base/Published.h"
#include "Modules/Shelf/ShelfState.h"
#include "Modules/Shield/ShieldEngine.h"
#include "Modules/Stats/StatsState.h"
#include "Base/Defaults.h"
#include "Modules/System/SystemState.h"
#include "Modules/Tasks/TasksState.h"
#include "Modules/Timer/TimerState.h"
#include "Modules/Voice/VoiceState.h"
#include "Modules/Weather/WeatherState.h"

#include <QMetaMethod>

#include <algorithm>
#include <string_view>

namespace {

bool contains(const std::vector<CompactActivity>& list, const CompactActivity& activity)
{
    return std::find(list.begin(), list.end(), activity) != list.end();
}

} // namespace

CorvelModel::CorvelModel(const NotchGeometry& geometry, Tools tools, Environment environment, QObject* parent)
    : QObject(parent), m_tools(tools), m_defaults(environment.defaults),
      m_clock(std::move(environment.clock)), m_sounds(environment.sounds),
      m_supportDirectory(std::move(environment.supportDirectory)),
      m_keepsFiles(environment.keepsFiles), m_configStore(environment.defaults)
{
    m_alerts = new AlertQueue(&m_defaults, this);
    m_alerts->setSlowMotion(environment.slowMotion);

    m_hub = new AppsHub(this);
    m_shelf = new ShelfState(this);
    m_calendar = new CalendarNext(this);
    m_clipboard = new ClipboardState(this);
    m_privacy = new PrivacyState(environment.captureDevices, this);
    m_pointer = new PointerTracker(this);
    m_voice = new VoiceState(this);
    m_weather = new WeatherState(this);
    m_tasks = new TasksState(this);
    m_notes = new NotesState(m_supportDirectory / "notes.json", this);

    m_focus = new FocusSession(this);
    m_shield = new ShieldEngine(this);
    m_planner = new PlannerStore(m_supportDirectory / "planner.json", this);
    m_mail = new MailState(this);

    m_pemble = new PembleState(m_supportDirectory / "pemble", environment.startsAssistant, this);

    m_config = m_configStore.load();
    if (m_sounds)
        m_sounds->setEnabled(m_config.behavior.sounds);

    m_geometry = geometry;

    forwardChanges(media());
    forwardChanges(agents());
    forwardChanges(timer());
    forwardChanges(command());
    command().setModel(this);
    forwardChanges(privacy());
    forwardChanges(shelf());
    forwardChanges(calendar());
    forwardChanges(focus());
    forwardChanges(account());
    forwardChanges(alerts());
    // Only the plan's mode concerns the panel; Qt notifies real changes only.
    connect(&plan(), &DailyPlanState::modeChanged, this, &CorvelModel::changed);
    // The sign-in need is an input of the presentation rule; refresh once the
    // change that caused it has completed.
    connect(&account(), &AccountState::needsSignInChanged, this, &CorvelModel::refresh, Qt::QueuedConnection);

    voice().setModel(this);

    connect(m_alerts, &AlertQueue::shown, this, &CorvelModel::playSound);

    forwardChanges(voice());
}

CorvelModel::~CorvelModel() = default;

void CorvelModel::forwardChanges(const QObject& source)
{
    const QMetaObject* meta = source.metaObject();
    const QMetaMethod target = QMetaMethod::fromSignal(&CorvelModel::changed);
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.hasNotifySignal())
            connect(&source, property.notifySignal(), this, target, Qt::UniqueConnection);
    }
    // Lists the queue publishes without a property of their own.
    if (&source == m_alerts)
        connect(m_alerts, &AlertQueue::changed, this, &CorvelModel::changed, Qt::UniqueConnection);
}

void CorvelModel::playSound(const CorvelAlert& alert)
{
    // SoundKit itself stays silent while cues are off or muted.
    if (alert.sound && m_sounds)
        m_sounds->play(*alert.sound);
}

DailyPlanState& CorvelModel::plan()
{
    if (!m_plan) {
        std::optional<std::filesystem::path> file;
        if (m_keepsFiles)
            file = m_supportDirectory / "plans.json";
        m_plan = new DailyPlanState(*m_planner, *m_tasks, *m_focus, std::move(file), this);
    }
    return *m_plan;
}

void CorvelModel::refresh()
{
    if (m_expandedActivity && !contains(liveActivities(), *m_expandedActivity)) {
        // The setter refreshes again, now without the opened activity.
        setExpandedActivity(std::nullopt);
        return;
    }
    if (!m_hiddenActivities.empty() && !forcedCompact) {
        const std::vector<CompactActivity> live = allLive();
        std::vector<CompactActivity> kept;
        for (const CompactActivity& activity : m_hiddenActivities)
            if (contains(live, activity))
                kept.push_back(activity);
        if (kept != m_hiddenActivities)
            setHiddenActivities(std::move(kept));
    }
    const Presentation answer = PresentationResolver::resolve(presentationInput());
    if (answer != m_presentation) {
        m_presentation = answer;
        Q_EMIT presentationChanged();
        Q_EMIT changed();
    }
    m_alerts->setShown(answer.alertID());
}

void CorvelModel::apply(Change change, const std::function<void()>& body)
{
    if (assignIfChanged(m_change, change)) {
        Q_EMIT changeChanged();
        Q_EMIT changed();
    }
    if (body)
        body();
    refresh();
}

void CorvelModel::go(int page)
{
    if (const std::optional<CorvelPage> target = corvelPageFromRaw(page))
        go(*target);
}

void CorvelModel::go(CorvelPage page)
{
    if (page == m_page)
        return;
    const std::vector<CorvelPage>& tabs = m_config.tabs;
    const auto from = std::find(tabs.begin(), tabs.end(), m_page);
    const auto to = std::find(tabs.begin(), tabs.end(), page);
    const bool forward = from != tabs.end() && to != tabs.end() ? from < to : m_page < page;
    setPageDirection(forward ? 1 : -1);
    apply(Change::snappy, [&] { setPage(page); });
    // The desktop has no haptic feedback to give; the page cue stands alone.
    if (m_sounds)
        m_sounds->play(SoundKit::Cue::page);
}

void CorvelModel::hide(const CompactActivity& activity)
{
    if (contains(m_hiddenActivities, activity))
        return;
    std::vector<CompactActivity> hidden = m_hiddenActivities;
    hidden.push_back(activity);
    setHiddenActivities(std::move(hidden));
    refresh();
}

// Published fields. Setters with side effects refresh on a real change.

void CorvelModel::setUserExpanded(bool expanded)
{
    if (!assignIfChanged(m_userExpanded, expanded))
        return;
    Q_EMIT userExpandedChanged();
    Q_EMIT changed();
    refresh();
}

void CorvelModel::setPage(CorvelPage page)
{
    if (!assignIfChanged(m_page, page))
        return;
    Q_EMIT pageChanged();
    Q_EMIT changed();
    refresh();
}

void CorvelModel::setConfig(const CorvelConfig& config)
{
    const bool differs = !(m_config == config);
    m_config = config;
    if (persistsConfig && !savingSuspended)
        m_configStore.save(m_config);
    if (m_sounds)
        m_sounds->setEnabled(m_config.behavior.sounds);
    if (differs) {
        Q_EMIT configChanged();
        Q_EMIT changed();
    }
    refresh();
}

void CorvelModel::setPeek(bool peek)
{
    if (!assignIfChanged(m_peek, peek))
        return;
    Q_EMIT peekChanged();
    Q_EMIT changed();
}

void CorvelModel::setExpandedActivity(const std::optional<CompactActivity>& activity)
{
    if (!assignIfChanged(m_expandedActivity, activity))
        return;
    Q_EMIT expandedActivityChanged();
    Q_EMIT changed();
    refresh();
}

void CorvelModel::setHiddenActivities(std::vector<CompactActivity> hidden)
{
    if (!assignIfChanged(m_hiddenActivities, std::move(hidden)))
        return;
    Q_EMIT hiddenActivitiesChanged();
    Q_EMIT changed();
}

void CorvelModel::setBubbleHot(bool hot)
{
    if (!assignIfChanged(m_bubbleHot, hot))
        return;
    Q_EMIT bubbleHotChanged();
    Q_EMIT changed();
}

void CorvelModel::setChargingFlash(bool on)
{
    if (!assignIfChanged(m_chargingFlash, on))
        return;
    Q_EMIT chargingFlashChanged();
    Q_EMIT changed();
}

void CorvelModel::setAudioFlash(const std::optional<AudioMoment>& moment)
{
    if (!assignIfChanged(m_audioFlash, moment))
        return;
    Q_EMIT audioFlashChanged();
    Q_EMIT changed();
}

void CorvelModel::setSwipeOffset(double offset)
{
    if (!assignIfChanged(m_swipeOffset, offset))
        return;
    Q_EMIT swipeOffsetChanged();
    Q_EMIT changed();
}

void CorvelModel::setDropMode(bool on)
{
    if (!assignIfChanged(m_dropMode, on))
        return;
    Q_EMIT dropModeChanged();
    Q_EMIT changed();
}

void CorvelModel::setPageDirection(double direction)
{
    if (!assignIfChanged(m_pageDirection, direction))
        return;
    Q_EMIT pageDirectionChanged();
    Q_EMIT changed();
}

void CorvelModel::setGeometry(const NotchGeometry& geometry)
{
    if (!assignIfChanged(m_geometry, geometry))
        return;
    Q_EMIT geometryChanged();
    Q_EMIT changed();
}

void CorvelModel::setAppFlash(const std::optional<RunningApp>& app)
{
    if (!assignIfChanged(m_appFlash, app))
        return;
    Q_EMIT appFlashChanged();
    Q_EMIT changed();
}

void CorvelModel::setCommandOpen(bool open)
{
    if (!assignIfChanged(m_commandOpen, open))
        return;
    Q_EMIT commandOpenChanged();
    Q_EMIT changed();
    refresh();
}

void CorvelModel::setBounceTick(int tick)
{
    if (!assignIfChanged(m_bounceTick, tick))
        return;
    Q_EMIT bounceTickChanged();
    Q_EMIT changed();
}

void CorvelModel::setShakeTick(int tick)
{
    if (!assignIfChanged(m_shakeTick, tick))
        return;
    Q_EMIT shakeTickChanged();
    Q_EMIT changed();
}

void CorvelModel::setSqueezeTick(int tick)
{
    if (!assignIfChanged(m_squeezeTick, tick))
        return;
    Q_EMIT squeezeTickChanged();
    Q_EMIT changed();
}

// Live activities and wings.

std::vector<CompactActivity> CorvelModel::allLive() const
{
    LiveSources sources;
    sources.audioFlash = m_audioFlash;
    sources.chargingFlash = m_chargingFlash;
    sources.meetingSoon = m_calendar->soon(m_clock()).has_value();
    sources.agentsBusy = agents().isBusy();
    sources.focusRunning = m_focus->phase() != FocusSession::Phase::idle;
    sources.timerActive = timer().isActive();
    sources.mediaPlaying = media().isPlaying();
    sources.appFlash = m_appFlash;
    sources.cameraOn = m_privacy->cameraOn();
    sources.micOn = m_privacy->micOn();
    return LiveActivities::all(sources, m_config.compact.priority);
}

std::vector<CompactActivity> CorvelModel::liveActivities() const
{
    return LiveActivities::visible(allLive(), m_hiddenActivities, forcedCompact, forcedSecondary);
}

WingSides CorvelModel::compactSides() const
{
    return LiveActivities::sides(liveActivities(), m_config.compact);
}

std::optional<CompactActivity> CorvelModel::secondaryActivity() const
{
    return LiveActivities::secondary(m_presentation, liveActivities(), compactSides());
}

double CorvelModel::compactWing() const
{
    return LiveActivities::wingWidth(
        compactSides(), [](const QString& name) { return PanelText::width(name, 12.5, QFont::DemiBold); });
}

CorvelPage CorvelModel::preferredPage() const
{
    return LiveActivities::preferredPage(agents().alert().has_value(), agents().needsAttention(),
                                         timer().alerting(), m_config.tabs);
}

QColor CorvelModel::accent() const
{
    switch (m_presentation.kind()) {
    case Presentation::Kind::compact:
    case Presentation::Kind::activity:
        return activityAccent(*m_presentation.compactActivity());
    case Presentation::Kind::alert: {
        const std::optional<CorvelAlert> alert = m_alerts->item(*m_presentation.alertID());
        if (!alert)
            return PanelColors::white();
        switch (alert->kind) {
        case CorvelAlert::Kind::agentInput:
        case CorvelAlert::Kind::agentDone:
            return agents().accentColor();
        case CorvelAlert::Kind::timerDone:
            return PanelColors::orange();
        case CorvelAlert::Kind::unlock:
            return PanelColors::green();
        default:
            return alert->tint;
        }
    }
    case Presentation::Kind::hub:
        switch (*m_presentation.page()) {
        case CorvelPage::dashboard:
            return PanelColors::sun();
        case CorvelPage::plan:
        case CorvelPage::shelf:
            return PanelColors::accent();
        case CorvelPage::timer:
            return PanelColors::focus();
        case CorvelPage::notes:
            return PanelColors::yellow();
        case CorvelPage::agents:
            return agents().accentColor();
        case CorvelPage::media:
            return media().title().isEmpty() ? PanelColors::white() : media().accent();
        case CorvelPage::apps:
            return PanelColors::white();
        case CorvelPage::system:
            return PanelColors::teal();
        }
        break;
    case Presentation::Kind::idle:
        return PanelColors::clear();
    case Presentation::Kind::command:
        return PanelColors::white();
    case Presentation::Kind::voice:
        return voice().color();
    case Presentation::Kind::signIn:
        return PanelColors::accent();
    }
    return PanelColors::white();
}

QColor CorvelModel::activityAccent(const CompactActivity& activity) const
{
    switch (activity.kind()) {
    case CompactActivityKind::audio:
    case CompactActivityKind::charging:
        return PanelColors::green();
    case CompactActivityKind::app:
        return PanelColors::white();
    case CompactActivityKind::meeting: {
        const std::optional<CalendarNext::Event> event = m_calendar->soon(m_clock());
        return event ? event->color : PanelColors::accent();
    }
    case CompactActivityKind::agent:
        return agents().accentColor();
    case CompactActivityKind::focus:
        return m_focus->phase() == FocusSession::Phase::focus ? PanelColors::focus() : PanelColors::rest();
    case CompactActivityKind::timer:
        return PanelColors::orange();
    case CompactActivityKind::privacy:
        return m_privacy->cameraOn() ? PanelColors::green() : PanelColors::orange();
    case CompactActivityKind::media:
        return media().title().isEmpty() ? PanelColors::white() : media().accent();
    }
    return PanelColors::white();
}

// The presentation rule's input.

PresentationInput CorvelModel::presentationInput()
{
    PresentationInput input;
    input.needsSignIn = account().needsSignIn();
    input.commandOpen = m_commandOpen;
    input.voiceActive = voiceActive();
    input.intent = intent();
    if (const std::optional<CorvelAlert> head = m_alerts->head())
        input.alertHead = head->id;
    input.live = liveActivities();
    input.page = m_page;
    return input;
}

UserIntent CorvelModel::intent() const
{
    if (m_userExpanded)
        return UserIntent::hub();
    if (m_expandedActivity)
        return UserIntent::open(*m_expandedActivity);
    return UserIntent::none();
}

bool CorvelModel::voiceActive() const
{
    return voice().phase() != VoiceState::Phase::off;
}

// Geometry and layout.

CorvelLayout CorvelModel::layout(const Presentation& presentation) const
{
    LayoutInputs inputs;
    inputs.notch = m_geometry.notchSize;
    inputs.peek = m_peek;
    inputs.tier = tier(presentation);
    const double expanded = PanelLayout::expandedWidth(m_geometry.notchSize);
    switch (presentation.kind()) {
    case Presentation::Kind::compact:
        inputs.compactWing = compactWing();
        break;
    case Presentation::Kind::alert:
        if (const std::optional<CorvelAlert> alert = m_alerts->item(*presentation.alertID())) {
            AlertShape shape;
            shape.unlock = alert->kind == CorvelAlert::Kind::unlock;
            shape.hasActions = !alert->actions.isEmpty();
            shape.subtitleWraps =
                !shape.unlock && PanelText::alertSubtitleWraps(alert->subtitle, expanded - 32);
            inputs.alert = shape;
        }
        break;
    case Presentation::Kind::command:
        inputs.commandResults = static_cast<int>(command().results().size());
        break;
    case Presentation::Kind::voice:
        inputs.voiceHeight = m_voiceHeight ? m_voiceHeight(voice(), m_geometry.notchSize, expanded)
                                           : m_geometry.notchSize.height() + 72;
        break;
    case Presentation::Kind::signIn:
        inputs.signInError = account().error().has_value();
        break;
    default:
        break;
    }
    return PanelLayout::layout(presentation, inputs);
}

std::optional<CorvelTier> CorvelModel::tier(const Presentation& presentation) const
{
    switch (presentation.kind()) {
    case Presentation::Kind::alert:
        if (const std::optional<CorvelAlert> alert = m_alerts->item(*presentation.alertID()))
            return PanelLayout::alertTier(!alert->actions.isEmpty());
        return std::nullopt;
    case Presentation::Kind::activity:
        return PanelLayout::activityTier(*presentation.compactActivity(),
                                         m_focus->phase() == FocusSession::Phase::focus);
    default:
        return std::nullopt;
    }
}

std::optional<QRectF> CorvelModel::bubbleFrame(double panelWidth) const
{
    if (!secondaryActivity())
        return std::nullopt;
    return PanelLayout::bubbleFrame(layout(m_presentation), m_geometry.notchSize.height(), panelWidth);
}
