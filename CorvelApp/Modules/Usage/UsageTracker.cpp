/*
 * Drives usage counting: a coarse Qt timer calls sample every interval, and look adds the span
 * since the previous look to the ledger when it is short enough. After each counted span, look
 * prunes the ledger, queues a save of copies off the GUI thread and emits ledgerChanged. Callbacks
 * report active spans, the first active look per day and each look. UsageSync takes the per-look
 * callback to decide uploads, at most one attempt at a time and none until 300 seconds after the
 * last one ended. Nothing is counted until a previous sample exists, which start, sample or
 * finalSample sets.
 */
#include "Modules/Usage/UsageTracker.h"

#include "Base/Logging.h"
#include "Base/TimerTrace.h"
#include "Platform/SessionEvents.h"

#include <QPointer>

using corvel::SysTime;

namespace {

double secondsOf(SysTime::duration d)
{
    return std::chrono::duration<double>(d).count();
}

} // namespace

UsageTracker::UsageTracker(std::optional<UsageStore> store, corvel::Calendar calendar,
                           std::optional<UsageLedger> seed, SysTime now, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_calendar(std::move(calendar))
{
    // A seed wins over the store: the file is not read and the load status stays fresh.
    if (seed) {
        m_ledger = std::move(*seed);
    } else if (m_store) {
        UsageStore::Loaded loaded = m_store->load();
        m_loadStatus = loaded.status;
        m_ledger = std::move(loaded.ledger);
        m_ledger.prune(now, m_calendar);
        if (loaded.status == UsageStore::Status::damaged)
            qCWarning(lcStorage, "the usage file was damaged; it was moved to %s and its readable days kept",
                      loaded.asideTo.c_str());
        else if (loaded.status == UsageStore::Status::unreadable)
            qCWarning(lcStorage, "the usage file cannot be read (%s); usage is kept in memory only",
                      loaded.error.message().c_str());
    }
    // 30 seconds becomes 30000 ms.
    m_timer.setInterval(std::chrono::milliseconds(qint64(interval * 1000)));
    // The system may move a firing by a few seconds to wake up less often.
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        TimerTrace::tick(QStringLiteral("usage"));
        sample(clock());
    });
}

UsageTracker::~UsageTracker() = default;

void UsageTracker::start(SessionEvents* session)
{
    // A second call returns here, so the session handler is connected at most once.
    if (m_timer.isActive())
        return;
    // The first tick counts only time since start.
    m_lastSample = clock();
    m_timer.start();
    if (session) {
        connect(session, &SessionEvents::sleepChanged, this, [this](bool asleep) {
            // Time asleep is never counted: the next interval starts at the wake.
            if (!asleep)
                m_lastSample = clock();
        });
    }
}

void UsageTracker::sample(SysTime now, std::optional<double> idle, std::optional<bool> open)
{
    look(now, idle, open, true);
}

void UsageTracker::flush()
{
    m_writes.flush();
}

void UsageTracker::finalSample(SysTime now)
{
    // The timer stops first, so no tick runs after the last look.
    m_timer.stop();
    look(now, std::nullopt, std::nullopt, false);
}

void UsageTracker::look(SysTime now, std::optional<double> idle, std::optional<bool> open, bool triggers)
{
    // Only forward steps from an earlier look count; a first look or a clock moved back counts
    // nothing. With a 30 s gap the span counts, while a 120 s gap after missed ticks counts
    // nothing.
    if (m_lastSample && now > *m_lastSample) {
        const SysTime from = *m_lastSample;
        if (secondsOf(now - from) <= longestGap) {
            const std::optional<double> idleNow = idle ? idle : idleSeconds();
            const bool panelOpen = open ? *open : corvelOpen();
            // Unknown idle counts as away; idle of 119.5 s counts, 120 s does not.
            const bool active = idleNow && *idleNow < idleLimit;
            m_ledger.record(from, now, active, panelOpen, m_calendar);
            if (active) {
                if (onActive)
                    onActive(from, now);
                // Today is taken from `now`, so a span across midnight reports the new day.
                const std::string today = UsageLedger::key(now, m_calendar);
                // Only triggering looks set the day, so finalSample never uses up a day's first
                // activity.
                if (triggers && m_firstActivityDay != today) {
                    m_firstActivityDay = today;
                    if (onFirstActivityToday)
                        onFirstActivityToday();
                }
            }
            m_ledger.prune(now, m_calendar);
            // A file that could not be read, or one that took the place of
            // the file read or written, is never written over: no save is asked for.
            if (m_store && !m_store->held())
                m_writes.submit([store = *m_store, ledger = m_ledger, calendar = m_calendar] {
                    // The task owns copies of the store, ledger and calendar, so the save can run
                    // off the GUI thread while look goes on changing m_ledger.
                    const std::error_code error = store.save(ledger, calendar);
                    if (error)
                        qCDebug(lcStorage, "usage not saved: %s", error.message().c_str());
                    return error;
                });
            // Bumped after every counted span, even an inactive one.
            ++m_revision;
            Q_EMIT ledgerChanged();
        }
        if (triggers && onSample)
            onSample();
    }
    // Set even when the span was refused, so the next interval begins here.
    m_lastSample = now;
}

UsageSync::Api UsageSync::Api::standard()
{
    // An unset variable gives an empty base.
    return Api{qEnvironmentVariable("QUELBY_API")};
}

UsageSync::UsageSync(bool demoAccount, std::function<bool()> signedIn, UsageTracker& tracker, Api api,
                     QObject* parent)
    : QObject(parent), m_demo(demoAccount), m_signedIn(std::move(signedIn)), m_tracker(tracker),
      m_api(std::move(api))
{
    // A demonstration account gets these figures, and uploadIfDue returns at once for it.
    if (m_demo)
        m_server = ServerUsage::demo();
    // The callback stays with the tracker; the QPointer turns it into a no-op once this object is
    // destroyed.
    QPointer<UsageSync> self(this);
    tracker.onSample = [self] {
        if (self)
            self->uploadIfDue(self->clock());
    };
}

void UsageSync::uploadIfDue(SysTime now)
{
    // An empty signedIn function counts as signed out.
    if (m_demo || !m_signedIn || !m_signedIn() || m_uploading || now < m_nextAttempt)
        return;
    const Payload payload = m_tracker.ledger().upload(now, m_tracker.calendar());
    // Nothing is sent when the payload is empty or equals m_lastSent.
    if (payload.empty() || payload == m_lastSent)
        return;
    m_uploading = true;
    // `done` may run after this object is gone; the expired weak pointer stops it from touching
    // freed members. Otherwise the next attempt waits 300 seconds from the end, however it went.
    std::weak_ptr<int> alive = m_alive;
    attempt(payload, [this, alive] {
        if (alive.expired())
            return;
        m_nextAttempt = clock() + std::chrono::seconds(300);
        m_uploading = false;
    });
}
