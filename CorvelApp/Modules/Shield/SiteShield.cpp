#include "Modules/Shield/SiteShield.h"

#include "Base/TimerTrace.h"
#include "Modules/Shield/ShieldMatch.h"

#include <QPointer>

#include <algorithm>

using namespace std::chrono;

namespace {

// Out here: this compiler cannot take a string literal into a coroutine's frame.
const QString blankPage = QStringLiteral("about:blank");
const QString someBrowser = QStringLiteral("Browser");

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
    return m_front && ShieldBrowser::name(*m_front) && ShieldMatch::hasSiteRules(rules) && !denied.contains(*m_front);
}

void SiteShield::update(const std::optional<QString>& front, const std::optional<std::vector<ShieldRule>>& newRules)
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
    if (!browser || !ShieldBrowser::name(*browser) || denied.contains(*browser) || !ShieldMatch::hasSiteRules(rules))
        co_return;
    m_busy = true;
    QPointer<SiteShield> self(this);
    const std::optional<QUrl> url = co_await m_scripting.frontURL(*browser);
    if (!self)
        co_return;
    if (!url) {
        const AutomationState state = co_await m_scripting.permission(*browser, false);
        if (!self)
            co_return;
        if (onState)
            onState(*browser, state);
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
    co_await m_scripting.navigate(*browser, blankPage);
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
