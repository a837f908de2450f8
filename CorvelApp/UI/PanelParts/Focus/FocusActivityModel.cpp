/*
 * Bridges a FocusSession, or a test source, to QML. refresh reads one FocusFacts snapshot at
 * m_now, and every shown value is derived from that snapshot through FocusRules, so changed()
 * fires only when the snapshot or the armed flag differs. setFocus, setPlanner and setNow all end
 * in refresh, and the session's signals and the planner's task changes are wired to it too.
 * Buttons run callables from m_actions and then refresh. giveUp arms a confirmation that a Delays
 * timer clears after FocusRules::confirmWindow unless a second tap comes first.
 */
#include "UI/PanelParts/Focus/FocusActivityModel.h"

#include "UI/PanelParts/Focus/FocusRules.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

FocusFacts::TimePoint timeAt(double epochSeconds)
{
    // A non-finite `now` is read as epoch 0, so the cast to the integer duration never sees NaN or
    // infinity.
    return FocusFacts::TimePoint(std::chrono::duration_cast<FocusFacts::TimePoint::duration>(
        std::chrono::duration<double>(std::isfinite(epochSeconds) ? epochSeconds : 0)));
}

FocusRules::Action actionAt(int index)
{
    // The shows… getters pass 0 to 5, which are taken as the Action enum's underlying values.
    return static_cast<FocusRules::Action>(index);
}

} // namespace

FocusActivityModel::FocusActivityModel(QObject* parent)
    : QObject(parent), m_now(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0),
      m_ownDelays(std::make_unique<TimerDelays>())
{
    // Starts on the model's own TimerDelays; setDelays with null falls back to it.
    m_delays = m_ownDelays.get();
    // The buttons call the session's own operations unless a test sets others.
    const auto on = [this](void (FocusSession::*op)()) {
        return [this, op] {
            if (m_focus)
                (m_focus.data()->*op)();
        };
    };
    m_actions.togglePause = on(&FocusSession::togglePause);
    m_actions.cancel = [this] {
        if (m_focus)
            m_focus->cancel();
    };
    m_actions.finishStopwatch = on(&FocusSession::finishStopwatch);
    m_actions.stop = on(&FocusSession::stop);
    m_actions.skip = on(&FocusSession::skip);
}

FocusActivityModel::~FocusActivityModel() = default;

void FocusActivityModel::setFocus(FocusSession* focus)
{
    if (m_focus == focus)
        return;
    // Only the connections kept for the old session are dropped; the planner's connection stays.
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_focus = focus;
    if (focus) {
        m_connections << connect(focus, &FocusSession::phaseChanged, this, &FocusActivityModel::refresh)
                      << connect(focus, &FocusSession::endDateChanged, this, &FocusActivityModel::refresh)
                      << connect(focus, &FocusSession::pausedRemainingChanged, this,
                                 &FocusActivityModel::refresh)
                      << connect(focus, &FocusSession::runningChanged, this, &FocusActivityModel::refresh)
                      << connect(focus, &FocusSession::bookChanged, this, &FocusActivityModel::refresh)
                      << connect(focus, &FocusSession::needsResumeChanged, this,
                                 &FocusActivityModel::refresh);
    }
    Q_EMIT focusChanged();
    // Refreshing here makes the facts match the new session at once, or the source or empty facts
    // when it is null.
    refresh();
}

void FocusActivityModel::setPlanner(PlannerStore* planner)
{
    if (m_planner == planner)
        return;
    // Drops every connection from the old planner to this model.
    if (m_planner)
        disconnect(m_planner, nullptr, this, nullptr);
    m_planner = planner;
    // A linked task's title follows the planner (renamed, deleted).
    if (planner)
        connect(planner, &PlannerStore::tasksChanged, this, &FocusActivityModel::refresh);
    Q_EMIT plannerChanged();
    refresh();
}

void FocusActivityModel::setNow(double now)
{
    if (m_now == now)
        return;
    m_now = now;
    Q_EMIT nowChanged();
    refresh();
}

void FocusActivityModel::setSource(Source source)
{
    m_source = std::move(source);
    refresh();
}

void FocusActivityModel::refresh()
{
    const FocusFacts::TimePoint at = timeAt(m_now);
    FocusFacts facts;
    // A source set with setSource takes precedence over the session. With neither, the facts stay
    // default, which means not running.
    if (m_source)
        facts = m_source(at);
    else if (m_focus)
        facts = FocusReading::read(*m_focus, m_planner.data(), at);
    // Checked before the equality test, so a session that ends clears a pending give-up even when
    // the facts are otherwise unchanged.
    if (!facts.running && m_armed)
        setArmed(false);
    // The clock changes every second; compare the whole record once.
    if (facts == m_facts)
        return;
    m_facts = std::move(facts);
    Q_EMIT changed();
}

QString FocusActivityModel::title() const
{
    return FocusRules::title(m_facts);
}

QString FocusActivityModel::subtitle() const
{
    return FocusRules::subtitle(m_facts);
}

bool FocusActivityModel::hasDot() const
{
    return FocusRules::dot(m_facts).has_value();
}

QColor FocusActivityModel::dot() const
{
    return FocusRules::dot(m_facts).value_or(QColor(Qt::transparent));
}

QString FocusActivityModel::spoken() const
{
    return FocusRules::spoken(m_facts);
}

QString FocusActivityModel::clock() const
{
    return FocusRules::clockText(m_facts);
}

QString FocusActivityModel::clockLabel() const
{
    return FocusRules::clockLabel(m_facts);
}

QString FocusActivityModel::breakClockLabel() const
{
    return FocusRules::breakClockLabel(m_facts);
}

bool FocusActivityModel::shows(int action) const
{
    // The row is rebuilt on each call, and the armed flag is passed in along with the facts.
    const std::vector<FocusRules::Button> row = FocusRules::buttons(m_facts, m_armed);
    return std::any_of(row.begin(), row.end(),
                       [&](const FocusRules::Button& b) { return b.action == actionAt(action); });
}

QString FocusActivityModel::giveUpTitle() const
{
    for (const FocusRules::Button& b : FocusRules::buttons(m_facts, m_armed))
        if (b.action == FocusRules::Action::giveUp)
            return b.title;
    // The default title, used when the row holds no give-up button.
    return QStringLiteral("Give up");
}

void FocusActivityModel::giveUp()
{
    // A tap the rules classify as arm sets armed and schedules the disarm; assigning replaces any
    // earlier pending handle. Any other tap clears armed and stops the session.
    if (FocusRules::giveUpTap(m_facts, m_armed) == FocusRules::GiveUp::arm) {
        setArmed(true);
        m_disarm = m_delays->after(FocusRules::confirmWindow, [this] {
            m_disarm.reset();
            setArmed(false);
        });
        return;
    }
    setArmed(false);
    run(m_actions.stop);
}

void FocusActivityModel::setArmed(bool armed)
{
    // Clearing armed always drops the pending disarm, even when the model was already unarmed.
    if (!armed)
        m_disarm.reset();
    if (m_armed == armed)
        return;
    m_armed = armed;
    Q_EMIT changed();
}

void FocusActivityModel::run(const std::function<void()>& action)
{
    if (action)
        action();
    // Refreshes even when the action is empty or sends no signal, so the view reflects the result
    // at once.
    refresh();
}
