/*
 * Runs the blocking. The engine holds the ShieldBook, works out which lists apply now, drives an
 * AppShield for apps and a SiteShield for browser sites, and counts each block they report. Every
 * change to the book goes through edit, which publishes and saves only a real difference. start
 * hooks the engine to the focus session, the power gate and the day clock; session changes, the
 * minute tick and commands all end in recompute, which picks the active lists and starts or stops
 * the shields. Do Not Disturb changes run as queued jobs on a FocusModeHelper, one at a time, so a
 * release never overtakes a turn-on still under way.
 */
#include "Modules/Shield/ShieldEngine.h"

#include "Base/DayClock.h"
#include "Base/PowerGate.h"
#include "Base/TimerTrace.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Garden/DayKey.h"
#include "Modules/Shield/ShieldMatch.h"

#include <algorithm>

using namespace std::chrono;

SessionInfo SessionInfo::of(const std::optional<RunningFocus>& running)
{
    if (!running)
        return {};
    return {true, running->deep, running->pausedAt.has_value()};
}

QString ShieldBlock::key() const
{
    if (const auto* app = std::get_if<ShieldApp>(&target))
        return app->bundle;
    return std::get<SiteBlock>(target).host;
}

QString ShieldBlock::name() const
{
    if (const auto* app = std::get_if<ShieldApp>(&target))
        return app->name;
    return std::get<SiteBlock>(target).host;
}

ShieldEngine::ShieldEngine(Drivers drivers, Setup setup, QObject* parent)
    : QObject(parent), m_control(std::move(drivers.control)), m_scripting(std::move(drivers.scripting)),
      m_dnd(std::move(drivers.dnd)), m_store(std::move(setup.store)),
      m_clock(setup.clock ? std::move(setup.clock) : [] { return system_clock::now(); }),
      m_calendar(setup.calendar.value_or(corvel::Calendar::current())),
      m_awake(setup.awake ? std::move(setup.awake) : [] { return true; }), m_own(std::move(setup.own)),
      m_demoVariant(std::move(setup.demoVariant))
{
    // Missing drivers fall back to demo ones, just as a missing clock or awake gate falls back to
    // the system clock or to always awake, so every member is set before the shields are built.
    if (!m_control)
        m_control = std::make_shared<DemoAppControl>();
    if (!m_scripting)
        m_scripting = std::make_unique<DemoBrowserScripting>();
    if (!m_dnd)
        m_dnd = std::make_unique<DemoDndSwitch>(false);

    // The book: a demonstration's own, else the stored one, else the first-run
    // book, written at once (a read-only file is not written).
    if (setup.initial) {
        m_book = std::move(*setup.initial);
    } else {
        // With no store, or a store that yields no book, the first-run book is built instead.
        std::optional<ShieldBook> loaded = m_store ? m_store->load() : std::nullopt;
        if (loaded) {
            m_book = std::move(*loaded);
        } else {
            // setup.isInstalled, when given, replaces the control's own check for the first-run
            // apps.
            const auto installed = setup.isInstalled
                                       ? setup.isInstalled
                                       : std::function<bool(const QString&)>([control = m_control](const QString& id) {
                                             return control->isInstalled(id);
                                         });
            m_book = ShieldBook::starting(installed);
            if (m_store)
                m_store->save(m_book, m_clock(), m_calendar);
        }
    }

    // The helper starts with the names and ownership held in the book, so Do Not Disturb turned on
    // by an earlier run is known to be this app's.
    m_helper = std::make_unique<FocusModeHelper>(*m_dnd, std::move(setup.pause), setup.setupWait);
    m_helper->onName = m_book.prefs.onName;
    m_helper->offName = m_book.prefs.offName;
    m_helper->owned = m_book.prefs.dndOwned;
    // Ownership changes are written back into the book through edit, so they are saved; the
    // QPointer stops a late callback from reaching a destroyed engine.
    m_helper->onOwnedChange = [self = QPointer<ShieldEngine>(this)](bool owned) {
        if (self)
            self->edit([owned](ShieldBook& book) { book.prefs.dndOwned = owned; });
    };

    // The shields read the wall clock, not the engine's.
    const Clock wallClock = setup.shieldClock ? setup.shieldClock : [] { return system_clock::now(); };
    AppShield::Delay delay = setup.delay;
    // The default delay is a single-shot Qt timer whose context is the engine, so steps still
    // pending when the engine is destroyed never run; seconds become milliseconds, e.g. 0.25 gives
    // 250.
    if (!delay)
        delay = [self = QPointer<ShieldEngine>(this)](double seconds, std::function<void()> step) {
            if (self)
                QTimer::singleShot(milliseconds(qint64(seconds * 1000)), self.data(), std::move(step));
        };
    // Without a shared activation center, the engine makes and owns one for the app shield.
    if (!drivers.center)
        m_ownCenter = std::make_unique<AppActivations>();
    m_apps = std::make_unique<AppShield>(*m_control, drivers.center ? *drivers.center : *m_ownCenter, wallClock,
                                         std::move(delay), m_own);
    m_sites = std::make_unique<SiteShield>(*m_scripting, wallClock, m_awake);

    const QPointer<ShieldEngine> self(this);
    m_apps->isAllowed = [self](const QString& key) { return self && self->isAllowed(key); };
    m_sites->isAllowed = [self](const QString& key) { return self && self->isAllowed(key); };
    // Each change of front app is passed on to the site shield, so site checks follow whichever
    // browser is in front.
    m_apps->onFront = [self](const std::optional<QString>& bundle) {
        if (self)
            self->m_sites->update(bundle, std::nullopt);
    };
    m_apps->onBlock = [self](const ShieldApp& app, const ShieldRule& rule) {
        if (self)
            self->report(app, rule);
    };
    m_sites->onBlock = [self](const SiteBlock& block) {
        if (self)
            self->report(block, block.rule);
    };
    // Permission states seen by the site shield feed the published automation map.
    m_sites->onState = [self](const QString& browser, AutomationState state) {
        if (self)
            self->setAutomation(browser, state);
    };
    // A browser whose extension connects, often just after this app starts,
    // is read at once rather than staying left out until the next check.
    connect(m_scripting.get(), &BrowserScripting::reachable, this,
            [this](const QString& browser) { browserReachable(browser); });
}

ShieldEngine::~ShieldEngine()
{
    // The shields first: they call into the helper's drivers and the engine.
    m_apps.reset();
    m_sites.reset();
}

// MARK: published fields

void ShieldEngine::setActive(std::vector<ShieldRule> rules)
{
    // Each setter emits only when assignIfChanged reports a new value, so listeners never see a
    // repeated signal.
    if (assignIfChanged(m_active, std::move(rules)))
        Q_EMIT activeChanged();
}

void ShieldEngine::setDeepActive(bool deep)
{
    if (assignIfChanged(m_deepActive, deep))
        Q_EMIT deepActiveChanged();
}

void ShieldEngine::setSession(const SessionInfo& session)
{
    if (assignIfChanged(m_session, session))
        Q_EMIT sessionChanged();
}

void ShieldEngine::setMuteSounds(bool mute)
{
    if (assignIfChanged(m_muteSounds, mute))
        Q_EMIT muteSoundsChanged();
}

void ShieldEngine::setAutomation(const QString& browser, AutomationState state)
{
    // An unknown browser or a changed state is stored and announced; the same state again is
    // ignored.
    const auto it = m_automation.constFind(browser);
    if (it != m_automation.constEnd() && *it == state)
        return;
    m_automation.insert(browser, state);
    Q_EMIT automationChanged();
}

// Works on a copy: the change is applied, compared field by field with the held book, and only a
// difference is kept, signalled and saved with the current time and calendar. The return value
// tells whether anything changed.
bool ShieldEngine::edit(const std::function<void(ShieldBook&)>& change)
{
    ShieldBook copy = m_book;
    change(copy);
    if (copy == m_book)
        return false;
    m_book = std::move(copy);
    Q_EMIT bookChanged();
    if (m_store)
        m_store->save(m_book, m_clock(), m_calendar);
    return true;
}

// MARK: following the session, the power gate and the day

void ShieldEngine::start(FocusSession& focus, PowerGate* power, DayClock* day)
{
    // Only the first call wires the signals; later calls return at once, so the hooks are never
    // doubled.
    if (m_started)
        return;
    m_started = true;
    m_focus = &focus;
    // Queued, so the session is read from the event loop after the emit has finished rather than
    // inside it.
    connect(
        &focus, &FocusSession::runningChanged, this,
        [this] { sessionChanged(SessionInfo::of(m_focus ? m_focus->running() : std::nullopt)); },
        Qt::QueuedConnection);
    if (power) {
        m_lastAwake = power->awake();
        connect(
            power, &PowerGate::awakeChanged, this,
            [this](bool awake) {
                // Repeats of the same awake value are skipped, so only a real change recomputes
                // and arms or drops the tick.
                if (m_lastAwake == awake)
                    return;
                m_lastAwake = awake;
                recompute();
            },
            Qt::QueuedConnection);
    }
    if (day)
        connect(day, &DayClock::dayChanged, this, &ShieldEngine::recompute, Qt::QueuedConnection);
    // A session already running at start is taken in through begin rather than sessionChanged, so
    // it is not treated as just started and Do Not Disturb is not engaged for it.
    begin(SessionInfo::of(focus.running()));
}

void ShieldEngine::begin(const SessionInfo& session)
{
    setSession(session);
    // Sounds are muted while a session runs and it is deep or silencing is on.
    setMuteSounds(session.running && (session.deep || m_book.prefs.silence));
    // Do Not Disturb left on by an earlier run; a session already running does not turn it on.
    if (m_book.prefs.dndOwned && !session.running)
        enqueue([](FocusModeHelper& helper) { return helper.release(); });
    recompute();
}

void ShieldEngine::sessionChanged(const SessionInfo& session)
{
    const bool was = m_session.running;
    setSession(session);
    setMuteSounds(session.running && (session.deep || m_book.prefs.silence));
    // When a session ends, allowances given until the session ends are dropped; allowances with a
    // time stay until they run out.
    if (was && !session.running) {
        m_allowances.removeIf([](const auto& entry) { return entry.value() == untilSessionEnds; });
        // Queued whatever the ownership is now: a turn-on still under way
        // takes ownership only when it ends, and this runs after it.
        enqueue([](FocusModeHelper& helper) { return helper.release(); });
    }
    // Do Not Disturb is turned on only when a session starts, and only with silencing on.
    if (!was && session.running && m_book.prefs.silence)
        enqueue([](FocusModeHelper& helper) { return helper.engage(); });
    recompute();
}

void ShieldEngine::recompute()
{
    // A paused deep session does not count as deep.
    const bool deep = m_session.running && m_session.deep && !m_session.paused;
    setDeepActive(deep);
    setActive(ShieldMatch::activeRules(m_book, deep, m_clock(), m_calendar));
    m_apps->rules = m_active;
    // Sites get the active lists only with site blocking on; otherwise they get an empty list.
    m_sites->rules = m_book.prefs.siteBlocking ? m_active : std::vector<ShieldRule>{};
    // With any list active, the app shield runs and the site shield is told the current front app
    // at once instead of waiting for the next change; with none, both shields stop.
    if (!m_active.empty()) {
        m_apps->start();
        const std::optional<ShieldApp> front = m_control->frontmost();
        m_sites->update(front ? std::optional(front->bundle) : std::nullopt, std::nullopt);
    } else {
        m_apps->stop();
        m_sites->stopPolling();
    }
    armTick();
}

void ShieldEngine::armTick()
{
    const bool scheduled = std::any_of(m_book.rules.begin(), m_book.rules.end(),
                                       [](const ShieldRule& rule) { return rule.enabled && rule.schedule; });
    // The minute tick runs only while awake and only when some enabled list has a schedule;
    // otherwise any tick is dropped.
    if (!m_awake() || !scheduled) {
        m_tick.reset();
        return;
    }
    // An existing tick is kept, so recompute calling this each time never restarts it.
    if (m_tick)
        return;
    m_tick = std::make_unique<QTimer>();
    // Every 60 000 ms on a coarse timer, since schedules are in whole minutes.
    m_tick->setInterval(60'000);
    m_tick->setTimerType(Qt::CoarseTimer);
    connect(m_tick.get(), &QTimer::timeout, this, [this] {
        TimerTrace::tick(QStringLiteral("shield-60"));
        recompute();
    });
    m_tick->start();
}

// MARK: blocks and allowances

void ShieldEngine::report(const std::variant<ShieldApp, SiteBlock>& target, const ShieldRule& rule)
{
    // A block counts as deep only while deep mode is active and the list is the deep-focus list;
    // the same list blocking outside deep mode counts as schedule.
    const ShieldBlock::Reason reason = m_deepActive && m_book.prefs.deepRuleID == rule.id
                                           ? ShieldBlock::Reason::deep
                                           : ShieldBlock::Reason::schedule;
    const std::string day = DayKey::of(m_clock(), m_calendar);
    // The day's count rises through edit, so each block is saved; a new day key is created at 0
    // and becomes 1.
    edit([&day](ShieldBook& book) { book.blocks[day] += 1; });
    if (onBlock)
        onBlock(ShieldBlock{target, rule, reason});
}

bool ShieldEngine::isAllowed(const QString& key)
{
    const auto it = m_allowances.find(key);
    if (it == m_allowances.end())
        return false;
    // An allowance at or before now has run out: it is erased on this lookup and the key is
    // blocked again.
    if (*it <= m_clock()) {
        m_allowances.erase(it);
        return false;
    }
    return true;
}

void ShieldEngine::openAnyway(const ShieldBlock& block)
{
    const QString key = block.key();
    // A schedule block allows the key for 300 seconds. A deep block is refused outright when its
    // list is strict; otherwise the key is allowed until the session ends and giveUpSession is
    // called.
    if (block.reason == ShieldBlock::Reason::schedule) {
        m_allowances.insert(key, m_clock() + seconds(300));
    } else {
        if (block.rule.strict)
            return;
        m_allowances.insert(key, untilSessionEnds);
        giveUpSession();
    }
    // Then the target is brought back: an app is activated, and a site is opened again at its
    // address in its browser.
    if (const auto* app = std::get_if<ShieldApp>(&block.target)) {
        m_control->activate(app->bundle);
        return;
    }
    const SiteBlock site = std::get<SiteBlock>(block.target);
    // The navigation runs as a coroutine that is started and not awaited; the site is taken by
    // value so it outlives this call, and the QPointer skips the call if the engine is gone.
    [](QPointer<ShieldEngine> self, SiteBlock site) -> QCoro::Task<> {
        if (self)
            co_await self->m_scripting->navigate(site.bundle, site.address);
    }(this, site);
}

// MARK: texts

int ShieldEngine::blocksToday() const
{
    // Today's key is taken from the engine's clock; a day with no entry counts 0.
    const auto it = m_book.blocks.find(DayKey::of(m_clock(), m_calendar));
    return it == m_book.blocks.end() ? 0 : int(it->second);
}

QString ShieldEngine::summary(const ShieldRule& rule)
{
    QStringList parts;
    // Adds "n noun", with an s unless n is 1, and skips zero; e.g. 2 apps and 1 site give "Blocks
    // 2 apps and 1 site".
    const auto count = [&parts](qsizetype n, const char* noun) {
        if (n > 0)
            parts.push_back(QString::number(n) + QLatin1Char(' ') + QLatin1String(noun) +
                            (n == 1 ? QString() : QStringLiteral("s")));
    };
    count(rule.apps.size(), "app");
    count(rule.sites.size(), "site");
    if (parts.isEmpty())
        return QStringLiteral("Nothing on the list yet.");
    return (rule.mode == ShieldMode::block ? QStringLiteral("Blocks ") : QStringLiteral("Allows only ")) +
           parts.join(QStringLiteral(" and "));
}

QString ShieldEngine::deepSummary() const
{
    const ShieldRule* deep = m_book.deepRule();
    return deep ? summary(*deep) : QStringLiteral("No list chosen yet.");
}

bool ShieldEngine::endsWithSchedule(const ShieldRule& rule) const
{
    // The deep-focus list held on by block-now never ends with its schedule; any other list does
    // only while its schedule is open now.
    const bool heldByBlockNow = m_book.prefs.blockNow && m_book.prefs.deepRuleID == rule.id;
    return !heldByBlockNow && ShieldMatch::scheduleOpen(rule, m_clock(), m_calendar);
}

// MARK: commands

void ShieldEngine::save(const ShieldRule& rule, bool useForDeep)
{
    edit([&rule, useForDeep](ShieldBook& book) {
        // A list with the same id is replaced where it stands, keeping its place in the order; a
        // new id is appended, so it is tried last.
        const auto it = std::find_if(book.rules.begin(), book.rules.end(),
                                     [&rule](const ShieldRule& r) { return r.id == rule.id; });
        if (it != book.rules.end())
            *it = rule;
        else
            book.rules.push_back(rule);
        // Saving with useForDeep off clears the deep-focus choice only if it pointed at this list.
        if (useForDeep)
            book.prefs.deepRuleID = rule.id;
        else if (book.prefs.deepRuleID == rule.id)
            book.prefs.deepRuleID.reset();
        book.prefs.reviewed = true;
    });
    recompute();
}

void ShieldEngine::deleteRule(const QUuid& id)
{
    edit([&id](ShieldBook& book) {
        std::erase_if(book.rules, [&id](const ShieldRule& rule) { return rule.id == id; });
        // Deleting the deep-focus list moves the choice to the first list without a schedule, or
        // to none.
        if (book.prefs.deepRuleID == id) {
            const auto unscheduled = std::find_if(book.rules.begin(), book.rules.end(),
                                                  [](const ShieldRule& rule) { return !rule.schedule; });
            book.prefs.deepRuleID =
                unscheduled != book.rules.end() ? std::optional(unscheduled->id) : std::nullopt;
        }
    });
    recompute();
}

void ShieldEngine::setBlockNow(bool on)
{
    edit([on](ShieldBook& book) {
        book.prefs.blockNow = on;
        if (!on)
            return;
        book.prefs.reviewed = true;
        // Turning block-now on picks a deep-focus list only when none is set: the first
        // unscheduled list, else the first list; with no lists the choice stays empty.
        if (book.prefs.deepRuleID || book.rules.empty())
            return;
        const auto unscheduled = std::find_if(book.rules.begin(), book.rules.end(),
                                              [](const ShieldRule& rule) { return !rule.schedule; });
        book.prefs.deepRuleID = (unscheduled != book.rules.end() ? *unscheduled : book.rules.front()).id;
    });
    recompute();
}

void ShieldEngine::markReviewed()
{
    edit([](ShieldBook& book) { book.prefs.reviewed = true; });
}

void ShieldEngine::setSilence(bool on)
{
    edit([on](ShieldBook& book) { book.prefs.silence = on; });
    // Turning silencing on refreshes the helper; turning it off tells the helper at once and then
    // queues a release behind any job already under way.
    if (on) {
        enqueue([](FocusModeHelper& helper) { return helper.refresh(); });
    } else {
        m_helper->turnedOff();
        // As at a session's end: a turn-on under way is turned off once it ends.
        enqueue([](FocusModeHelper& helper) { return helper.release(); });
    }
    setMuteSounds(m_session.running && (m_session.deep || on));
}

QCoro::Task<> ShieldEngine::refreshNotifications()
{
    // With silencing off there is nothing to refresh.
    if (!m_book.prefs.silence)
        co_return;
    QPointer<FocusModeHelper> helper(m_helper.get());
    co_await helper->refresh();
}

QCoro::Task<> ShieldEngine::allowSiteBlocking()
{
    QPointer<ShieldEngine> self(this);
    // Site blocking is switched on and applied before any browser is asked. Then each browser is
    // cleared from the denied set and asked for its permission in turn, passing true where
    // checkAutomation passes false; the loop stops if the engine goes away during a wait.
    edit([](ShieldBook& book) { book.prefs.siteBlocking = true; });
    recompute();
    for (const ShieldBrowser::Browser& browser : ShieldBrowser::all()) {
        if (!self)
            co_return;
        m_sites->denied.remove(browser.bundle);
        const AutomationState state = co_await m_scripting->permission(browser.bundle, true);
        if (!self)
            co_return;
        setAutomation(browser.bundle, state);
    }
}

void ShieldEngine::turnOffSiteBlocking()
{
    edit([](ShieldBook& book) { book.prefs.siteBlocking = false; });
    recompute();
}

QCoro::Task<> ShieldEngine::checkAutomation()
{
    // Runs only with site blocking on; unlike allowSiteBlocking, recompute runs once after every
    // browser has been asked.
    if (!m_book.prefs.siteBlocking)
        co_return;
    QPointer<ShieldEngine> self(this);
    for (const ShieldBrowser::Browser& browser : ShieldBrowser::all()) {
        if (!self)
            co_return;
        m_sites->denied.remove(browser.bundle);
        const AutomationState state = co_await m_scripting->permission(browser.bundle, false);
        if (!self)
            co_return;
        setAutomation(browser.bundle, state);
    }
    recompute();
}

QCoro::Task<> ShieldEngine::browserReachable(QString browser)
{
    // Browsers that ShieldBrowser does not name are ignored.
    if (!ShieldBrowser::name(browser))
        co_return;
    // A host that connects and leaves in a loop must not queue a check per
    // visit: one runs at a time per browser, and once more after it when the
    // browser was heard of meanwhile.
    if (m_reachableChecks.contains(browser)) {
        m_reachableAgain.insert(browser);
        co_return;
    }
    m_reachableChecks.insert(browser);
    QPointer<ShieldEngine> self(this);
    // Each pass clears the again-flag before asking, so any visits during a wait give exactly one
    // more pass, not one pass per visit.
    do {
        m_reachableAgain.remove(browser);
        m_sites->denied.remove(browser);
        // Named here, not made inside the co_await: this compiler destroys
        // such temporaries twice.
        auto asking = m_scripting->permission(browser, false);
        const AutomationState state = co_await asking;
        if (!self)
            co_return;
        setAutomation(browser, state);
        recompute();
    } while (m_reachableAgain.contains(browser));
    m_reachableChecks.remove(browser);
}

// MARK: Do Not Disturb jobs, one at a time in the order queued

void ShieldEngine::enqueue(Job job)
{
    // A job added while the pump runs is picked up by that same loop; only an idle engine starts a
    // new pump.
    m_jobs.push_back(std::move(job));
    if (!m_working)
        pump();
}

QCoro::Task<> ShieldEngine::pump()
{
    QPointer<ShieldEngine> self(this);
    // The flag is set before the first await, so enqueue calls made meanwhile never start a second
    // pump.
    m_working = true;
    while (self && !self->m_jobs.empty()) {
        Job job = std::move(self->m_jobs.front());
        self->m_jobs.pop_front();
        // Each job is awaited to its end before the next one is taken, which keeps them in queued
        // order.
        co_await job(*self->m_helper);
    }
    if (self)
        self->m_working = false;
}

void ShieldEngine::willQuit()
{
    // A turn-on still under way may land after this: it is turned off now and
    // its ownership stays recorded, so the next start turns it off again.
    if (m_helper->turningOn()) {
        edit([](ShieldBook& book) { book.prefs.dndOwned = true; });
        m_dnd->turnOffNow();
        return;
    }
    // Nothing to turn off unless this app owns Do Not Disturb.
    if (!m_helper->owned)
        return;
    // Ownership is cleared, in both the helper and the book, only when turnOffNow returns 0; any
    // other result keeps it recorded, so the next start's begin queues a release.
    if (m_dnd->turnOffNow() == 0) {
        m_helper->owned = false;
        edit([](ShieldBook& book) { book.prefs.dndOwned = false; });
    }
}
