/*
 * Decides about each app that comes forward. An app that is not a regular window, or has no id, is
 * ignored. An app let through by the grace test or the rules becomes the last allowed one. Any
 * other app is hidden, and a return to the last allowed app is scheduled through the Delay. Each
 * blocked id keeps its recent attempt times in m_hits and its last alert time in m_lastAlert.
 * start connects both signals of the activation center and judges the current front app at once;
 * stop disconnects and drops the attempts.
 */
#include "Modules/Shield/AppShield.h"

#include "Modules/Shield/ShieldMatch.h"

#include <QPointer>

using namespace std::chrono;

AppShield::AppShield(AppControlling& control, AppActivations& center, Clock clock, Delay delay,
                     std::optional<QString> own, QObject* parent)
    : QObject(parent), m_control(control), m_center(center), m_clock(std::move(clock)),
      m_delay(std::move(delay)), m_own(std::move(own))
{}

void AppShield::start()
{
    if (m_observing)
        return;
    m_observing = true;
    m_tokens.push_back(connect(&m_center, &AppActivations::activated, this, &AppShield::handle));
    m_tokens.push_back(connect(&m_center, &AppActivations::launched, this, &AppShield::handle));
    if (const std::optional<ShieldApp> front = m_control.frontmost())
        handle(*front);
}

void AppShield::stop()
{
    if (!m_observing)
        return;
    m_observing = false;
    for (const QMetaObject::Connection& token : std::as_const(m_tokens))
        disconnect(token);
    m_tokens.clear();
    m_hits.clear();
}

void AppShield::allowed(const ShieldApp& app)
{
    // This app's own id is never recorded, so the scheduled return never brings this app forward
    // instead of the previous one.
    if (!m_own || *m_own != app.bundle)
        m_lastAllowed = app.bundle;
}

void AppShield::handle(const ShieldApp& app)
{
    if (onFront)
        onFront(app.bundle.isEmpty() ? std::nullopt : std::optional(app.bundle));
    if (!app.regular || app.bundle.isEmpty())
        return;
    if (isAllowed && isAllowed(app.bundle)) {
        allowed(app);
        return;
    }
    const ShieldMatch::Verdict verdict = ShieldMatch::appVerdict(app.bundle, m_own, rules);
    if (!verdict.blocked()) {
        allowed(app);
        return;
    }
    const ShieldRule& rule = *verdict.rule;
    const TimePoint now = m_clock();
    QList<TimePoint>& hits = m_hits[app.bundle];
    // A date exactly ten seconds old still counts.
    hits.removeIf([now](TimePoint at) { return now - at > seconds(10); });
    hits.push_back(now);

    if (rule.appAction == AppAction::quit && hits.size() >= 3) {
        m_control.terminate(app);
        hits.clear();
    }
    hideAndReturn(app);

    // The 20 seconds run from the last alert actually sent, so blocks inside that window neither
    // alert nor extend it.
    if (const auto last = m_lastAlert.constFind(app.bundle);
        last != m_lastAlert.constEnd() && now - *last < seconds(20))
        return;
    m_lastAlert.insert(app.bundle, now);
    if (onBlock)
        onBlock(app, rule);
}

void AppShield::hideAndReturn(const ShieldApp& app)
{
    m_control.hide(app);
    // The app to bring back is the one before the block, fixed now.
    const std::optional<QString> target = m_lastAllowed;
    if (!target || !m_delay)
        return;
    m_delay(0.3, [self = QPointer<AppShield>(this), app, target] {
        if (!self)
            return;
        // Only when the hidden app is still in front, or nothing is: the user
        // may have switched elsewhere meanwhile.
        const std::optional<ShieldApp> front = self->m_control.frontmost();
        if (!front || (front->pid == app.pid && front->bundle == app.bundle))
            self->m_control.activate(*target);
    });
}
