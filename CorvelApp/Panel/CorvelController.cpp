/*
 * Builds and runs the panel. construct creates the model and glow ring from the launch options and
 * injected services, then either loads demonstration data or starts this desktop's feature
 * services. It also posts any banners the options ask for and wires the model's signals back to
 * controller actions such as expand, collapse and finish. The window is made only once a preferred
 * screen exists, at launch or later from screensChanged, which also re-places it when screens
 * move. Timed trigger commands are scheduled from the options, and fire maps each one to the same
 * actions the user can reach.
 */
#include "Panel/CorvelController.h"

#include "Base/Defaults.h"
#include "Base/MotionFactor.h"
#include "Base/PanelColors.h"
#include "Base/PowerGate.h"
#include "Base/SoundKit.h"
#include "Base/TimerTrace.h"
#include "Modules/Features.h"
#include "Panel/ControllerRules.h"
#include "Panel/LiveWiring.h"
#include "Panel/NotchGeometry.h"
#include "Panel/TriggerScript.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QQuickItem>
#include <QScopeGuard>
#include <QScreen>

#include <cmath>
#include <cstdlib>

namespace {

// A banner button that does nothing when pressed; the alertActionPressed handler still finishes
// the banner after running it.
AlertAction idle(const QString& title)
{
    return AlertAction{title, [] {}};
}

// Every banner built here starts with a ttl of 600; callers that need a short life, such as the
// unlock banners, overwrite ttl after the call.
CorvelAlert banner(CorvelAlert::Kind kind, const QString& title, const QString& subtitle, const QString& tag,
                   AlertGlyph glyph, const QColor& tint, QList<AlertAction> actions, double dwell,
                   std::optional<QString> dedupeKey)
{
    CorvelAlert alert;
    alert.kind = kind;
    alert.title = title;
    alert.subtitle = subtitle;
    alert.tag = tag;
    alert.glyph = std::move(glyph);
    alert.tint = tint;
    alert.actions = std::move(actions);
    alert.dwell = dwell;
    alert.ttl = 600;
    alert.dedupeKey = std::move(dedupeKey);
    return alert;
}

// A demonstration record: a session of `minutes` that ended now, with the
// economy's coins for it.
FocusRecord demoRecord(FocusOutcome outcome, FocusMode mode, std::int64_t minutes, PlantStage stage,
                       std::chrono::system_clock::time_point now)
{
    FocusRecord record;
    record.id = QUuid::createUuid();
    record.start = now - std::chrono::minutes(minutes);
    record.end = now;
    // A stopwatch has no planned length, so it records 0 planned seconds while still counting the
    // focused minutes.
    record.plannedSeconds = mode == FocusMode::stopwatch ? 0 : minutes * 60;
    record.focusedSeconds = minutes * 60;
    record.mode = mode;
    record.outcome = outcome;
    record.finalStage = PlantStages::raw(stage);
    // Only completed sessions of at least 10 minutes earn coins. Under 25 minutes the amount is
    // minutes/5+1, so 12 gives 3; from 25 on it is (minutes-25)/30*5 + minutes/5 + 4 in integer
    // steps, so 25 gives 9 and 45 gives 0+9+4 = 13.
    if (outcome == FocusOutcome::completed && minutes >= 10)
        record.coins = minutes < 25 ? minutes / 5 + 1 : (minutes - 25) / 30 * 5 + minutes / 5 + 4;
    return record;
}

} // namespace

// The reminder check starts from the injected clock's current time, not the system clock; all
// remaining setup happens in construct.
CorvelController::CorvelController(const LaunchOptions& options, Services services, QObject* parent)
    : QObject(parent), m_options(options), m_services(std::move(services)), m_features(m_services.features),
      m_lastReminderCheck(m_services.clock())
{
    construct();
}

CorvelController::~CorvelController()
{
    // The views go before the model and the window they draw.
    if (m_panel) {
        // The filter is removed first so no further events reach this controller while the content
        // item's children are deleted, which happens here before any member such as the model is
        // destroyed.
        m_panel->removeEventFilter(this);
        const QList<QQuickItem*> items = m_panel->contentItem()->childItems();
        for (QQuickItem* item : items)
            delete item;
    }
}

bool CorvelController::debug()
{
    // Read once on the first call and cached for the process, so setting the variable later has no
    // effect.
    static const bool on = qEnvironmentVariableIsSet("CORVEL_DEBUG");
    return on;
}

std::optional<CompactActivity> CorvelController::activity(std::string_view name)
{
    return ControllerRules::activityNamed(name);
}

void CorvelController::construct()
{
    const CorvelControllerOptions& o = m_options.controller;
    Features& f = m_features;

    // The model on the preferred screen; without a screen the panel waits for one.
    const std::optional<NotchGeometry> geometry = NotchScreens::preferred(m_options.notch);
    CorvelModel::Environment environment{m_services.defaults};
    environment.clock = m_services.clock;
    environment.sounds = m_services.sounds;
    environment.slowMotion = m_options.slowMotion;
    // Without a preferred screen the model gets a default geometry; screensChanged sets the real
    // one before the panel is made.
    m_model = std::make_unique<CorvelModel>(geometry.value_or(NotchGeometry{}), f, std::move(environment));
    CorvelModel& model = *m_model;
    m_glow = std::make_unique<GlowController>(m_services.delays, [clock = m_services.clock] {
        // Seconds since 2001-01-01 00:00 UTC, the ring's clock.
        return std::chrono::duration<double>(clock().time_since_epoch()).count() - 978307200;
    });

    // Drop mode ends when the user's opening does.
    connect(&model, &CorvelModel::userExpandedChanged, this, [this] {
        // Only closing clears drop mode; opening leaves it untouched.
        if (!m_model->userExpanded())
            m_model->setDropMode(false);
    });

    if (o.voiceDemo)
        f.voice().loadDemo(QString::fromStdString(*o.voiceDemo));
    // A sentence handed to the assistant as if spoken, once the panel is up.
    if (o.say)
        m_sayStep = m_services.delays.after(1.5, [this, say = QString::fromStdString(*o.say)] {
            m_features.voice().handle(say, VoiceState::Source::voice);
        });
    if (o.timerSeconds)
        f.timer().start(*o.timerSeconds, m_services.clock());
    // A finished timer is shown by setting a 300 duration and the alerting flag, without starting
    // a countdown.
    if (o.timerDone) {
        f.timer().setDuration(300);
        f.timer().setAlerting(true);
    }

    // The machine's own state: demonstration values, or this desktop's
    // services, refreshed only while the user is there.
    if (o.demo) {
        f.system().loadDemo();
        f.stats().loadDemo();
    } else if (m_services.startsFeatures) {
        if (m_services.powerGate)
            f.system().setAwakeCheck(
                [gate = QPointer<PowerGate>(m_services.powerGate)] { return !gate || gate->awake(); });
        timed("system.start", [&] { f.system().start(); });
    }

    // Capture devices are probed while the user is there.
    PrivacyState& privacy = f.privacy();
    if (m_services.powerGate)
        privacy.setAwakeCheck(
            [gate = QPointer<PowerGate>(m_services.powerGate)] { return !gate || gate->awake(); });
    privacy.setTickCounter([] { TimerTrace::tick(QStringLiteral("privacy")); });
    if (m_services.startsFeatures)
        timed("privacy.start", [&] { privacy.start(); });

    // With diagnostics on, every banner as it shows.
    connect(&model.alerts(), &AlertQueue::shown, this, [this](const CorvelAlert& alert) {
        // Both the environment switch and a debug-line sink are needed; if either is missing the
        // handler does nothing.
        if (!debug() || !m_services.debugLine)
            return;
        const std::string_view kind = CorvelAlert::rawValue(alert.kind);
        m_services.debugLine(QLatin1String("ALERT ") + QLatin1String(kind.data(), qsizetype(kind.size())) +
                             QLatin1String(" | ") + alert.title + QLatin1String(" | ") + alert.subtitle);
    });
    // A copied picture or files are offered for the Tray.
    f.clipboard().onCopied = [self = QPointer<CorvelController>(this)](const ClipboardState::Item& item) {
        // The weak pointer makes the callback do nothing once the controller has been destroyed.
        if (self)
            self->offerCopied(item);
    };

    // A pinned run keeps banners up until dismissed, and its focus check below always answers
    // false.
    model.alerts().setAutoDismiss(!o.pinned);
    const bool pinned = o.pinned;
    model.alerts().setFocusCheck(
        [this, pinned] { return !pinned && m_features.focus().phase() == FocusSession::Phase::focus; });

    if (o.unlock) {
        CorvelAlert unlock = banner(CorvelAlert::Kind::unlock, QStringLiteral("Welcome back"), QString(),
                                    QString(), AlertGlyph::symbol(QStringLiteral("bell.fill")),
                                    PanelColors::green(), {}, 2.6, QStringLiteral("unlock"));
        unlock.ttl = 3;
        unlock.sound = SoundKit::Cue::unlock;
        post(std::move(unlock));
    }
    if (o.notice) {
        post(batteryAlert(18));
        // notice2 is read only when notice is set; its banner is posted after the battery banner.
        if (o.notice2) {
            CorvelAlert second = banner(CorvelAlert::Kind::notice, QStringLiteral("Second notice"),
                                        QStringLiteral("Shown right after the first one."),
                                        QStringLiteral("2"), AlertGlyph::symbol(QStringLiteral("bell.fill")),
                                        PanelColors::accent(), {}, 4.5, std::nullopt);
            second.sound = SoundKit::Cue::close;
            post(std::move(second));
        }
    }

    if (!o.demo) {
        // A rendered picture shows the scenario, not what plays on this desktop.
        if (!m_options.render && m_services.startsFeatures) {
            timed("media.start", [&] { f.media().start(); });
            // The history records copies from here on when its switch is on.
            timed("clipboard.start", [&] { f.clipboard().updateWatch(); });
        }
        if (o.focusDemo || m_options.shieldDemo)
            applyFocusDemo();
    } else {
        f.calendar().loadDemo(m_services.clock());
        f.planner().loadDemo();
        f.tasks().loadDemo();
        f.notes().loadDemo();
        f.mail().loadDemo(m_services.clock());
        if (o.demoMedia)
            f.media().loadDemo(o.demoTitle ? std::optional(QString::fromStdString(*o.demoTitle))
                                           : std::nullopt);
        // The agents demonstration the launch options choose.
        if (o.demoAgents == "single") {
            f.agents().loadSingleDemo(QStringLiteral("claude"), m_services.clock());
        } else if (o.demoAgents.starts_with("single:")) {
            f.agents().loadSingleDemo(QString::fromStdString(o.demoAgents.substr(7)), m_services.clock());
        } else if (o.demoAgents != "empty") {
            // With alertAfter set, the demonstration starts with no alert, and the chosen kind,
            // needsInput when none is given, is shown later by a delayed step kept in m_triggers.
            f.agents().loadDemo(o.alertAfter ? std::nullopt : o.alert, m_services.clock());
            if (o.alertAfter) {
                const AgentAlertKind kind = o.alert.value_or(AgentAlertKind::needsInput);
                m_triggers.push_back(m_services.delays.after(*o.alertAfter, [this, kind] {
                    m_features.agents().showDemoAlert(kind == AgentAlertKind::needsInput);
                }));
            }
        }
        // Demo runs always load a focus session, with applyFocusDemo choosing its numbers; outside
        // demo mode this happens only when asked.
        applyFocusDemo();
    }
    if (o.focusAlert)
        showFocusAlertDemo(QString::fromStdString(*o.focusAlert));
    if (o.demo && m_options.focusHistory)
        f.focus().loadDemoHistory();
    if (o.demo && (o.planDemo || o.review || o.planMode == "review"))
        f.plan().loadDemo();
    if (o.planPrompt)
        postPlanPrompt();
    if (o.welcomeBack)
        postWelcomeBack(true);
    if (o.review)
        postReviewPrompt();
    if (o.planMode == "planning")
        f.plan().beginPlanning();
    else if (o.planMode == "review")
        f.plan().beginReview();

    model.forcedCompact = o.compact ? std::optional(CompactActivity::plain(*o.compact)) : std::nullopt;
    model.forcedSecondary = o.secondary ? std::optional(CompactActivity::plain(*o.secondary)) : std::nullopt;
    // An activity name that ControllerRules does not know is ignored; a known one overrides the
    // compact option and also becomes the expanded activity, and "break" first loads a break
    // demonstration so the activity has a session to show.
    if (o.activity) {
        if (const std::optional<CompactActivity> named = activity(*o.activity)) {
            if (*o.activity == "break")
                f.focus().loadBreakDemo(5);
            model.forcedCompact = named;
            model.setExpandedActivity(named);
        }
    }
    if (o.demoAlert)
        postDemoAlert(QString::fromStdString(*o.demoAlert));
    if (o.weatherAt) {
        // Expects two numbers separated by a comma; empty pieces are skipped and unparsable ones
        // dropped, so "52.5,,13.4" also works, while a single number or three numbers leave the
        // fixed coordinate unset.
        const QStringList pieces =
            QString::fromStdString(*o.weatherAt).split(QLatin1Char(','), Qt::SkipEmptyParts);
        std::vector<double> numbers;
        for (const QString& piece : pieces) {
            bool ok = false;
            const double value = piece.toDouble(&ok);
            if (ok)
                numbers.push_back(value);
        }
        if (numbers.size() == 2)
            f.weather().fixed = WeatherState::Coordinate{numbers[0], numbers[1]};
    }
    if (o.weatherDemo)
        f.weather().loadDemo();
    // Runs after the activity options, so a frontmost app replaces any forced compact set above.
    if (o.compactApp && f.apps().frontmost())
        model.forcedCompact = CompactActivity::app(*f.apps().frontmost());
    if (o.page)
        model.setPage(*o.page);
    model.setUserExpanded(o.userExpanded);
    applyLayoutFlags();
    model.setPeek(o.peek);

    // Runs after all demonstration loading, so the agent and timer banners reflect the state set
    // up above.
    syncAgentAlert();
    syncTimerAlert(false);

    // The queue changed its head: show the new one, animated.
    connect(&model.alerts(), &AlertQueue::changed, this, [this] { refreshResting(true); });
    connect(&model, &CorvelModel::expandRequested, this, [this] { expand(std::nullopt); });
    if (m_options.dropDemoNow)
        model.setDropMode(true);
    connect(&model, &CorvelModel::hubRequested, this,
            [this](std::optional<CorvelPage> page) { expand(page); });
    connect(&model, &CorvelModel::alertActionPressed, this, [this](const CorvelAlert& alert, int index) {
        // The index arrives from the view, so it is bounds-checked and an empty action is skipped;
        // the banner is finished either way.
        if (index >= 0 && index < alert.actions.size() && alert.actions.at(index).run)
            alert.actions.at(index).run();
        finish(alert);
    });
    connect(&model, &CorvelModel::alertTapped, this, [this](const CorvelAlert& alert) {
        if (alert.tap)
            alert.tap();
        finish(alert);
    });
    connect(&model, &CorvelModel::commandRequested, this, &CorvelController::openCommand);
    connect(&model, &CorvelModel::collapseRequested, this, &CorvelController::collapse);
    f.command().close = [this](bool keepOpen) { closeCommand(keepOpen); };
    // Ignored before the panel exists; handing the key back closes the panel only when it actually
    // holds the key.
    f.voice().wantsKey = [this](bool wants) {
        // The assistant's wish for the keyboard, unless the palette or the user holds the panel.
        if (!m_panel || m_model->commandOpen() || m_model->userExpanded())
            return;
        m_panel->setAllowsKey(wants);
        if (wants)
            m_panel->makeKeyAndOrderFront();
        else if (m_panel->isKeyWindow())
            m_panel->close();
    };

    // The model is refreshed once with every option applied, before the panel, if there is one,
    // first shows it.
    model.refresh();
    if (geometry)
        makePanel();

    // Monitors and module observers are installed after the panel is made, and triggers are
    // scheduled last, after all the other setup above.
    timed("installMonitors", [&] { installMonitors(); });
    timed("observeModules", [&] { observeModules(); });
    runTriggers();

    if (o.openCommand) {
        const std::optional<std::string> query = o.query;
        // Queued, so the palette opens from the event loop after construct has returned, then gets
        // the query and selects the first result.
        QMetaObject::invokeMethod(
            this,
            [this, query] {
                openCommand();
                if (query) {
                    m_features.command().setQuery(QString::fromStdString(*query));
                    m_features.command().setSelection(0);
                }
            },
            Qt::QueuedConnection);
    }

    // Any screen addition, removal or change of primary screen re-evaluates placement; changes to
    // a single screen's geometry are connected in makePanel.
    connect(qApp, &QGuiApplication::screenAdded, this, &CorvelController::screensChanged);
    connect(qApp, &QGuiApplication::screenRemoved, this, &CorvelController::screensChanged);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &CorvelController::screensChanged);
}

void CorvelController::makePanel()
{
    m_panel = std::make_unique<CorvelPanel>();
    // The controller filters the panel's events, and the destructor removes that filter; hostView
    // lets the caller attach its views to the new panel and model.
    m_panel->installEventFilter(this);
    if (m_services.hostView)
        m_services.hostView(*m_panel, *m_model);
    if (m_services.launchMark)
        m_services.launchMark(QStringLiteral("before panel"));
    m_panel->placeAt(m_model->geometry());
    m_panel->orderFrontRegardless();
    if (m_services.launchMark)
        m_services.launchMark(QStringLiteral("panel first shown"));
    applyPassThrough();
    // UniqueConnection keeps repeated calls from connecting the same screen twice; screens added
    // later are connected by the next screensChanged call that re-places the panel.
    for (QScreen* screen : QGuiApplication::screens())
        connect(screen, &QScreen::geometryChanged, this, &CorvelController::screensChanged,
                Qt::UniqueConnection);
}

void CorvelController::screensChanged()
{
    const std::optional<NotchGeometry> geometry = NotchScreens::preferred(m_options.notch);
    if (!geometry)
        return;
    if (!m_panel) {
        // The first screen appeared after launch: the panel is made now.
        m_model->setGeometry(*geometry);
        makePanel();
        return;
    }
    const NotchGeometry current = m_model->geometry();
    const QRectF frame =
        ScreenSpace::of(QGuiApplication::primaryScreen()).toPlatform(QRectF(m_panel->geometry()));
    // Nothing happens when the geometry is unchanged and the panel's centre, in platform
    // coordinates, lies within half a unit of the notch centre; e.g. a centre of 720.3 against 720
    // stays put, while 721 re-places the panel.
    if (*geometry == current && std::abs(frame.center().x() - geometry->centerX) < 0.5)
        return;
    m_model->setGeometry(*geometry);
    m_panel->placeAt(m_model->geometry());
    for (QScreen* screen : QGuiApplication::screens())
        connect(screen, &QScreen::geometryChanged, this, &CorvelController::screensChanged,
                Qt::UniqueConnection);
}

void CorvelController::showUnlock()
{
    // No welcome banner shows over a pinned run, an opened panel or the command palette; otherwise
    // it matches the launch-time unlock banner.
    if (m_options.controller.pinned || m_model->userExpanded() || m_model->commandOpen())
        return;
    CorvelAlert alert = banner(CorvelAlert::Kind::unlock, QStringLiteral("Welcome back"), QString(),
                               QString(), AlertGlyph::symbol(QStringLiteral("bell.fill")),
                               PanelColors::green(), {}, 2.6, QStringLiteral("unlock"));
    alert.ttl = 3;
    alert.sound = SoundKit::Cue::unlock;
    post(std::move(alert));
}

void CorvelController::showCorvelMenu()
{
    // The desktop-wide input layer also reports presses on our own window,
    // which the platform's global monitors never see: those reach the views.
    const QPointF p = pointer();
    // The panel takes the press only when it accepts mouse events and the pointer lies inside its
    // frame; ControllerRules weighs that together with the hot area and the pinned flag.
    const bool panelTakesPress = m_panel && !m_panel->ignoresMouseEvents() &&
                                 QRectF(m_panel->geometry()).contains(m_services.input.pointer());
    if (!ControllerRules::opensPanelMenu(m_options.controller.pinned, hotRect().contains(p), panelTakesPress))
        return;
    QMenu menu;
    QAction* account = menu.addAction(QStringLiteral("Account\u2026"));
    connect(account, &QAction::triggered, this, &CorvelController::accountWindowRequested);
    menu.exec(m_services.input.pointer().toPoint());
}

CorvelAlert CorvelController::batteryAlert(int percent)
{
    // For 18 the subtitle reads "18% remaining. Plug in soon." and the tag reads "18%".
    const QString level = QString::number(percent);
    CorvelAlert alert = banner(CorvelAlert::Kind::lowBattery, QStringLiteral("Low Battery"),
                               level + QStringLiteral("% remaining. Plug in soon."), level + QLatin1Char('%'),
                               AlertGlyph::symbol(QStringLiteral("battery.25percent")), PanelColors::red(),
                               {}, 4.5, QStringLiteral("battery"));
    alert.sound = SoundKit::Cue::close;
    return alert;
}

std::optional<CorvelAlert> CorvelController::demoBanner(const QString& name)
{
    using Kind = CorvelAlert::Kind;
    // Each known name maps to a fixed banner with inert buttons; any other name gives nothing, so
    // postDemoAlert can try its other demonstrations.
    if (name == QLatin1String("mail"))
        return banner(Kind::liveMail, QStringLiteral("Robin Vale"),
                      QStringLiteral("Re: Launch checklist for Friday"), QStringLiteral("now"),
                      AlertGlyph::logo(QStringLiteral("gmail")), PanelColors::coral(),
                      {idle(QStringLiteral("Open")), idle(QStringLiteral("Add to tasks"))}, 5,
                      QStringLiteral("demo-mail"));
    if (name == QLatin1String("calendar"))
        return banner(Kind::liveCalendar, QStringLiteral("Design sync"),
                      QStringLiteral("Fri 3:00 to 3:30 PM, from Robin"), QStringLiteral("Invite"),
                      AlertGlyph::logo(QStringLiteral("googlecalendar")), PanelColors::accent(),
                      {idle(QStringLiteral("Open")), idle(QStringLiteral("Join"))}, 5,
                      QStringLiteral("demo-cal"));
    if (name == QLatin1String("github"))
        return banner(Kind::liveGitHub, QStringLiteral("Review requested"),
                      QStringLiteral("example-org/example-app: Add shield rules"), QStringLiteral("now"),
                      AlertGlyph::logo(QStringLiteral("github")), PanelColors::teal(),
                      {idle(QStringLiteral("Open")), idle(QStringLiteral("Add to tasks"))}, 5,
                      QStringLiteral("demo-gh"));
    if (name == QLatin1String("shield"))
        return banner(Kind::shield, QStringLiteral("Firefox is blocked while you focus"),
                      QStringLiteral("Your tree is at 14:20. Keep going."), QStringLiteral("14:20"),
                      AlertGlyph::app(QStringLiteral("org.mozilla.firefox")), PanelColors::plum(),
                      {idle(QStringLiteral("Keep focusing")), idle(QStringLiteral("Open anyway"))}, 8,
                      QStringLiteral("demo-shield"));
    if (name == QLatin1String("digest"))
        return banner(Kind::digest, QStringLiteral("While you focused"), QStringLiteral("3 emails, 1 invite"),
                      QStringLiteral("4"), AlertGlyph::symbol(QStringLiteral("leaf.fill")),
                      PanelColors::accent(), {idle(QStringLiteral("Show"))}, 5,
                      QStringLiteral("demo-digest"));
    if (name == QLatin1String("notice"))
        return banner(Kind::notice, QStringLiteral("Copied to the Tray"), QString(), QString(),
                      AlertGlyph::symbol(QStringLiteral("tray.full.fill")), PanelColors::accent(), {}, 3,
                      std::nullopt);
    return std::nullopt;
}

void CorvelController::postDemoAlert(const QString& name)
{
    // The focus banners show for a demonstration even in a pinned run.
    m_forceFocusAlerts = true;
    // The guard clears the flag on every exit, including the early return after a banner, so only
    // alerts posted during this call are forced through.
    const auto reset = qScopeGuard([this] { m_forceFocusAlerts = false; });
    if (std::optional<CorvelAlert> alert = demoBanner(name)) {
        post(std::move(*alert));
        return;
    }
    if (name == QLatin1String("plan")) {
        postPlanPrompt();
    } else if (name == QLatin1String("review")) {
        m_features.plan().loadDemo();
        postReviewPrompt();
    } else if (name == QLatin1String("focusdone"))
        showFocusAlertDemo(QStringLiteral("done"));
    else if (name == QLatin1String("reminder") || name == QLatin1String("withered") ||
             name == QLatin1String("resume") || name == QLatin1String("break") ||
             name == QLatin1String("badge") || name == QLatin1String("short"))
        showFocusAlertDemo(name);
    else if (name == QLatin1String("battery"))
        post(batteryAlert(18));
    else if (name == QLatin1String("done"))
        m_features.agents().showDemoAlert(false);
    else if (name == QLatin1String("input"))
        m_features.agents().showDemoAlert(true);
}

void CorvelController::applyFocusDemo()
{
    FocusSession& focus = m_features.focus();
    const std::optional<std::string>& demo = m_options.controller.focusDemo;
    // No option means the standard session of 18 left out of 25; "off" or "none" loads nothing at
    // all.
    if (!demo) {
        focus.loadDemo(18, 25, false);
        return;
    }
    if (*demo == "off" || *demo == "none")
        return;
    // "left,planned" in minutes; anything else gives the default.
    std::vector<double> numbers;
    for (const QString& piece : QString::fromStdString(*demo).split(QLatin1Char(','))) {
        bool ok = false;
        const double value = piece.toDouble(&ok);
        if (ok && std::isfinite(value))
            numbers.push_back(value);
    }
    // E.g. "10,25" loads 10 of 25 and "30,25" clamps the time left to 25, while "10,0", "10" or
    // "a,b" fall back to 18 of 25; non-finite pieces are dropped before counting.
    if (numbers.size() == 2 && numbers[1] > 0)
        focus.loadDemo(std::min(numbers[0], numbers[1]), numbers[1], false);
    else
        focus.loadDemo(18, 25, false);
}

void CorvelController::showFocusAlertDemo(const QString& name)
{
    const TimePoint now = m_services.clock();
    if (name == QLatin1String("done")) {
        focusRecorded(demoRecord(FocusOutcome::completed, FocusMode::timer, 25, PlantStage::youngTree, now), {});
    } else if (name == QLatin1String("badge")) {
        std::vector<FocusAchievement> badges;
        if (const std::optional<FocusAchievement> first = FocusEconomy::achievement(QStringLiteral("firstTree")))
            badges.push_back(*first);
        focusRecorded(demoRecord(FocusOutcome::completed, FocusMode::timer, 45, PlantStage::youngTree, now), badges);
    } else if (name == QLatin1String("withered")) {
        // Coins are set to 0 explicitly, since demoRecord assigns them only for completed
        // sessions.
        FocusRecord record = demoRecord(FocusOutcome::gaveUp, FocusMode::timer, 12, PlantStage::sapling, now);
        record.coins = 0;
        focusRecorded(record, {});
    } else if (name == QLatin1String("short")) {
        FocusRecord record = demoRecord(FocusOutcome::interrupted, FocusMode::stopwatch, 6, PlantStage::seed, now);
        record.coins = 0;
        focusRecorded(record, {});
    } else if (name == QLatin1String("resume")) {
        // Moving the handle out of m_resumeDemo inside its own step leaves the member empty, and
        // the local copy goes out of scope when the step ends.
        m_resumeDemo = m_services.delays.after(0.5, [this] {
            auto done = std::move(m_resumeDemo);
            focusResumePrompt(FocusSession::ResumeReason::sleep, true);
        });
    } else if (name == QLatin1String("break")) {
        breakEnded(FocusSession::Phase::shortBreak);
    } else if (name == QLatin1String("reminder")) {
        // The real reminder banner is reshaped for a demonstration: a fixed dwell and ttl, no
        // sound and no dedupe key.
        CorvelAlert alert = focusReminder();
        alert.dwell = 4.5;
        alert.ttl = 600;
        alert.sound.reset();
        alert.dedupeKey.reset();
        post(std::move(alert));
    }
}

void CorvelController::applyLayoutFlags()
{
    // Saving is switched off before setConfig replaces the layout with the default one.
    if (m_options.controller.pinned || m_options.controller.demo) {
        // The run neither shows nor saves the user's layout.
        m_model->persistsConfig = false;
        m_model->setConfig(CorvelConfig::defaultConfig());
    }
    const CorvelConfig config = ControllerRules::applyLayoutSwitches(m_model->config(), m_options.layout);
    // setConfig is called again only when the layout switches actually change the layout.
    if (!(config == m_model->config()))
        m_model->setConfig(config);
}

void CorvelController::runTriggers()
{
    // Each parsed entry is scheduled independently with its own delay, and the handles collect in
    // m_triggers.
    for (const TriggerScript::Entry& entry : TriggerScript::parse(m_options.controller.triggers)) {
        const QString command = entry.command;
        m_triggers.push_back(m_services.delays.after(entry.delay, [this, command] { fire(command); }));
    }
}

void CorvelController::fire(const QString& command)
{
    const auto [name, argument] = TriggerScript::split(command);
    CorvelModel& model = *m_model;
    if (name == QLatin1String("collapse")) {
        collapse();
    } else if (name == QLatin1String("dismiss")) {
        if (const std::optional<CorvelAlert> head = model.alerts().head())
            finish(*head);
    } else if (name == QLatin1String("alert")) {
        postDemoAlert(argument);
    } else if (name == QLatin1String("activity")) {
        if (argument == QLatin1String("break"))
            m_features.focus().loadBreakDemo(5);
        if (const std::optional<CompactActivity> named = activity(argument.toStdString()))
            expandActivity(*named);
    } else if (name == QLatin1String("hub")) {
        const std::optional<CorvelPage> page = corvelPageFromKey(argument.toStdString());
        if (!page)
            return;
        // A resting presentation or a closed panel opens on the page; a panel that is already open
        // only switches page.
        if (ControllerRules::isResting(model.presentation().kind()) || !model.userExpanded())
            expand(page);
        else
            model.go(*page);
    } else if (name == QLatin1String("peek")) {
        // Any argument other than "off" turns peeking on, including an empty one.
        model.apply(CorvelModel::Change::peek, [&] { model.setPeek(argument != QLatin1String("off")); });
    } else if (name == QLatin1String("plan")) {
        m_features.plan().showDemo(argument);
        // "none" is still passed to showDemo but leaves the dashboard unshown.
        if (argument != QLatin1String("none"))
            showDashboard();
    } else if (name == QLatin1String("drop")) {
        if (argument == QLatin1String("off"))
            model.setDropMode(false);
        else
            openShelfForDrop();
    } else if (name == QLatin1String("secondary")) {
        // "meeting" is handled here; an unknown name clears the forced secondary, because activity
        // then returns nothing, and the refresh below shows the change at once.
        if (argument == QLatin1String("off"))
            model.forcedSecondary.reset();
        else if (argument == QLatin1String("meeting"))
            model.forcedSecondary = CompactActivity::meeting();
        else
            model.forcedSecondary = activity(argument.toStdString());
        model.refresh();
    }
}

void CorvelController::timed(const char* label, const std::function<void()>& step)
{
    // Without a launch-mark sink the step just runs untimed.
    if (!m_services.launchMark) {
        step();
        return;
    }
    QElapsedTimer timer;
    timer.start();
    step();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // Only steps of 5 ms or more are reported, rounded to whole milliseconds, e.g. 12.6 ms is
    // logged as 13.
    if (ms >= 5)
        m_services.launchMark(QStringLiteral("  %1 took %2 ms").arg(QLatin1String(label)).arg(ms, 0, 'f', 0));
}

void CorvelController::post(CorvelAlert alert)
{
    // Every banner posted here is stamped with the injected clock's time, overwriting any created
    // value the caller set.
    alert.created = m_services.clock();
    m_model->alerts().post(std::move(alert));
}

void CorvelController::play(const char* cue)
{
    if (!m_services.sounds)
        return;
    // A missing sound service and unknown cue names are both ignored without a sound.
    if (const std::optional<SoundKit::Cue> known = SoundKit::cueFromRaw(cue))
        m_services.sounds->play(*known);
}

double CorvelController::scaled(double seconds) const
{
    // Durations are stretched by the slow-motion factor, which is looked up together with the user
    // defaults.
    return seconds * MotionFactor::factor(m_options.slowMotion, &m_services.defaults);
}

bool CorvelController::awake() const
{
    // Without a power gate the machine always counts as awake.
    return !m_services.powerGate || m_services.powerGate->awake();
}
