/*
 * Keeps the panel's presentation state and turns it into the values the views draw. Each input
 * setter stores its value and calls refresh() only on a real change. refresh() asks
 * PresentationResolver for the answer, stores it, tells the alert queue which banner is shown, and
 * then publishDerived() recomputes the layout, bubble, accent and live list, emitting a signal
 * only for what changed. apply() wraps one change: it publishes its animation kind, runs the body
 * and refreshes, then falls back to morph. Feature-state signals reach the model through
 * connections made in the constructor.
 */
#include "Panel/CorvelModel.h"

#include "Base/Defaults.h"
#include "Base/Published.h"
#include "Base/SoundKit.h"
#include "Panel/CorvelPanel.h"
#include "Panel/PanelAccent.h"
#include "Panel/PanelText.h"

#include <CorvelCore/CorvelPaths.h>

#include <algorithm>

CorvelModel::CorvelModel(const NotchGeometry& geometry, Features& features, Environment environment,
                         QObject* parent)
    : QObject(parent), m_features(features), m_defaults(environment.defaults),
      m_clock(std::move(environment.clock)), m_sounds(environment.sounds), m_configStore(environment.defaults),
      m_alerts(&environment.defaults), m_folders(environment.defaults, corvel::CorvelPaths::homeDirectory())
{
    m_alerts.setSlowMotion(environment.slowMotion);
    // Alerts are stamped with the model's clock; they age by the same one.
    m_alerts.setClock(m_clock);
    // The configuration is loaded before the sound switch, which reads it.
    m_config = m_configStore.load();
    if (m_sounds)
        m_sounds->setEnabled(m_config.behavior.sounds);
    // No refresh happens here, so the presentation stays at its default until someone first calls
    // refresh().
    m_geometry = geometry;

    // The sign-in need is an input of the presentation rule; refresh once the
    // change that caused it has completed.
    connect(&features.account(), &AccountState::needsSignInChanged, this, &CorvelModel::refresh,
            Qt::QueuedConnection);
    connect(&m_alerts, &AlertQueue::shown, this, &CorvelModel::playSound);
    // The open palette is as tall as its rows: a new list resizes it with the rows' own curve.
    connect(&features.command(), &CommandState::resultsChanged, this, [this] {
        // A new result list resizes the panel only while the palette is what is shown.
        if (m_presentation.kind() == Presentation::Kind::command)
            apply(Change::snappy);
    });
    // The assistant's panel is as tall as what it shows: the words heard, the
    // steps and the answer resize it.
    for (auto signal : {&VoiceState::heardChanged, &VoiceState::replyChanged, &VoiceState::stepsChanged,
                        &VoiceState::typingChanged, &VoiceState::controllingChanged})
        connect(&features.voice(), signal, this, [this] {
            if (m_presentation.kind() == Presentation::Kind::voice)
                apply(Change::snappy);
        });
}

CorvelModel::~CorvelModel() = default;

void CorvelModel::playSound(const CorvelAlert& alert)
{
    // SoundKit itself stays silent while cues are off or muted.
    if (alert.sound && m_sounds)
        m_sounds->play(*alert.sound);
}

void CorvelModel::refresh()
{
    // The opened activity stopped being live, so it is cleared; the setter's own refresh does the
    // rest, and returning avoids a second pass.
    if (m_expandedActivity && !LiveActivities::lists(liveActivities(), *m_expandedActivity)) {
        // The setter refreshes again, now without the opened activity.
        setExpandedActivity(std::nullopt);
        return;
    }
    // While a compact activity is forced, the hidden list is left untouched.
    if (!m_hiddenActivities.empty() && !forcedCompact) {
        const std::vector<CompactActivity> live = allLive();
        std::vector<CompactActivity> kept;
        for (const CompactActivity& activity : m_hiddenActivities)
            if (LiveActivities::lists(live, activity))
                kept.push_back(activity);
        if (kept != m_hiddenActivities)
            setHiddenActivities(std::move(kept));
    }
    const PresentationInput input = presentationInput();
    const Presentation answer = PresentationResolver::resolve(input);
    const std::optional<AlertQueue::TimePoint> since = m_alerts.shownSince();
    // The current banner's age in seconds, or 0 when none is shown.
    const std::optional<QUuid> seen = PresentationResolver::seenAlert(
        m_presentation, m_voiceWasActive,
        since ? std::chrono::duration<double>(m_clock() - *since).count() : 0.0, answer);
    // This is updated only after seenAlert has read the previous value.
    m_voiceWasActive = input.voiceActive;
    const bool presents = answer != m_presentation;
    // The signal fires before the new answer is stored, so listeners still see the old derived
    // values.
    if (presents)
        Q_EMIT presentationWillChange();
    m_presentation = answer;
    m_alerts.setShown(answer.alertID());
    publishDerived();
    // Last, so views reading the presentation find the values derived from it.
    if (presents)
        Q_EMIT presentationChanged();
    // Last: the queue's owner refreshes again on the removal, and finds this
    // refresh complete.
    if (seen)
        m_alerts.dismiss(*seen);
}

void CorvelModel::publishDerived()
{
    std::optional<CorvelAlert> shown;
    if (const std::optional<QUuid> id = m_presentation.alertID())
        shown = m_alerts.item(*id);
    // Only the id and kind are compared, so a changed alert with the same id and kind emits
    // nothing.
    const bool sameAlert = shown.has_value() == m_shownAlert.has_value() &&
                           (!shown || (shown->id == m_shownAlert->id && shown->kind == m_shownAlert->kind));
    m_shownAlert = std::move(shown);
    if (!sameAlert)
        Q_EMIT shownAlertChanged();

    if (std::vector<CompactActivity> live = liveActivities(); assignIfChanged(m_live, std::move(live)))
        Q_EMIT liveChanged();
    if (assignIfChanged(m_layout, layout(m_presentation)))
        Q_EMIT layoutChanged();

    const std::optional<CompactActivity> second = secondaryActivity();
    const ActivityKind::Value secondary = second ? ViewEnums::of(second->kind()) : ActivityKind::None;
    // An empty rect stands for "no bubble", so going from some bubble to none is a change.
    const QRectF bubble = bubbleFrame(CorvelPanel::panelWidth).value_or(QRectF());
    // One signal covers both the frame and the secondary kind, since the views read them together.
    if (bubble != m_bubble || secondary != m_secondary) {
        m_bubble = bubble;
        m_secondary = secondary;
        Q_EMIT bubbleChanged();
    }

    PanelAccent::Inputs in;
    in.shownAlert = m_shownAlert;
    in.agents = m_features.agents().accentColor();
    in.mediaKnown = !m_features.media().title().isEmpty();
    in.media = m_features.media().accent();
    in.voice = m_features.voice().color();
    // The meeting colour is set only when the calendar has an event soon by the model's clock.
    if (const std::optional<CalendarNext::Event> event = m_features.calendar().soon(m_clock()))
        in.meeting = event->color;
    in.focusPhase = m_features.focus().phase() == FocusSession::Phase::focus;
    in.cameraOn = m_features.privacy().cameraOn();
    if (assignIfChanged(m_accent, PanelAccent::of(m_presentation, in)))
        Q_EMIT accentChanged();
}

void CorvelModel::apply(Change change, const std::function<void()>& body)
{
    // The kind is published before the body runs, so views see it when the body's own signals
    // arrive.
    if (assignIfChanged(m_change, change))
        Q_EMIT changeChanged();
    if (body)
        body();
    // This refresh is unconditional, even when the body changed nothing.
    refresh();
    // The kind belongs to this change alone: the views have started its
    // animations by now, and a later change that nobody animated morphs.
    if (assignIfChanged(m_change, Change::morph))
        Q_EMIT changeChanged();
}

bool CorvelModel::showMain(const QString& section)
{
    if (!mainSections)
        return false;
    mainSections(section);
    return true;
}

bool CorvelModel::showOnboarding(int step)
{
    if (!onboarding)
        return false;
    onboarding(step);
    return true;
}

void CorvelModel::go(CorvelPage page)
{
    if (page == m_page)
        return;
    const std::vector<CorvelPage>& tabs = m_config.tabs;
    const auto from = std::find(tabs.begin(), tabs.end(), m_page);
    const auto to = std::find(tabs.begin(), tabs.end(), page);
    // When both pages are tabs, their order in the tabs decides; otherwise the enum order does.
    // With tabs A, B, C, going from C to A finds index 2 above index 0, so the direction is -1.
    const bool forward = from != tabs.end() && to != tabs.end() ? from < to : m_page < page;
    // The direction is set before the page changes, so the views animate the slide the right way.
    setPageDirection(forward ? 1 : -1);
    // The lambda captures page by reference, which holds because apply runs it before returning.
    apply(Change::snappy, [&] { setPage(page); });
    // The desktop has no haptic feedback to give; the page cue stands alone.
    if (m_sounds)
        m_sounds->play(SoundKit::Cue::page);
}

void CorvelModel::hide(const CompactActivity& activity)
{
    // An activity already hidden is ignored, so it is never listed twice.
    if (LiveActivities::lists(m_hiddenActivities, activity))
        return;
    std::vector<CompactActivity> hidden = m_hiddenActivities;
    hidden.push_back(activity);
    setHiddenActivities(std::move(hidden));
    // setHiddenActivities does not refresh, so hiding refreshes here.
    refresh();
}

// Published fields. Setters of what the presentation or its derived values read refresh on a real change.

void CorvelModel::setUserExpanded(bool expanded)
{
    if (!assignIfChanged(m_userExpanded, expanded))
        return;
    Q_EMIT userExpandedChanged();
    refresh();
}

void CorvelModel::setPage(CorvelPage page)
{
    if (page == m_page)
        return;
    Q_EMIT pageWillChange();
    m_page = page;
    Q_EMIT pageChanged();
    refresh();
}

void CorvelModel::setConfig(const CorvelConfig& config)
{
    // Computed before assignment; saving, the sound switch and the refresh still run when nothing
    // differs, and only configChanged depends on it.
    const bool differs = !(m_config == config);
    m_config = config;
    if (persistsConfig && !savingSuspended)
        m_configStore.save(m_config);
    if (m_sounds)
        m_sounds->setEnabled(m_config.behavior.sounds);
    if (differs) {
        Q_EMIT configChanged();
        }
    refresh();
}

void CorvelModel::setPeek(bool peek)
{
    if (!assignIfChanged(m_peek, peek))
        return;
    Q_EMIT peekChanged();
    refresh();
}

void CorvelModel::setExpandedActivity(const std::optional<CompactActivity>& activity)
{
    if (!assignIfChanged(m_expandedActivity, activity))
        return;
    Q_EMIT expandedActivityChanged();
    refresh();
}

void CorvelModel::setHiddenActivities(std::vector<CompactActivity> hidden)
{
    // No refresh here: refresh() itself calls this part-way through its run.
    if (!assignIfChanged(m_hiddenActivities, std::move(hidden)))
        return;
    Q_EMIT hiddenActivitiesChanged();
}

void CorvelModel::setBubbleHot(bool hot)
{
    // Like the swipe offset, drop mode and page direction, this value does not trigger a refresh.
    if (!assignIfChanged(m_bubbleHot, hot))
        return;
    Q_EMIT bubbleHotChanged();
}

void CorvelModel::setChargingFlash(bool on)
{
    if (!assignIfChanged(m_chargingFlash, on))
        return;
    Q_EMIT chargingFlashChanged();
    refresh();
}

void CorvelModel::setAudioFlash(const std::optional<AudioMoment>& moment)
{
    if (!assignIfChanged(m_audioFlash, moment))
        return;
    Q_EMIT audioFlashChanged();
    refresh();
}

void CorvelModel::setSwipeOffset(double offset)
{
    if (!assignIfChanged(m_swipeOffset, offset))
        return;
    Q_EMIT swipeOffsetChanged();
}

void CorvelModel::setDropMode(bool on)
{
    if (!assignIfChanged(m_dropMode, on))
        return;
    Q_EMIT dropModeChanged();
}

void CorvelModel::setPageDirection(double direction)
{
    if (!assignIfChanged(m_pageDirection, direction))
        return;
    Q_EMIT pageDirectionChanged();
}

void CorvelModel::setGeometry(const NotchGeometry& geometry)
{
    if (!assignIfChanged(m_geometry, geometry))
        return;
    Q_EMIT geometryChanged();
    refresh();
}

void CorvelModel::setAppFlash(const std::optional<RunningApp>& app)
{
    if (!assignIfChanged(m_appFlash, app))
        return;
    Q_EMIT appFlashChanged();
    refresh();
}

void CorvelModel::setCommandOpen(bool open)
{
    if (!assignIfChanged(m_commandOpen, open))
        return;
    Q_EMIT commandOpenChanged();
    refresh();
}

// Live activities and wings.

std::vector<CompactActivity> CorvelModel::allLive() const
{
    LiveSources sources;
    sources.audioFlash = m_audioFlash;
    sources.chargingFlash = m_chargingFlash;
    sources.meetingSoon = m_features.calendar().soon(m_clock()).has_value();
    sources.agentsBusy = m_features.agents().isBusy();
    sources.focusRunning = m_features.focus().phase() != FocusSession::Phase::idle;
    sources.timerActive = m_features.timer().isActive();
    sources.mediaPlaying = m_features.media().isPlaying();
    // An opened media activity stays live while a title is known, even when playback stops.
    sources.mediaHeld = m_expandedActivity && m_expandedActivity->kind() == CompactActivityKind::media &&
                        !m_features.media().title().isEmpty();
    sources.appFlash = m_appFlash;
    sources.cameraOn = m_features.privacy().cameraOn();
    sources.micOn = m_features.privacy().micOn();
    // The configured priority orders the live activities.
    return LiveActivities::all(sources, m_config.compact.priority);
}

std::vector<CompactActivity> CorvelModel::liveActivities() const
{
    // Hidden activities are removed, and the forced ones take their place at the front.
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
    return LiveActivities::preferredPage(m_features.agents().alert().has_value(), m_features.agents().needsAttention(),
                                         m_features.timer().alerting(), m_config.tabs);
}

// The presentation rule's input.

PresentationInput CorvelModel::presentationInput()
{
    PresentationInput input;
    input.needsSignIn = m_features.account().needsSignIn();
    input.commandOpen = m_commandOpen;
    input.voiceActive = voiceActive();
    input.voiceWaitsForDisk = m_features.voice().waitingForDisk();
    input.intent = intent();
    // Only the id of the queue's head goes to the rule.
    if (const std::optional<CorvelAlert> head = m_alerts.head())
        input.alertHead = head->id;
    input.live = liveActivities();
    input.page = m_page;
    return input;
}

UserIntent CorvelModel::intent() const
{
    // An open hub takes precedence over an opened activity.
    if (m_userExpanded)
        return UserIntent::hub();
    if (m_expandedActivity)
        return UserIntent::open(*m_expandedActivity);
    return UserIntent::none();
}

bool CorvelModel::voiceActive() const
{
    return m_features.voice().phase() != VoiceState::Phase::off;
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
        // An alert presentation is expected to carry an id. If the alert has left the queue,
        // inputs.alert stays empty and the layout falls back to the small banner.
        if (const std::optional<CorvelAlert> alert = m_alerts.item(*presentation.alertID())) {
            AlertShape shape;
            shape.unlock = alert->kind == CorvelAlert::Kind::unlock;
            shape.hasActions = !alert->actions.isEmpty();
            shape.subtitleWraps =
                !shape.unlock && PanelText::alertSubtitleWraps(alert->subtitle, expanded - 32);
            inputs.alert = shape;
        }
        break;
    case Presentation::Kind::command:
        inputs.commandResults = static_cast<int>(m_features.command().results().size());
        break;
    case Presentation::Kind::voice:
        // Without a height rule, the panel uses its listening height: notch height + 72.
        inputs.voiceHeight = m_voiceHeight ? m_voiceHeight(m_features.voice(), m_geometry.notchSize, expanded)
                                           : m_geometry.notchSize.height() + 72;
        break;
    case Presentation::Kind::signIn:
        inputs.signInError = m_features.account().error().has_value();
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
        if (const std::optional<CorvelAlert> alert = m_alerts.item(*presentation.alertID()))
            return PanelLayout::alertTier(!alert->actions.isEmpty());
        // The alert has gone: no tier.
        return std::nullopt;
    case Presentation::Kind::activity:
        // The activity presentation is expected to carry an activity; a focus activity opens large
        // outside the focus phase.
        return PanelLayout::activityTier(*presentation.compactActivity(),
                                         m_features.focus().phase() == FocusSession::Phase::focus);
    default:
        return std::nullopt;
    }
}

std::optional<QRectF> CorvelModel::bubbleFrame(double panelWidth) const
{
    // No second activity means no bubble.
    if (!secondaryActivity())
        return std::nullopt;
    // The layout is recomputed for the current presentation rather than read from m_layout, which
    // publishDerived may not have stored yet.
    return PanelLayout::bubbleFrame(layout(m_presentation), m_geometry.notchSize.height(), panelWidth);
}

// What the views read and ask.

ActivityKind::Value CorvelModel::activityValue() const
{
    const std::optional<CompactActivity>& activity = m_presentation.compactActivity();
    return activity ? ViewEnums::of(activity->kind()) : ActivityKind::None;
}

QString CorvelModel::alertText() const
{
    const std::optional<QUuid> id = m_presentation.alertID();
    // An empty string when no alert is presented.
    return id ? id->toString(QUuid::WithoutBraces) : QString();
}

bool CorvelModel::alertUnlock() const
{
    return m_shownAlert && m_shownAlert->kind == CorvelAlert::Kind::unlock;
}

QList<int> CorvelModel::tabValues() const
{
    QList<int> tabs;
    for (CorvelPage tab : m_config.tabs)
        tabs.append(int(ViewEnums::of(tab)));
    return tabs;
}

void CorvelModel::pressShownAlertAction(int index)
{
    // Out-of-range indexes and a missing alert are ignored.
    if (m_shownAlert && index >= 0 && index < m_shownAlert->actions.size())
        Q_EMIT alertActionPressed(*m_shownAlert, index);
}

void CorvelModel::tapShownAlert()
{
    // If the banner has already left the queue, tapping it does nothing.
    if (m_shownAlert)
        Q_EMIT alertTapped(*m_shownAlert);
}
