/*
 * Builds and wires the live-alert centre. install fills a LiveAlertCenter::Setup with an
 * environment of readings (clock, jitter, focus, microphone, battery), an optional document store,
 * and HTTP and a feed from the integrations hub. It adds callbacks that post banners to the model,
 * open web links and add planner tasks. It then creates the centre inside the returned LiveHandle
 * and connects the signals that make it plan again. Callbacks reach Features and the model through
 * QPointer and do nothing once those are gone. A demo mode from the arguments brings scripted
 * connections and sources, a one-second interval and no file store.
 */
#include "Panel/LiveWiring.h"

#include "Base/PowerGate.h"
#include "Modules/Features.h"
#include "Modules/LiveAlerts/GoogleCalendarFeed.h"
#include "Modules/LiveAlerts/LiveDemo.h"
#include "Panel/AlertQueue.h"
#include "Panel/CorvelModel.h"

#include <CorvelCore/QuickAdd.h>

#include <QDesktopServices>
#include <QPointer>

#include <algorithm>

LiveHandle::LiveHandle(QObject* parent) : QObject(parent) {}

LiveHandle::~LiveHandle()
{
    // The centre goes first: its stop hook reaches the watch.
    center.reset();
}

namespace LiveWiring {

// The scheme is lower-cased, so any letter case of http or https passes. Other schemes, and web
// addresses with an empty host, are refused.
bool opens(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           !url.host().isEmpty();
}

// The banner is taken by value so that its button actions and tap can be moved into the alert.
CorvelAlert alertOf(LiveBanner banner)
{
    CorvelAlert alert;
    switch (banner.kind) {
    case LiveBanner::Kind::liveCalendar:
        alert.kind = CorvelAlert::Kind::liveCalendar;
        break;
    case LiveBanner::Kind::liveMail:
        alert.kind = CorvelAlert::Kind::liveMail;
        break;
    case LiveBanner::Kind::liveGitHub:
        alert.kind = CorvelAlert::Kind::liveGitHub;
        break;
    case LiveBanner::Kind::digest:
        alert.kind = CorvelAlert::Kind::digest;
        break;
    }
    alert.title = banner.title;
    alert.subtitle = banner.subtitle;
    alert.tag = banner.tag;
    alert.glyph = banner.logo ? AlertGlyph::logo(banner.glyph) : AlertGlyph::symbol(banner.glyph);
    alert.tint = banner.tint;
    for (LiveBanner::Button& button : banner.buttons)
        alert.actions.append(AlertAction{button.title, std::move(button.run)});
    alert.tap = std::move(banner.tap);
    alert.dwell = banner.dwell;
    alert.ttl = banner.ttl;
    alert.sticky = banner.sticky;
    // A banner only chooses whether a sound plays; the cue is always the tap cue.
    if (banner.sound)
        alert.sound = SoundKit::Cue::tap;
    alert.dedupeKey = banner.dedupeKey;
    alert.ignoresFocusHold = banner.ignoresFocusHold;
    return alert;
}

std::unique_ptr<LiveHandle> install(Inputs in)
{
    auto handle = std::make_unique<LiveHandle>();
    Features& f = in.features;
    // These QPointers let the stored callbacks check that Features and the model still exist
    // before using them.
    QPointer<Features> features(&f);
    QPointer<CorvelModel> model(&in.model);
    // Without an injected clock, system time is used. The same clock feeds the environment, the
    // demo start and the creation of tasks.
    const auto clock = in.clock ? in.clock : [] { return std::chrono::system_clock::now(); };
    const std::optional<QString> demoMode = LiveDemo::mode(in.arguments);

    // This development argument loads mail and the calendar in their not-connected demo state.
    if (std::find(in.arguments.begin(), in.arguments.end(), std::string("--connect-google-demo")) !=
        in.arguments.end()) {
        f.mail().loadDemoNotConnected();
        f.calendar().loadDemoNotConnected();
    }

    // Mail and the calendar reach Google through the shared hub, made on first use.
    IntegrationsHub& hub = f.integrationsHub();
    // Both lambdas capture the hub by reference, so the hub must outlive every use of link.
    f.mail().link = [&hub] { return std::optional(GoogleLink::standard(hub)); };
    f.calendar().link = [&hub] { return std::optional(GoogleLink::standard(hub)); };

    LiveAlertCenter::Setup setup;
    LiveEnvironment env = LiveEnvironment::live(in.power, handle->network, in.idleSeconds);
    env.now = clock;
    if (in.jitter)
        env.jitter = in.jitter;
    const bool pinned = in.pinned;
    // A pinned panel makes focusing and micOn always false. Otherwise focusing is true in the
    // focus session's focus phase or while any shield is active.
    env.focusing = [features, pinned] {
        if (pinned || !features)
            return false;
        return features->focus().phase() == FocusSession::Phase::focus ||
               !features->shield().active().empty();
    };
    env.micOn = [features, pinned] { return !pinned && features && features->privacy().micOn(); };
    // Returns no reading while charging or without a battery, so only a discharging level is ever
    // reported.
    env.batteryPercent = [features]() -> std::optional<int> {
        if (!features || features->system().isCharging() || !features->system().hasBattery())
            return std::nullopt;
        return features->system().batteryPercent();
    };
    setup.environment = std::move(env);

    // The demo start is read once and shared by the hub's connections and the script, so both run
    // from the same moment.
    std::optional<LiveTime> demoStarted;
    QMap<QString, std::vector<DemoStep>> script;
    if (demoMode) {
        demoStarted = clock();
        hub.configureDemo(LiveDemo::connections(*demoStarted), *demoStarted, LiveDemo::runner());
        script = LiveDemo::schedule(*demoMode == QLatin1String("burst"), *demoStarted);
    }
    // A demonstration never writes the user's document: its cursors and feed stay in memory.
    if (in.keepsFiles && !demoMode)
        setup.store = std::make_unique<LiveStore>(LiveStore::fileIn(f.supportDirectory()));
    setup.http = &hub.http();
    setup.alerts.post = [model](LiveBanner banner) {
        if (model)
            model->alerts().post(alertOf(std::move(banner)));
    };
    setup.alerts.remove = [model](const QString& key) {
        if (model)
            model->alerts().remove(key);
    };
    const auto openUrl = in.openUrl;
    // The text is parsed in strict mode and passed on only when opens accepts it. An injected
    // openUrl replaces the desktop handler, and its result is ignored.
    setup.actions.open = [openUrl](const QString& text) {
        const QUrl url(text, QUrl::StrictMode);
        if (!opens(url))
            return;
        if (openUrl)
            openUrl(url);
        else
            QDesktopServices::openUrl(url);
    };
    // An empty or blank title adds nothing. Otherwise QuickAdd parses the trimmed title against
    // the clock and the planner's calendar into title, due date, time flag, priority, tags and
    // recurrence; notes and link come from the banner.
    setup.actions.addTask = [features, clock](const QString& title, const QString& notes,
                                              const std::optional<QString>& link) {
        const QString trimmed = title.trimmed();
        if (!features || trimmed.isEmpty())
            return;
        PlannerStore& planner = features->planner();
        const corvel::QuickTask parsed =
            corvel::QuickAdd::parse(trimmed.toStdString(), clock(), planner.calendar());
        PlannerStore::Task task;
        task.title = QString::fromStdString(parsed.title);
        task.notes = notes;
        task.due = parsed.due;
        task.hasTime = parsed.hasTime;
        task.priority = parsed.priority;
        for (const std::string& tag : parsed.tags)
            task.tags.append(QString::fromStdString(tag));
        task.recurrence = parsed.recurrence;
        task.created = clock();
        task.link = link.value_or(QString());
        planner.add(task); // saved unless a demonstration or a newer file
    };
    setup.actions.showFeed = [model] {
        if (model)
            model->showMain(QStringLiteral("account"));
    };
    setup.connections = [&hub] {
        return hub.state() ? hub.state()->store().connections() : QList<Connection>();
    };
    // makeSource is set only in demo mode, so each connection gets a scripted source sharing the
    // same start and script.
    if (demoMode)
        setup.makeSource = [started = *demoStarted, script](const Connection& c) {
            return LiveDemo::source(c, started, script);
        };
    setup.feed = [&hub] { return &hub.calendarFeed(); };
    setup.delays = &in.delays;
    // The centre is created only once setup is complete, because setup is moved into it.
    handle->center = std::make_unique<LiveAlertCenter>(std::move(setup));
    LiveAlertCenter& center = *handle->center;
    if (demoMode)
        center.intervalOverride = 1.0;
    // The watch lives in the handle next to the centre, and the start and stop hooks reach it
    // through this raw pointer.
    NetworkWatch* watch = &handle->network;
    center.onStart = [watch] { watch->start(); };
    center.onStop = [watch] { watch->stop(); };
    // A connection the centre rejects is marked as needing reconnection, but only when integration
    // state exists.
    center.onRejected = [&hub](const QString& id) {
        if (IntegrationsState* state = hub.state())
            state->markNeedsReconnect(id);
    };
    f.setLive(&center);

    // The accounts: the demonstration's, or the real ones of a real account.
    IntegrationsState* state = nullptr;
    if (demoMode)
        state = &hub.configure();
    else if (in.realAccounts)
        state = &f.configureIntegrations();
    // With accounts, a state change refreshes mail and the calendar and tells the centre. Store
    // changes reach the centre queued, and one evaluation runs at once. Without a demo or real
    // accounts none of this is wired.
    if (state) {
        QPointer<LiveAlertCenter> live(&center);
        state->onChange = [features, live](const QString&, bool) {
            if (features) {
                features->mail().refresh();
                features->calendar().refreshGoogle();
            }
            if (live)
                live->connectionsChanged();
        };
        QObject::connect(&state->store(), &ConnectionStore::connectionsChanged, &center,
                         &LiveAlertCenter::connectionsChanged, Qt::QueuedConnection);
        center.evaluate();
    }

    // Power: going away and coming back.
    if (in.power)
        QObject::connect(in.power, &PowerGate::awakeChanged, &center,
                         [&center, last = in.power->awake()](bool awake) mutable {
                             // last starts at the current awake value and drops repeated signals,
                             // so the centre sees only real transitions.
                             if (awake == last)
                                 return;
                             last = awake;
                             center.awakeChanged(awake);
                         });

    // Focus, blocking and the microphone settle for 300 ms before the held banners are looked at.
    LiveHandle* owner = handle.get();
    Delays* delays = &in.delays;
    // Each trigger stores a new 0.3 s delay in holdDebounce, replacing the previous handle. owner
    // is a raw pointer, but it is also the context of the three connections, so Qt drops them
    // together with the handle.
    const auto held = [owner, delays] {
        owner->holdDebounce = delays->after(0.3, [owner] {
            if (owner->center)
                owner->center->holdChanged();
        });
    };
    QObject::connect(&f.focus(), &FocusSession::phaseChanged, owner, held);
    QObject::connect(&f.shield(), &ShieldEngine::activeChanged, owner, held);
    QObject::connect(&f.privacy(), &PrivacyState::micOnChanged, owner, held);
    // The calendar also hears power changes directly, without the centre's duplicate filter.
    if (in.power)
        QObject::connect(in.power, &PowerGate::awakeChanged, &f.calendar(), &CalendarNext::awakeChanged);
    return handle;
}

} // namespace LiveWiring
