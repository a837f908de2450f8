#include "Modules/Shield/SiteShield.h"

#include "Base/TimerTrace.h"
#include "Modules/Shield/ShieldMatch.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <coroutine>

using namespace std::chrono;

namespace {

// Out here: this compiler cannot take a string literal into a coroutine's frame.
const QString blankPage = QStringLiteral("about:blank");
const QString someBrowser = QStringLiteral("Browser");

// The end of a bounded wait: the answer or the limit, whichever comes first,
// resumes the one waiting; the other finds it over and does nothing. The
// waiting poll resumes from the event loop, never inside the answer's own
// continuation or the limit's timer, which its ending would free under them.
template <typename T> struct Race {
    std::optional<T> answer;
    bool over = false;
    std::coroutine_handle<> waiting;

    void end()
    {
        if (over)
            return;
        over = true;
        if (const std::coroutine_handle<> handle = std::exchange(waiting, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
};

// Held by the waiting poll, which keeps its race alive in a named local:
// nothing with a destructor may live in a co_await expression, which this
// compiler destroys too early.
template <typename T> struct RaceAwaiter {
    Race<T>* race;
    bool await_ready() const noexcept { return race->over; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { race->waiting = handle; }
    void await_resume() const noexcept {}
};

// Starts the race of `task` against `limit` seconds; the handle of the limit,
// none when the task has answered already.
template <typename T>
std::unique_ptr<Delays::Pending> race(QCoro::Task<T>&& task, const std::shared_ptr<Race<T>>& race,
                                      Delays& delays, double limit)
{
    std::move(task).then([race](T value) {
        if (!race->over) {
            race->answer = std::move(value);
            race->end();
        }
    });
    if (race->over)
        return nullptr;
    return delays.after(limit, [race] { race->end(); });
}

std::unique_ptr<Delays::Pending> race(QCoro::Task<>&& task, const std::shared_ptr<Race<bool>>& race,
                                      Delays& delays, double limit)
{
    std::move(task).then([race] {
        if (!race->over) {
            race->answer = true;
            race->end();
        }
    });
    if (race->over)
        return nullptr;
    return delays.after(limit, [race] { race->end(); });
}

} // namespace

namespace ShieldBrowser {

const std::vector<Browser>& all()
{
    static const std::vector<Browser> browsers{
        {QStringLiteral("chromium"), QStringLiteral("Chromium")},
        {QStringLiteral("google-chrome"), QStringLiteral("Chrome")},
        {QStringLiteral("brave-browser"), QStringLiteral("Brave")},
        {QStringLiteral("microsoft-edge"), QStringLiteral("Edge")},
        {QStringLiteral("firefox-esr"), QStringLiteral("Firefox")},
        {QStringLiteral("firefox"), QStringLiteral("Firefox")},
    };
    return browsers;
}

std::optional<QString> name(const QString& bundle)
{
    for (const Browser& browser : all()) {
        if (browser.bundle == bundle)
            return browser.name;
    }
    return std::nullopt;
}

} // namespace ShieldBrowser

SiteShield::SiteShield(BrowserScripting& scripting, Clock clock, std::function<bool()> awake, QObject* parent)
    : QObject(parent), m_scripting(scripting), m_clock(std::move(clock)), m_awake(std::move(awake))
{}

bool SiteShield::wanted() const
{
    return m_front && ShieldBrowser::name(*m_front) && ShieldMatch::hasSiteRules(rules) &&
           !denied.contains(*m_front);
}

void SiteShield::update(const std::optional<QString>& front,
                        const std::optional<std::vector<ShieldRule>>& newRules)
{
    if (newRules)
        rules = *newRules;
    m_front = front;
    if (!wanted()) {
        stopPolling();
        return;
    }
    if (m_timer)
        return;
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(int(interval * 1000));
    connect(m_timer.get(), &QTimer::timeout, this, [this] {
        TimerTrace::tick(QStringLiteral("siteshield"));
        poll();
    });
    m_timer->start();
    poll();
}

void SiteShield::stopPolling()
{
    m_timer.reset();
}

QCoro::Task<> SiteShield::poll()
{
    if (m_busy || (m_awake && !m_awake()))
        co_return;
    const std::optional<QString> browser = m_front;
    if (!browser || !ShieldBrowser::name(*browser) || denied.contains(*browser) ||
        !ShieldMatch::hasSiteRules(rules))
        co_return;
    m_busy = true;
    QPointer<SiteShield> self(this);
    // Kept alive here: the engine may replace the shield's while this waits.
    const std::shared_ptr<Delays> timing = delays;
    // Each question has lookupLimit to answer; a late answer is dropped.
    const auto reading = std::make_shared<Race<std::optional<QUrl>>>();
    std::unique_ptr<Delays::Pending> limit =
        race(m_scripting.frontURL(*browser), reading, *timing, lookupLimit);
    if (!reading->over)
        co_await RaceAwaiter<std::optional<QUrl>>{reading.get()};
    limit.reset();
    if (!self)
        co_return;
    const std::optional<std::optional<QUrl>> read = reading->answer;
    if (!read) {
        // No answer in time: nothing is known this round.
        m_busy = false;
        co_return;
    }
    const std::optional<QUrl>& url = *read;
    if (!url) {
        const auto asking = std::make_shared<Race<AutomationState>>();
        limit = race(m_scripting.permission(*browser, false), asking, *timing, lookupLimit);
        if (!asking->over)
            co_await RaceAwaiter<AutomationState>{asking.get()};
        limit.reset();
        if (!self)
            co_return;
        const std::optional<AutomationState> state = asking->answer;
        if (state && onState)
            onState(*browser, *state);
        if (state == AutomationState::needsConsent || state == AutomationState::denied) {
            denied.insert(*browser);
            stopPolling();
        }
        m_busy = false;
        co_return;
    }
    if (m_front != browser) {
        m_busy = false;
        co_return;
    }
    const QString address = url->toString();
    const ShieldMatch::Verdict verdict = ShieldMatch::siteVerdict(address, rules);
    const std::optional<QString> host = ShieldMatch::normalizeSite(address);
    if (!verdict.blocked() || !host || (isAllowed && isAllowed(*host))) {
        m_busy = false;
        co_return;
    }
    // Whether it was carried out is never checked: a tab still on the site is found again.
    const auto sending = std::make_shared<Race<bool>>();
    limit = race(m_scripting.navigate(*browser, blankPage), sending, *timing, lookupLimit);
    if (!sending->over)
        co_await RaceAwaiter<bool>{sending.get()};
    limit.reset();
    if (!self)
        co_return;
    const SiteBlock block{*browser, ShieldBrowser::name(*browser).value_or(someBrowser), *host, address,
                          *verdict.rule};
    const TimePoint now = m_clock();
    const auto last = m_lastAlert.constFind(*host);
    if (last == m_lastAlert.constEnd() || now - *last >= seconds(20)) {
        m_lastAlert.insert(*host, now);
        if (onBlock)
            onBlock(block);
    }
    m_busy = false;
}
