/*
 * Runs live alerts: it picks which connections to poll, schedules each poll, and turns new items
 * into banners or digests. evaluate starts or stops the service from the master switch and the
 * eligible connections. arm sets one timer for the earliest due time, tick polls each due
 * connection in turn, and pollOne stores the new cursor, reschedules or backs off, and hands items
 * to deliver. m_dueAt holds next poll times; m_book holds cursors, preferences and the feed, saved
 * through the store. deliver filters by type, then posts, holds during focus or microphone use, or
 * stays silent in quiet hours.
 */
#include "Modules/LiveAlerts/LiveAlertCenter.h"

#include "Base/PanelColors.h"
#include "Modules/LiveAlerts/CalendarSource.h"
#include "Modules/LiveAlerts/GitHubSource.h"
#include "Modules/LiveAlerts/GmailSource.h"

#include <QDateTime>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

using Seconds = std::chrono::duration<double>;

LiveTime plus(LiveTime at, double seconds)
{
    return at + std::chrono::duration_cast<LiveTime::duration>(Seconds(seconds));
}

std::optional<QUrl> urlOf(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

QVariant dateValue(LiveTime at)
{
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
}

} // namespace

LiveAlertCenter::LiveAlertCenter(QObject* parent) : LiveAlertCenter(Setup{}, parent) {}

// Without injected delays the center creates and owns a TimerDelays. A missing jitter is replaced
// by one that returns its low bound, so jitter(0, 15) gives 0.
LiveAlertCenter::LiveAlertCenter(Setup setup, QObject* parent)
    : QObject(parent), m_store(std::move(setup.store)), m_http(setup.http),
      m_env(std::move(setup.environment)), m_alerts(std::move(setup.alerts)),
      m_actions(std::move(setup.actions)), m_feed(std::move(setup.feed)),
      m_ownDelays(setup.delays ? nullptr : std::make_unique<TimerDelays>()),
      m_delays(setup.delays ? setup.delays : m_ownDelays.get())
{
    if (setup.connections)
        connections = std::move(setup.connections);
    makeSource = std::move(setup.makeSource);
    if (!m_env.jitter)
        m_env.jitter = [](double low, double) { return low; };
    if (m_store)
        m_book = m_store->load();
}

LiveAlertCenter::~LiveAlertCenter() = default;

// Returns null when there is no HTTP client, no calendar feed for a calendar connection, or an
// unknown app; pollOne then skips the connection.
std::unique_ptr<LiveSource> LiveAlertCenter::defaultSource(const Connection& connection)
{
    if (!m_http)
        return nullptr;
    if (connection.app == QLatin1String("gmail"))
        return std::make_unique<GmailSource>(connection.id, connection.account, *m_http);
    if (connection.app == QLatin1String("google-calendar")) {
        GoogleCalendarFeed* feed = m_feed ? m_feed() : nullptr;
        if (!feed)
            return nullptr;
        return std::make_unique<CalendarSource>(connection.id, *feed, m_env.calendar);
    }
    if (connection.app == QLatin1String("github"))
        return std::make_unique<GitHubSource>(connection.id, *m_http);
    return nullptr;
}

// A connection is polled only if its app maps to a live kind, it needs no reconnect, its account
// switch is not off (an absent switch counts as on), and it is not a GitHub connection using token
// auth.
QList<Connection> LiveAlertCenter::eligible() const
{
    QList<Connection> out;
    for (const Connection& connection : connections()) {
        if (!LiveKinds::of(connection.app) || connection.needsReconnect)
            continue;
        if (!m_book.prefs.accounts.value(connection.id, true))
            continue;
        if (connection.app == QLatin1String("github") && connection.auth == QLatin1String("token"))
            continue;
        out.append(connection);
    }
    return out;
}

// arm runs on every evaluation while the service is on, so preference changes reschedule; turning
// off cancels the pending timer.
void LiveAlertCenter::evaluate()
{
    const QList<Connection> accounts = eligible();
    if (m_book.prefs.on && !accounts.isEmpty()) {
        if (!m_running) {
            setRunning(true);
            m_env.log(QStringLiteral("start accounts=%1").arg(accounts.size()));
            onStart();
        }
        arm();
    } else if (m_running) {
        setRunning(false);
        m_task.reset();
        m_env.log(QStringLiteral("stop"));
        onStop();
    }
}

// Example: GitHub with a server minimum of 300 s polls every 300 s, and without one every 120 s.
// Idle over 300 s, battery at or below 19 percent, low power or a constrained network each triple
// the base, so slow mail goes from 120 to 360 s.
double LiveAlertCenter::interval(LiveKind kind, std::optional<double> minInterval) const
{
    if (intervalOverride)
        return *intervalOverride;
    double base = 0;
    switch (kind) {
    case LiveKind::gmail:
        base = fastMail ? 60 : 120;
        break;
    case LiveKind::calendar:
        base = 600;
        break;
    case LiveKind::github:
        base = std::max(120.0, minInterval.value_or(60));
        break;
    }
    const std::optional<int> battery = m_env.batteryPercent();
    if (m_env.idleSeconds() > 300 || (battery && *battery <= 19) || m_env.lowPower() ||
        m_env.networkConstrained())
        return base * 3;
    return base;
}

// The due time is computed once and then read from m_dueAt until pollOne, a reschedule or a
// removal replaces it.
LiveTime LiveAlertCenter::due(const Connection& connection, LiveTime now)
{
    if (const auto it = m_dueAt.constFind(connection.id); it != m_dueAt.constEnd())
        return *it;
    const auto cursor = m_book.cursors.constFind(connection.id);
    const bool exists = cursor != m_book.cursors.constEnd();
    // An unbaselined connection starts within 3 s and a baselined one within 15 s, but never
    // before lastPoll plus its interval or before its backoff ends. Example: last poll at 10:00, a
    // mail interval of 120 s and now 10:01 give 10:02. No minimum is passed here, so GitHub uses
    // 120 s.
    LiveTime at = plus(now, m_env.jitter(0, exists && cursor->baselined ? 15 : 3));
    if (exists && cursor->lastPoll)
        at = std::max(at,
                      plus(*cursor->lastPoll,
                           interval(LiveKinds::of(connection.app).value_or(LiveKind::gmail), std::nullopt)));
    if (exists && cursor->backoffUntil)
        at = std::max(at, *cursor->backoffUntil);
    m_dueAt.insert(connection.id, at);
    return at;
}

std::optional<LiveTime> LiveAlertCenter::dueAt(const QString& id) const
{
    const auto it = m_dueAt.constFind(id);
    return it == m_dueAt.constEnd() ? std::nullopt : std::optional(*it);
}

// Only one timer exists because the old one is dropped first. Nothing is armed while a tick is
// polling, since tick rearms when it finishes.
void LiveAlertCenter::arm()
{
    m_task.reset();
    if (!m_running || !m_env.awake() || m_polling)
        return;
    const LiveTime now = m_env.now();
    std::optional<LiveTime> earliest;
    for (const Connection& connection : eligible()) {
        const LiveTime at = due(connection, now);
        if (!earliest || at < *earliest)
            earliest = at;
    }
    if (!earliest)
        return;
    // An overdue connection fires after 1 s; a distant one wakes the timer after at most 300 s,
    // when due times are checked again.
    const double delay = std::clamp(Seconds(*earliest - now).count(), 1.0, 300.0);
    QPointer<LiveAlertCenter> self(this);
    m_task = m_delays->after(delay, [self] {
        if (self)
            self->tick();
    });
}

QCoro::Task<void> LiveAlertCenter::tick()
{
    if (!m_running || m_polling || !m_env.awake())
        co_return;
    // This timer replaces any armed one and leaves due times unchanged.
    if (m_env.thermalHot()) {
        // Look again in a minute, so polling comes back once the machine cools.
        QPointer<LiveAlertCenter> self(this);
        m_task = m_delays->after(60, [self] {
            if (self)
                self->tick();
        });
        co_return;
    }
    const LiveTime now = m_env.now();
    const QList<Connection> accounts = eligible();
    // Without network, each eligible connection is pushed 10 s out, so arm retries soon without
    // polling.
    if (!m_env.networkOK()) {
        for (const Connection& connection : accounts)
            m_dueAt.insert(connection.id, plus(now, 10));
        arm();
        co_return;
    }
    // m_polling blocks arm and other ticks while the awaited polls run one after another.
    m_polling = true;
    QPointer<LiveAlertCenter> self(this);
    for (const Connection& connection : accounts) {
        if (due(connection, now) > now)
            continue;
        // Stopping or sleeping during an await ends the round; if the center was destroyed, it
        // returns without touching members.
        if (!m_running || !m_env.awake())
            break;
        co_await pollOne(connection);
        if (!self)
            co_return;
    }
    m_polling = false;
    arm();
}

// A new source is built for each poll, so all state carried between polls lives in the cursor.
QCoro::Task<void> LiveAlertCenter::pollOne(Connection connection)
{
    std::unique_ptr<LiveSource> source = makeSource ? makeSource(connection) : defaultSource(connection);
    if (!source)
        co_return;
    const QString id = connection.id;
    LiveCursor cursor = m_book.cursors.value(id);
    // Whether the cursor was baselined before this poll decides delivery: the first poll only
    // records a baseline and announces nothing.
    const bool wasBaselined = cursor.baselined;
    const LiveKind kind = source->kind();
    const QString kindName = LiveKinds::name(kind);
    QPointer<LiveAlertCenter> self(this);
    const LivePollResult result = co_await source->poll(cursor, m_env.now());
    if (!self)
        co_return;
    if (result) {
        const LivePoll& poll = result.value();
        const QList<Connection> now = connections();
        const bool stillThere = std::any_of(
            now.begin(), now.end(), [&](const Connection& c) { return c.id == id && !c.needsReconnect; });
        // A result is discarded when the service stopped, the account was switched off, or the
        // connection vanished or needs reconnect during the await, so a removed cursor is not
        // written back.
        if (!m_running || !m_book.prefs.accounts.value(id, true) || !stillThere)
            co_return;
        LiveCursor stored = poll.cursor;
        stored.failures = 0;
        stored.backoffUntil.reset();
        m_book.cursors.insert(id, stored);
        const LiveTime at = m_env.now();
        setStatus(id, LiveStatus::ok(at));
        const double every = interval(kind, poll.minInterval);
        // The next poll comes after the interval with up to 10 percent jitter either way; the
        // default jitter gives 0.9 times, so 120 s becomes 108 s.
        m_dueAt.insert(id, plus(at, every * (1 + m_env.jitter(-0.1, 0.1))));
        deliver(poll, wasBaselined);
        save();
        changedBook();
        m_env.log(QStringLiteral("poll %1 alias=%2 new=%3 next=%4s")
                      .arg(kindName, connection.alias)
                      .arg(poll.items.size() + std::size_t(std::max(0, poll.more)))
                      .arg(qint64(every)));
    } else if (result.failure().kind == RunFailure::Kind::rejected) {
        // A rejected connection loses its due time and status, and evaluate may stop the service
        // if no eligible connection remains.
        m_env.log(QStringLiteral("rejected %1 alias=%2: needs reconnect").arg(kindName, connection.alias));
        m_dueAt.remove(id);
        setStatus(id, std::nullopt);
        onRejected(id);
        evaluate();
    } else {
        // Backoff is 30·2^n seconds, capped at 1800, with up to 20 percent jitter. n=1 gives 60 s
        // and n=2 gives 120 s; n=6 would be 1920 and is capped. The default jitter takes the low
        // bound, so n=1 gives 48 s.
        const int n = cursor.failures + 1;
        cursor.failures = n;
        const double delay = std::min(30.0 * std::pow(2.0, n), 1800.0) * (1 + m_env.jitter(-0.2, 0.2));
        cursor.backoffUntil = plus(m_env.now(), delay);
        m_book.cursors.insert(id, cursor);
        m_dueAt.insert(id, *cursor.backoffUntil);
        setStatus(id, LiveStatus::retrying(*cursor.backoffUntil));
        save();
        changedBook();
        m_env.log(QStringLiteral("error %1 alias=%2 failures=%3 retry=%4s")
                      .arg(kindName, connection.alias)
                      .arg(n)
                      .arg(qint64(delay)));
    }
    // Emitted after every outcome except a missing source, a destroyed center or a discarded
    // success.
    Q_EMIT polled(id);
}

// Ids found in cursors or account switches but not among current connections are purged from the
// book, due times and status. The book is saved only when something was purged.
void LiveAlertCenter::connectionsChanged()
{
    QSet<QString> ids;
    for (const Connection& connection : connections())
        ids.insert(connection.id);
    QSet<QString> stale;
    for (auto it = m_book.cursors.keyBegin(); it != m_book.cursors.keyEnd(); ++it)
        if (!ids.contains(*it))
            stale.insert(*it);
    for (auto it = m_book.prefs.accounts.keyBegin(); it != m_book.prefs.accounts.keyEnd(); ++it)
        if (!ids.contains(*it))
            stale.insert(*it);
    for (const QString& id : std::as_const(stale)) {
        m_book.cursors.remove(id);
        m_book.prefs.accounts.remove(id);
        m_dueAt.remove(id);
        setStatus(id, std::nullopt);
    }
    if (!stale.isEmpty()) {
        save();
        changedBook();
    }
    evaluate();
}

// On wake, each eligible connection is rescheduled within 0 to 15 s instead of at times set before
// sleep, and held items are released if the hold has ended.
void LiveAlertCenter::awakeChanged(bool awake)
{
    if (!m_running)
        return;
    if (!awake) {
        m_task.reset();
        return;
    }
    const LiveTime now = m_env.now();
    for (const Connection& connection : eligible())
        m_dueAt.insert(connection.id, plus(now, m_env.jitter(0, 15)));
    arm();
    holdChanged();
}

// Turning on rebaselines every connection, so mail that came while alerts were off is recorded as
// baseline instead of announced.
void LiveAlertCenter::setMaster(bool on)
{
    if (on == m_book.prefs.on)
        return;
    if (on)
        for (const Connection& connection : connections())
            rebaseline(connection.id);
    m_book.prefs.on = on;
    save();
    changedBook();
    evaluate();
}

// Clearing the cursor's position makes the next poll a baseline; removing the due time lets due
// pick a start within 3 s.
void LiveAlertCenter::rebaseline(const QString& id)
{
    LiveCursor cursor = m_book.cursors.value(id);
    cursor.baselined = false;
    cursor.historyId.reset();
    cursor.lastModified.reset();
    cursor.failures = 0;
    cursor.backoffUntil.reset();
    m_book.cursors.insert(id, cursor);
    m_dueAt.remove(id);
}

void LiveAlertCenter::setType(const QString& type, bool on)
{
    m_book.prefs.types.insert(type, on);
    save();
    changedBook();
    evaluate();
}

// Minutes of the day outside 0 to 1439 become none, which turns quiet hours off.
void LiveAlertCenter::setQuiet(std::optional<int> start, std::optional<int> end)
{
    const auto valid = [](std::optional<int> m) { return m && *m >= 0 && *m < 1440 ? m : std::nullopt; };
    m_book.prefs.quietStart = valid(start);
    m_book.prefs.quietEnd = valid(end);
    save();
    changedBook();
    evaluate();
}

// Negative minutes mean none.
void LiveAlertCenter::setQuietMinutes(int start, int end)
{
    setQuiet(start < 0 ? std::nullopt : std::optional(start), end < 0 ? std::nullopt : std::optional(end));
}

void LiveAlertCenter::setHold(bool on)
{
    m_book.prefs.holdDuringFocus = on;
    save();
    changedBook();
    evaluate();
    holdChanged();
}

void LiveAlertCenter::setSound(bool on)
{
    m_book.prefs.sound = on;
    save();
    changedBook();
    evaluate();
}

// A range that wraps midnight is quiet on both sides: start 1320 and end 420 are quiet at 1380 and
// at 300 but not at 600. Equal ends mean no quiet hours.
bool LiveAlertCenter::quietNow() const
{
    const std::optional<int> start = m_book.prefs.quietStart;
    const std::optional<int> end = m_book.prefs.quietEnd;
    if (!start || !end || *start == *end)
        return false;
    const int minute = m_env.minutesOfDay(m_env.now());
    if (*start < *end)
        return *start <= minute && minute < *end;
    return minute >= *start || minute < *end;
}

bool LiveAlertCenter::holding() const
{
    // Focus holds only when its preference is on; an active microphone always holds.
    return (m_book.prefs.holdDuringFocus && m_env.focusing()) || m_env.micOn();
}

void LiveAlertCenter::deliver(const LivePoll& poll, bool wasBaselined)
{
    // Dropped ids lose their posted banner and any held copy, even on a baseline poll, through the
    // same live: key that banner sets.
    for (const QString& id : poll.dropped) {
        if (m_alerts.remove)
            m_alerts.remove(QStringLiteral("live:") + id);
        std::erase_if(m_heldItems, [&](const LiveItem& item) { return item.id == id; });
    }
    if (!wasBaselined)
        return;
    const LivePrefs& prefs = m_book.prefs;
    // gmail.important follows the mail switch alone, while gmail.mail also needs importantOnly
    // off; the extra mail counted in more is treated as plain mail.
    const bool mailOn = prefs.typeOn(QStringLiteral("gmail.mail"));
    const bool importantOnly = prefs.typeOn(QStringLiteral("gmail.importantOnly"));
    const auto switchedOn = [&](const QString& type) {
        if (type == QLatin1String("gmail.important"))
            return mailOn;
        if (type == QLatin1String("gmail.mail"))
            return mailOn && !importantOnly;
        return prefs.typeOn(type);
    };
    std::vector<LiveItem> kept;
    for (const LiveItem& item : poll.items)
        if (switchedOn(item.type))
            kept.push_back(item);
    const int more = poll.more > 0 && mailOn && !importantOnly ? poll.more : 0;
    if (kept.empty() && more == 0)
        return;
    // Items enter the feed before the quiet check, so quiet hours silence alerts but still record
    // them; nothing is held during quiet hours.
    m_book.addToFeed(kept);
    if (quietNow())
        return;
    if (holding()) {
        m_heldItems.insert(m_heldItems.end(), kept.begin(), kept.end());
        // Held items are capped at heldLimit, dropping the oldest first.
        if (m_heldItems.size() > std::size_t(heldLimit))
            m_heldItems.erase(m_heldItems.begin(), m_heldItems.end() - heldLimit);
        m_heldMore += more;
        return;
    }
    present(kept, more, false);
}

// More than two alerts, or a held batch, collapse into one digest; otherwise each item posts its
// own banner. Example: 2 items give 2 banners, and 1 item plus 2 more give a digest of 3.
void LiveAlertCenter::present(const std::vector<LiveItem>& items, int more, bool held)
{
    if (!m_alerts.post)
        return;
    const int total = int(items.size()) + more;
    if (held || total > 2) {
        if (total > 0)
            m_alerts.post(digest(items, total, held));
        return;
    }
    for (const LiveItem& item : items)
        m_alerts.post(banner(item));
}

// Held items are emptied before the quiet check, so a hold that ends during quiet hours discards
// them unposted.
void LiveAlertCenter::holdChanged()
{
    if (holding())
        return;
    if (m_heldItems.empty() && m_heldMore <= 0)
        return;
    const std::vector<LiveItem> taken = std::exchange(m_heldItems, {});
    const int more = std::exchange(m_heldMore, 0);
    if (quietNow())
        return;
    const int total = int(taken.size()) + more;
    if (total > 0 && m_alerts.post)
        m_alerts.post(digest(taken, total, true));
}

// The closures capture copies of the actions, URL and item rather than this, so they do not refer
// to the center.
LiveBanner LiveAlertCenter::banner(const LiveItem& item) const
{
    LiveBanner banner;
    banner.title = item.title;
    banner.subtitle = item.subtitle;
    const LiveActions actions = m_actions;
    const std::optional<QUrl> url = urlOf(item.url);
    const auto open = [actions, url] {
        if (url && actions.open)
            actions.open(url->toString());
    };
    banner.tap = open;
    banner.buttons.append({QStringLiteral("Open"), open});
    switch (item.kind) {
    case LiveKind::gmail:
        banner.kind = LiveBanner::Kind::liveMail;
        banner.tint = PanelColors::coral();
        banner.glyph = QStringLiteral("gmail");
        banner.tag = QStringLiteral("now");
        banner.buttons.append({QStringLiteral("Add to tasks"), [actions, item] {
                                   if (actions.addTask)
                                       actions.addTask(item.subtitle, QStringLiteral("From ") + item.title,
                                                       item.url);
                               }});
        break;
    case LiveKind::calendar: {
        banner.kind = LiveBanner::Kind::liveCalendar;
        banner.tint = PanelColors::accent();
        banner.glyph = QStringLiteral("googlecalendar");
        banner.tag =
            item.type == QLatin1String("calendar.moved") ? QStringLiteral("Moved") : QStringLiteral("Invite");
        if (const std::optional<QUrl> join = urlOf(item.join))
            banner.buttons.append({QStringLiteral("Join"), [actions, join] {
                                       if (actions.open)
                                           actions.open(join->toString());
                                   }});
        break;
    }
    case LiveKind::github:
        banner.kind = LiveBanner::Kind::liveGitHub;
        banner.tint = PanelColors::teal();
        banner.glyph = QStringLiteral("github");
        banner.tag = QStringLiteral("now");
        banner.buttons.append({QStringLiteral("Add to tasks"), [actions, item] {
                                   if (actions.addTask)
                                       actions.addTask(item.subtitle, item.title, item.url);
                               }});
        break;
    }
    banner.logo = true;
    banner.sound = m_book.prefs.sound;
    banner.dedupeKey = QStringLiteral("live:") + item.id;
    return banner;
}

// Held digests and mixed kinds get a per-kind summary; a single kind gets a count with its noun
// and the latest item's title. With no listed items, the kind defaults to mail, since more counts
// only extra mail.
LiveBanner LiveAlertCenter::digest(const std::vector<LiveItem>& items, int total, bool held) const
{
    LiveBanner banner;
    banner.kind = LiveBanner::Kind::digest;
    banner.tag = QString::number(total);
    banner.glyph = QStringLiteral("leaf.fill");
    banner.logo = false;
    banner.tint = PanelColors::accent();
    const LiveActions actions = m_actions;
    const auto show = [actions] {
        if (actions.showFeed)
            actions.showFeed();
    };
    banner.buttons.append({QStringLiteral("Show"), show});
    banner.tap = show;
    banner.dedupeKey = QStringLiteral("live-digest");
    const int more = total - int(items.size());
    if (held) {
        banner.title = QStringLiteral("While you focused");
        banner.subtitle = summary(items, more);
        return banner;
    }
    const LiveKind first = items.empty() ? LiveKind::gmail : items.front().kind;
    const bool oneKind =
        std::all_of(items.begin(), items.end(), [first](const LiveItem& item) { return item.kind == first; });
    if (!oneKind) {
        banner.title = QString::number(total) + QStringLiteral(" new updates");
        banner.subtitle = summary(items, more);
        return banner;
    }
    QString noun;
    switch (first) {
    case LiveKind::gmail:
        noun = total == 1 ? QStringLiteral("email") : QStringLiteral("emails");
        banner.glyph = QStringLiteral("gmail");
        banner.tint = PanelColors::coral();
        break;
    case LiveKind::calendar:
        noun = QStringLiteral("calendar updates");
        banner.glyph = QStringLiteral("googlecalendar");
        banner.tint = PanelColors::accent();
        break;
    case LiveKind::github:
        noun = QStringLiteral("GitHub updates");
        banner.glyph = QStringLiteral("github");
        banner.tint = PanelColors::teal();
        break;
    }
    banner.logo = true;
    banner.title = QString::number(total) + QStringLiteral(" new ") + noun;
    banner.subtitle = items.empty() ? QStringLiteral("Open the feed to see them.")
                                    : QStringLiteral("Latest: ") + items.back().title;
    return banner;
}

// Extra unlisted items count as mail. Example: two mail items, three more and one calendar item
// give "5 emails, 1 invite or change".
QString LiveAlertCenter::summary(const std::vector<LiveItem>& items, int more)
{
    int mail = std::max(0, more);
    int calendar = 0;
    int github = 0;
    for (const LiveItem& item : items) {
        mail += item.kind == LiveKind::gmail;
        calendar += item.kind == LiveKind::calendar;
        github += item.kind == LiveKind::github;
    }
    QStringList parts;
    if (mail > 0)
        parts.append(QString::number(mail) +
                     (mail == 1 ? QStringLiteral(" email") : QStringLiteral(" emails")));
    if (calendar > 0)
        parts.append(QString::number(calendar) + (calendar == 1 ? QStringLiteral(" invite or change")
                                                                : QStringLiteral(" invites or changes")));
    if (github > 0)
        parts.append(QString::number(github) + QStringLiteral(" GitHub ") +
                     (github == 1 ? QStringLiteral("update") : QStringLiteral("updates")));
    return parts.join(QStringLiteral(", "));
}

// Without a store, the book lives only in memory.
void LiveAlertCenter::save()
{
    if (m_store)
        m_store->save(m_book);
}

void LiveAlertCenter::setRunning(bool running)
{
    if (assignIfChanged(m_running, running))
        Q_EMIT runningChanged();
}

// contains guards the comparison because value returns a default for a missing id; statusChanged
// fires only on a real change.
void LiveAlertCenter::setStatus(const QString& id, std::optional<LiveStatus> status)
{
    if (status) {
        if (m_status.value(id) == *status && m_status.contains(id))
            return;
        m_status.insert(id, *status);
    } else if (!m_status.remove(id)) {
        return;
    }
    Q_EMIT statusChanged();
}

void LiveAlertCenter::changedBook()
{
    Q_EMIT bookChanged();
}

QVariantList LiveAlertCenter::typeList() const
{
    QVariantList rows;
    for (const LivePrefs::TypeRow& row : LivePrefs::typeRows())
        rows.append(QVariantMap{{QStringLiteral("key"), row.key},
                                {QStringLiteral("title"), row.title},
                                {QStringLiteral("on"), m_book.prefs.typeOn(row.key)},
                                {QStringLiteral("kind"), LiveKinds::name(row.kind)}});
    return rows;
}

QVariantList LiveAlertCenter::feedList() const
{
    QVariantList rows;
    for (const LiveItem& item : m_book.feed)
        rows.append(QVariantMap{{QStringLiteral("id"), item.id},
                                {QStringLiteral("kind"), LiveKinds::name(item.kind)},
                                {QStringLiteral("type"), item.type},
                                {QStringLiteral("title"), item.title},
                                {QStringLiteral("subtitle"), item.subtitle},
                                {QStringLiteral("date"), dateValue(item.date)},
                                {QStringLiteral("url"), item.url.value_or(QString())}});
    return rows;
}

// state is ok or retrying, and at is the time attached to that state.
QVariantMap LiveAlertCenter::statusMap() const
{
    QVariantMap map;
    for (auto it = m_status.cbegin(); it != m_status.cend(); ++it)
        map.insert(it.key(), QVariantMap{{QStringLiteral("state"), it->kind == LiveStatus::Kind::ok
                                                                       ? QStringLiteral("ok")
                                                                       : QStringLiteral("retrying")},
                                         {QStringLiteral("at"), dateValue(it->at)}});
    return map;
}
