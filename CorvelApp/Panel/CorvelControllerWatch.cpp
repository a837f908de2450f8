// Following the features: the resting presentation, scheduled prompts, alert
// mirrors, device signals and the panel's short moments.

#include "Panel/CorvelController.h"

#include "Base/Defaults.h"
#include "Base/DevArgs.h"
#include "Base/PanelColors.h"
#include "Base/PowerGate.h"
#include "Base/SoundKit.h"
#include "Base/TimerTrace.h"
#include "Modules/Features.h"
#include "Modules/System/DeviceEvent.h"
#include "Modules/Shield/ShieldDemo.h"
#include "Panel/ControllerRules.h"
#include "Panel/LiveWiring.h"
#include "Panel/ScreenSpace.h"
#include "Panel/ShieldAlert.h"

#include <CorvelCore/CommandParser.h>

#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QScreen>

#include <chrono>

namespace {

constexpr auto hoverMemory = std::chrono::milliseconds(500);
const QString firedKey = QStringLiteral("alerts.fired");
const QString lastSeenKey = QStringLiteral("welcomeBack.lastSeen");

QDateTime localTime(std::chrono::system_clock::time_point at)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms);
}

QString dayOf(std::chrono::system_clock::time_point at)
{
    const QDate date = localTime(at).date();
    return ControllerRules::dayKey(date.year(), date.month(), date.day());
}

CorvelAlert alertOf(CorvelAlert::Kind kind, const QString& title, const QString& subtitle, const QString& tag,
                    AlertGlyph glyph, const QColor& tint, double dwell, double ttl, bool sticky,
                    std::optional<QString> dedupeKey)
{
    CorvelAlert alert;
    alert.kind = kind;
    alert.title = title;
    alert.subtitle = subtitle;
    alert.tag = tag;
    alert.glyph = std::move(glyph);
    alert.tint = tint;
    alert.dwell = dwell;
    alert.ttl = ttl;
    alert.sticky = sticky;
    alert.dedupeKey = std::move(dedupeKey);
    return alert;
}

} // namespace

void CorvelController::later(std::function<void()> step)
{
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

void CorvelController::observeModules()
{
    Features& f = m_features;
    CorvelModel& model = *m_model;

    // Playing music and the agents' sessions change the closed panel.
    m_lastPlaying = f.media().isPlaying();
    connect(&f.media(), &MediaState::isPlayingChanged, this, [this] {
        const bool playing = m_features.media().isPlaying();
        if (playing == m_lastPlaying)
            return;
        m_lastPlaying = playing;
        later([this] { refreshResting(false); });
    });
    later([this] { refreshResting(false); });
    connect(
        &f.agents(), &AgentsState::sessionsChanged, this, [this] { refreshResting(false); },
        Qt::QueuedConnection);
    later([this] { refreshResting(false); });
    connect(&f.agents(), &AgentsState::alertChanged, this, &CorvelController::syncAgentAlert,
            Qt::QueuedConnection);
    later([this] { syncAgentAlert(); });
    // Connecting Claude Code (the palette's row) says how it went.
    connect(&f.agents(), &AgentsState::claudeConnectFinished, this, [this] {
        const AgentsState::ConnectReport report = AgentsState::connectReport(m_features.agents().connection());
        post(alertOf(CorvelAlert::Kind::notice, report.title, report.detail, QString(),
                     AlertGlyph::symbol(report.connected ? QStringLiteral("checkmark.circle.fill")
                                                         : QStringLiteral("exclamationmark.triangle.fill")),
                     report.connected ? PanelColors::accent() : PanelColors::orange(), 5, 600, false,
                     QStringLiteral("claude-connect")));
    });

    // Power connected later (not at launch) plays the charging moment. The
    // power source answers after start-up: its first answer is the value at
    // launch, not a change.
    m_lastOnACPower = f.system().onACPower();
    connect(&f.system(), &SystemState::powerKnownChanged, this,
            [this] { m_lastOnACPower = m_features.system().onACPower(); });
    connect(&f.system(), &SystemState::onACPowerChanged, this, [this] {
        const bool onAC = m_features.system().onACPower();
        if (onAC == m_lastOnACPower)
            return;
        m_lastOnACPower = onAC;
        if (!onAC || !m_features.system().powerKnown())
            return;
        later([this] {
            if (m_model->config().behavior.momentCharging)
                flashCharging();
        });
    });

    // A new sound output plays the audio moment; the first one named after launch does not.
    m_lastOutput = f.system().outputName();
    m_outputSeen = !m_lastOutput.isEmpty();
    connect(&f.system(), &SystemState::outputNameChanged, this, [this] {
        const QString name = m_features.system().outputName();
        if (name == m_lastOutput)
            return;
        m_lastOutput = name;
        if (name.isEmpty())
            return;
        if (!m_outputSeen) {
            m_outputSeen = true;
            return;
        }
        later([this, name] {
            if (m_model->config().behavior.momentAudio && !ControllerRules::isBuiltInOutput(name))
                flashAudio(name);
        });
    });

    // Devices that arrive or leave, as notices (not in a pinned demonstration).
    if (!m_options.controller.pinned) {
        m_devices.onEvent = [this](const DeviceEvent& event) { deviceChanged(event); };
        if (m_services.startsFeatures && !m_options.controller.demo)
            m_devices.start();
    }

    // The timer's ring is mirrored as a banner.
    for (auto signal :
         {&TimerState::endDateChanged, &TimerState::pausedRemainingChanged, &TimerState::alertingChanged})
        connect(&f.timer(), signal, this, [this] { later([this] { syncTimerAlert(true); }); });
    later([this] { syncTimerAlert(true); });

    // The prompts' clock: every 15 seconds and whenever today's events change.
    scheduleTicker();
    connect(&f.calendar(), &CalendarNext::eventsChanged, this, &CorvelController::scheduledTick,
            Qt::QueuedConnection);
    later([this] { scheduledTick(); });

    // The focus session's time and phase change the closed panel; leaving a
    // focus phase releases the alerts held back while it ran.
    for (auto signal :
         {&FocusSession::phaseChanged, &FocusSession::endDateChanged, &FocusSession::pausedRemainingChanged})
        connect(&f.focus(), signal, this, [this] { later([this] { focusChanged(); }); });
    later([this] { focusChanged(); });
    connect(&f.focus(), &FocusSession::phaseChanged, this, [this] {
        const FocusSession::Phase phase = m_features.focus().phase();
        if (phase == m_lastPhase)
            return;
        const FocusSession::Phase previous = std::exchange(m_lastPhase, phase);
        if (previous == FocusSession::Phase::focus && phase != FocusSession::Phase::focus)
            later([this] { m_model->alerts().releaseHeld(); });
    });

    // The focus session's endings and questions become banners, and its time
    // on a planner task counts for that task; installed before the last
    // run's session is restored, so its question is asked too.
    installFocusPrompts();

    // The last run's focus session comes back (not in a pinned demonstration).
    if (!m_options.controller.pinned)
        f.focus().restoreRunning();

    installShield();

    // New mail, invitations and reviews of the connected accounts become banners.
    if (m_services.startsFeatures && !m_options.render) {
        LiveWiring::Inputs live{f, model, m_services.delays};
        live.power = m_services.powerGate;
        live.idleSeconds = m_services.idleSeconds;
        live.clock = m_services.clock;
        live.arguments = DevArgs::list();
        live.pinned = m_options.controller.pinned;
        // A demonstration or a made-up account shows nothing of the real accounts.
        live.realAccounts = !m_options.controller.account && !m_options.controller.demo;
        live.keepsFiles = m_options.keepsFiles;
        m_liveHandle = LiveWiring::install(std::move(live));
    }

    // Just before the shape changes, remember the old one for half a second,
    // then look at the pointer again once the new one stands.
    connect(&model, &CorvelModel::presentationWillChange, this, [this] {
        m_hotHistory = HotHistory{currentHotRect(), m_services.clock() + hoverMemory};
        m_alertHovered = false;
        later([this] { handleMouse(true); });
    });
    connect(&model, &CorvelModel::pageWillChange, this, [this] {
        m_hotHistory = HotHistory{currentHotRect(), m_services.clock() + hoverMemory};
    });

    // Choosing or speaking today's plan opens the panel.
    m_lastPlanMode = f.plan().mode();
    connect(&f.plan(), &DailyPlanState::modeChanged, this, [this] {
        const DailyPlanState::Mode mode = m_features.plan().mode();
        if (mode == m_lastPlanMode)
            return;
        m_lastPlanMode = mode;
        later([this, mode] {
            using Mode = DailyPlanState::Mode;
            if ((mode == Mode::choose || mode == Mode::voice) && !m_options.controller.pinned)
                m_model->setUserExpanded(true);
        });
    });
    later([this] {
        using Mode = DailyPlanState::Mode;
        const Mode mode = m_features.plan().mode();
        if ((mode == Mode::choose || mode == Mode::voice) && !m_options.controller.pinned)
            m_model->setUserExpanded(true);
    });

    m_lastVoicePhase = f.voice().phase();
    connect(&f.voice(), &VoiceState::phaseChanged, this, [this] {
        const VoiceState::Phase phase = m_features.voice().phase();
        if (phase == m_lastVoicePhase)
            return;
        m_lastVoicePhase = phase;
        later([this] { voiceChanged(); });
    });
    // A banner may take the panel while the assistant only waits for the disk.
    connect(&f.voice(), &VoiceState::waitingForDiskChanged, this, [this] { later([this] { refreshResting(true); }); });
    later([this] { voiceChanged(); });
    // After the assistant's own close has been shown, so the page is what stays.
    connect(&f.voice(), &VoiceState::pageRequested, this,
            [this](CorvelPage page) { later([this, page] { expand(page); }); });

    for (auto signal : {&PrivacyState::cameraOnChanged, &PrivacyState::micOnChanged})
        connect(
            &f.privacy(), signal, this, [this] { refreshResting(false); }, Qt::QueuedConnection);
    later([this] { refreshResting(false); });

    for (auto signal : {&SystemState::batteryPercentChanged, &SystemState::isChargingChanged})
        connect(&f.system(), signal, this, [this] {
            later([this] {
                checkBattery(m_features.system().batteryPercent(), m_features.system().isCharging());
            });
        });
    later([this] { checkBattery(m_features.system().batteryPercent(), m_features.system().isCharging()); });

    // Every app switch after launch may play the front-app moment.
    connect(&f.apps(), &AppsState::switchTickChanged, this, &CorvelController::flashApp,
            Qt::QueuedConnection);

    // Polled features work only while their page shows.
    for (auto signal : {&CorvelModel::pageChanged, &CorvelModel::presentationChanged})
        connect(&model, signal, this, [this] { later([this] { updatePageActivity(); }); });
    later([this] { updatePageActivity(); });
}

void CorvelController::installShield()
{
    ShieldEngine& shield = m_features.shield();
    FocusSession& focus = m_features.focus();
    // Read at every call, so a list made strict later counts at once.
    focus.deepStrict = [engine = QPointer<ShieldEngine>(&shield)] {
        const ShieldRule* deep = engine ? engine->book().deepRule() : nullptr;
        return deep && deep->strict;
    };
    shield.giveUpSession = [self = QPointer<CorvelController>(this)] {
        if (self)
            self->m_features.focus().giveUp();
    };
    shield.onBlock = [self = QPointer<CorvelController>(this)](const ShieldBlock& block) {
        if (self)
            self->shieldBlocked(block);
    };
    if (SoundKit* sounds = m_services.sounds) {
        sounds->setQuiet(shield.muteSounds());
        connect(
            &shield, &ShieldEngine::muteSoundsChanged, this,
            [this] {
                if (m_services.sounds)
                    m_services.sounds->setQuiet(m_features.shield().muteSounds());
            },
            Qt::QueuedConnection);
    }
    shield.start(focus, m_services.powerGate, m_services.dayClock);

    // A demonstration shows a block: the text-messages app comes forward.
    if (m_options.shieldDemo)
        m_shieldDemo = m_services.delays.after(2, [this] {
            ShieldEngine& engine = m_features.shield();
            const QString id =
                ShieldDemo::messagesID([&engine](const QString& app) { return engine.control().isInstalled(app); });
            engine.apps().handle(ShieldApp{1, id, engine.control().displayName(id), true, 0});
        });
}

void CorvelController::shieldBlocked(const ShieldBlock& block)
{
    const FocusSession& focus = m_features.focus();
    std::optional<double> secondsLeft;
    if (focus.running() && !focus.isStopwatch())
        secondsLeft = focus.remaining(m_services.clock());
    post(ShieldAlert::make(m_features.shield(), block, secondsLeft));
}

void CorvelController::focusChanged()
{
    if (!m_features.focus().needsResume())
        m_model->alerts().remove(QStringLiteral("focus-resume"));
    refreshResting(false);
}

void CorvelController::updatePageActivity()
{
    const bool hub = m_model->presentation().kind() == Presentation::Kind::hub;
    m_pageActivity = ControllerRules::pageActivity(m_model->page(), hub);
    // Told on every change, also when a value stays the same.
    if (!m_options.controller.demo) {
        m_features.stats().setActive(m_pageActivity.stats);
        // The forecast asks the network and the location service: not for a picture.
        if (!m_options.controller.weatherDemo && m_services.startsFeatures && !m_options.render)
            m_features.weather().setActive(m_pageActivity.weather);
    }
    // The mail list and the dashboard's meetings fetch only while they show.
    if (m_services.startsFeatures && !m_options.render) {
        m_features.mail().setActive(m_pageActivity.mail);
        m_features.calendar().setActive(m_pageActivity.calendar);
        if (LiveAlertCenter* live = m_features.live())
            live->fastMail = m_pageActivity.fastMail;
    }
    Q_EMIT pageActivityChanged(m_pageActivity);
}

void CorvelController::scheduleTicker()
{
    m_ticker = m_services.delays.after(15, [this] {
        scheduleTicker();
        scheduledTick();
    });
}

void CorvelController::scheduledTick()
{
    TimerTrace::tick(QStringLiteral("controller-15"));
    meetingTick();
    reminderTick();
    planTick();
}

// ---- Scheduled prompts and once-a-day marks ----

QString CorvelController::today() const
{
    return dayOf(m_services.clock());
}

bool CorvelController::alreadyFired(const QString& day, const QString& key) const
{
    return ControllerRules::alreadyFired(m_services.defaults.stringList(firedKey).value_or(QStringList()),
                                         day, key);
}

void CorvelController::markFired(const QString& day, const QString& key)
{
    const TimePoint now = m_services.clock();
    const QStringList keep{dayOf(now), dayOf(now - std::chrono::hours(24))};
    const QStringList marks = m_services.defaults.stringList(firedKey).value_or(QStringList());
    m_services.defaults.setStringList(firedKey, ControllerRules::markFired(marks, keep, day, key));
}

void CorvelController::meetingTick()
{
    const TimePoint now = m_services.clock();
    const CalendarNext& calendar = m_features.calendar();
    const std::optional<CalendarNext::Event> soon = calendar.soon(now);
    const std::optional<QString> window = soon ? std::optional(soon->id) : std::nullopt;
    if (window != m_meetingWindow) {
        m_meetingWindow = window;
        refreshResting(false);
    }
    if (m_options.controller.pinned)
        return;
    const QList<CalendarNext::Event> events = calendar.events();
    const CalendarNext::Event* starting = nullptr;
    for (const CalendarNext::Event& event : events) {
        if (event.start <= now && now - event.start < std::chrono::seconds(90)) {
            starting = &event;
            break;
        }
    }
    if (!starting)
        return;
    const auto startSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(starting->start.time_since_epoch());
    const QString key =
        QStringLiteral("meeting:") + starting->id + QLatin1Char(':') + QString::number(startSeconds.count());
    // Marked on the meeting's own day, so one around midnight is announced once.
    const QString day = dayOf(starting->start);
    if (alreadyFired(day, key))
        return;
    markFired(day, key);

    // Only a link the desktop may safely open gets a Join button.
    const bool hasLink = starting->link && CalendarNext::joinable(*starting->link);
    const QString until = QLocale().toString(localTime(starting->end).time(), QLocale::ShortFormat);
    CorvelAlert alert =
        alertOf(CorvelAlert::Kind::meetingNow, starting->title,
                hasLink ? QStringLiteral("Starting now. Join from here.")
                        : QStringLiteral("Starting now, until ") + until + QLatin1Char('.'),
                QStringLiteral("Now"),
                AlertGlyph::symbol(hasLink ? QStringLiteral("video.fill") : QStringLiteral("calendar")),
                starting->color, 20, 120, false, key);
    if (hasLink) {
        const QUrl link = *starting->link;
        alert.actions = {AlertAction{QStringLiteral("Join"), [link] { QDesktopServices::openUrl(link); }}};
    }
    alert.sound = SoundKit::Cue::unlock;
    post(std::move(alert));
}

CorvelAlert CorvelController::focusReminder()
{
    FocusSession& focus = m_features.focus();
    const QString minutes = QString::number(focus.focusMinutes());
    CorvelAlert alert =
        alertOf(CorvelAlert::Kind::focusReminder, QStringLiteral("Time to plant a tree"),
                QStringLiteral("Start a ") + minutes + QStringLiteral(" minute session when you are ready."),
                QStringLiteral("Focus"), AlertGlyph::symbol(QStringLiteral("scope")), PanelColors::plum(), 10,
                1800, false, QStringLiteral("focus-reminder"));
    QPointer<CorvelController> self(this);
    alert.actions = {AlertAction{QStringLiteral("Plant ") + minutes + QLatin1Char('m'), [self] {
                                     if (self)
                                         self->m_features.focus().startFocus();
                                 }}};
    alert.sound = SoundKit::Cue::close;
    return alert;
}

void CorvelController::reminderTick()
{
    const TimePoint now = m_services.clock();
    if (!m_features.focus().loaded())
        return; // the reminders and today's count are in the book: a minute that falls due now is seen later
    if (!m_options.controller.pinned && m_features.focus().dueReminder(m_lastReminderCheck, now))
        post(focusReminder());
    m_lastReminderCheck = now;
}

void CorvelController::planTick()
{
    if (m_options.controller.pinned)
        return;
    // The periodic tick never makes the first prompt of a day; a snoozed one may come back.
    planEvent(PlanEvent::tick);
    stampPresence();
    // The evening review: when due, while the user is here and not focusing.
    if (!m_features.plan().reviewDue() || !userSignedIn() ||
        m_features.focus().phase() == FocusSession::Phase::focus || !awake())
        return;
    // Idle time that cannot be read (no X server, no logind) does not keep the review away.
    const std::optional<double> idle = m_services.idleSeconds ? m_services.idleSeconds() : std::nullopt;
    if (idle && *idle >= 120)
        return;
    m_features.plan().markReviewAsked();
    postReviewPrompt();
}

void CorvelController::stampPresence()
{
    if (!awake())
        return;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_services.clock().time_since_epoch()).count();
    m_services.defaults.setNumber(lastSeenKey, double(ms) / 1000.0);
}

// ---- Alert mirrors and device signals ----

void CorvelController::syncAgentAlert()
{
    const std::optional<AgentAlert> alert = m_features.agents().alert();
    AlertQueue& alerts = m_model->alerts();
    if (!alert) {
        if (m_lastAgentAlert) {
            m_lastAgentAlert.reset();
            alerts.remove(QStringLiteral("agent"));
        }
        return;
    }
    if (m_lastAgentAlert == alert->id)
        return;
    m_lastAgentAlert = alert->id;
    const bool input = alert->kind == AgentAlertKind::needsInput;
    CorvelAlert banner = alertOf(
        input ? CorvelAlert::Kind::agentInput : CorvelAlert::Kind::agentDone, alert->title, alert->subtitle,
        input ? QStringLiteral("Needs input") : QStringLiteral("Done"), AlertGlyph::agent(!input),
        input ? PanelColors::orange() : PanelColors::green(), 4.5, 120, true, QStringLiteral("agent"));
    QPointer<CorvelController> self(this);
    if (input) {
        const AgentAlert shown = *alert;
        banner.actions = {AlertAction{QStringLiteral("Show Terminal"), [self, shown] {
                                          if (self)
                                              self->m_features.agents().showTerminal(shown);
                                      }}};
    }
    banner.tap = [self] {
        if (self)
            self->expand(CorvelPage::agents);
    };
    post(std::move(banner));
    if (m_model->userExpanded() && !m_options.controller.pinned)
        m_model->go(CorvelPage::agents);
}

void CorvelController::syncTimerAlert(bool refresh)
{
    TimerState& timer = m_features.timer();
    AlertQueue& alerts = m_model->alerts();
    if (timer.alerting()) {
        for (const CorvelAlert& queued : alerts.items()) {
            if (queued.dedupeKey == QStringLiteral("timer"))
                return;
        }
        CorvelAlert alert = alertOf(CorvelAlert::Kind::timerDone, QStringLiteral("Timer finished"),
                                    QString::fromStdString(corvel::CommandParser::spoken(timer.duration())),
                                    QStringLiteral("Done"), AlertGlyph::symbol(QStringLiteral("bell.fill")),
                                    PanelColors::orange(), 4.5, 600, true, QStringLiteral("timer"));
        QPointer<CorvelController> self(this);
        alert.actions = {AlertAction{QStringLiteral("Restart"),
                                     [self] {
                                         if (!self)
                                             return;
                                         TimerState& t = self->m_features.timer();
                                         if (t.duration() > 0)
                                             t.start(t.duration(), self->m_services.clock());
                                     }},
                         AlertAction{QStringLiteral("Dismiss"), [self] {
                                         if (self)
                                             self->m_features.timer().setAlerting(false);
                                     }}};
        post(std::move(alert));
    } else {
        alerts.remove(QStringLiteral("timer"));
    }
    if (refresh)
        refreshResting(false);
}

void CorvelController::checkBattery(int percent, bool charging)
{
    const ControllerRules::BatteryStep step =
        ControllerRules::checkBattery(m_features.system().hasBattery(), percent, charging, m_batteryWarned);
    m_batteryWarned = step.warned;
    if (step.post && !m_options.controller.pinned)
        post(batteryAlert(percent));
}

void CorvelController::tellUnusableFolders(bool data, bool settings, const QStringList& lines)
{
    if (!data && !settings)
        return;
    const ControllerRules::FolderBanner text =
        ControllerRules::unusableFolders(data, settings, lines, QDir::homePath());
    // Long enough to be read, and waiting through a focus session rather than lost.
    CorvelAlert alert =
        alertOf(CorvelAlert::Kind::notice, text.title, text.subtitle, QString(),
                AlertGlyph::symbol(QStringLiteral("exclamationmark.triangle.fill")), PanelColors::orange(),
                12, 24 * 3600, false, QStringLiteral("unusable-folders"));
    post(std::move(alert));
}

void CorvelController::tellHeldFile(bool settings, const QString& file, const QString& why)
{
    // Each folder is named once, by its first file held: another of the same
    // folder says nothing new.
    std::optional<QString>& named = settings ? m_heldSettingsFile : m_heldDataFile;
    if (named)
        return;
    named = file;
    const ControllerRules::FolderBanner text =
        ControllerRules::heldFiles(m_heldDataFile, m_heldSettingsFile, why, QDir::homePath());
    CorvelAlert alert =
        alertOf(CorvelAlert::Kind::notice, text.title, text.subtitle, QString(),
                AlertGlyph::symbol(QStringLiteral("exclamationmark.triangle.fill")), PanelColors::orange(),
                12, 24 * 3600, false,
                // One banner for both folders: a folder held while it waits takes its place, naming both.
                QStringLiteral("held-files"));
    post(std::move(alert));
}

CorvelAlert CorvelController::deviceAlert(const DeviceEvent& event)
{
    const QString kind = QString::fromLatin1(DeviceEvent::rawValue(event.kind));
    CorvelAlert alert = alertOf(
        CorvelAlert::Kind::notice,
        event.name + (event.connected ? QStringLiteral(" connected") : QStringLiteral(" disconnected")),
        event.connected ? QStringLiteral("Ready to use.") : QString(), QString(),
        AlertGlyph::symbol(event.symbol()), PanelColors::accent(), 3.2, 8, false,
        QStringLiteral("device:") + kind + QLatin1Char(':') + event.name);
    alert.sound = event.connected ? SoundKit::Cue::on : SoundKit::Cue::off;
    return alert;
}

void CorvelController::deviceChanged(const DeviceEvent& event)
{
    if (m_model->config().behavior.momentDevices)
        post(deviceAlert(event));
}

void CorvelController::voiceChanged()
{
    const VoiceState& voice = m_features.voice();
    const VoiceState::Phase phase = voice.phase();
    m_features.privacy().setOwnMic(phase == VoiceState::Phase::listening || voice.wakeEnabled());
    if (!m_options.controller.pinned || m_options.controller.voiceDemo) {
        // The first screen holding the point just below the notch's top edge
        // (platform coordinates, y up); none: the primary screen.
        const NotchGeometry geometry = m_model->geometry();
        const QPointF below = ScreenSpace::of(QGuiApplication::primaryScreen())
                                  .toQt(QPointF(geometry.centerX, geometry.topY - 1));
        QScreen* screen = nullptr;
        for (QScreen* candidate : QGuiApplication::screens()) {
            if (QRectF(candidate->geometry()).contains(below)) {
                screen = candidate;
                break;
            }
        }
        m_glow->show(GlowRules::forPhase(phase), screen);
    }
    if (phase != VoiceState::Phase::off && m_model->commandOpen())
        closeCommand(false);
    refreshResting(true);
}

// ---- Panel moments ----

void CorvelController::flashCharging()
{
    m_flashTask.reset();
    m_model->setChargingFlash(true);
    refreshResting(false);
    m_flashTask = m_services.delays.after(scaled(2.9), [this] {
        auto self = std::move(m_flashTask);
        m_model->setChargingFlash(false);
        refreshResting(false);
    });
}

void CorvelController::flashAudio(const QString& name)
{
    if (m_options.controller.pinned)
        return;
    m_audioTask.reset();
    m_model->setAudioFlash(AudioMoment{name, std::nullopt});
    refreshResting(false);

    // The device's battery is looked up while the moment shows; its level
    // joins the moment after 0.9 s, or when the answer comes if that is later.
    auto lookup = std::make_shared<AudioLookup>();
    m_audioLookup = lookup;
    const auto proceed = [this, lookup] {
        if (m_audioLookup != lookup)
            return; // a newer moment took over
        if (lookup->level && m_model->audioFlash())
            m_model->setAudioFlash(AudioMoment{m_model->audioFlash()->name, lookup->level});
        m_audioTask = m_services.delays.after(scaled(2.6), [this] {
            auto self = std::move(m_audioTask);
            m_audioLookup.reset();
            m_model->setAudioFlash(std::nullopt);
            refreshResting(false);
        });
    };
    m_audioTask = m_services.delays.after(scaled(0.9), [lookup, proceed] {
        lookup->waited = true;
        if (lookup->answered)
            proceed();
    });
    if (!m_services.batteryLevel) {
        lookup->answered = true;
        return;
    }
    QPointer<CorvelController> self(this);
    m_services.batteryLevel(name, [self, lookup, proceed](std::optional<int> level) {
        if (!self || lookup->answered)
            return;
        lookup->answered = true;
        lookup->level = level;
        if (lookup->waited)
            proceed();
    });
}

void CorvelController::flashApp()
{
    const CorvelModel& model = *m_model;
    const std::optional<RunningApp> front = m_features.apps().frontmost();
    if (m_options.controller.pinned || model.userExpanded() ||
        !ControllerRules::isResting(model.presentation().kind()) || model.chargingFlash() ||
        m_features.agents().isBusy() || m_features.media().isPlaying() || !front)
        return;
    m_appFlashTask.reset();
    m_model->setAppFlash(*front);
    refreshResting(false);
    m_appFlashTask = m_services.delays.after(scaled(1.4), [this] {
        auto self = std::move(m_appFlashTask);
        m_model->setAppFlash(std::nullopt);
        refreshResting(false);
    });
}

void CorvelController::playMoment(const QString& name)
{
    if (name == QLatin1String("charging")) {
        flashCharging();
    } else if (name == QLatin1String("audio")) {
        flashAudio(QStringLiteral("AirPods Pro"));
    } else if (name == QLatin1String("welcome")) {
        postWelcomeBack(true);
    } else if (name == QLatin1String("devices")) {
        CorvelAlert alert =
            deviceAlert(DeviceEvent{DeviceEvent::Kind::usb, QStringLiteral("Magic Keyboard"), true});
        alert.dedupeKey = QStringLiteral("device:demo");
        post(std::move(alert));
    }
}
