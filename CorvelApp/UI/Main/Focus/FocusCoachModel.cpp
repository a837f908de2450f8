/*
 * Drives the focus coach card by watching the focus session and the daily plan's AI assistant.
 * refresh() recomputes every shown field and emits changed(); it runs at construction, after each
 * input change and on each watched signal. follow() rebuilds those signal links whenever the
 * session or plan is set, so a replaced source stops triggering refreshes. The actions
 * choosePreset(), coachMe() and start() write only through the session and the assistant, and gate
 * themselves on the fields refresh() last computed, such as m_idle and m_canCoach.
 */
#include "UI/Main/Focus/FocusCoachModel.h"

#include "Modules/AI/AIAssistant.h"
#include "Modules/AI/AIClient.h"
#include "Modules/Focus/FocusEconomy.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Planner/DailyPlanState.h"

// The preset rows are parented to this object, so Qt deletes them with it; refresh() here fills
// them with no preset selected, since minutes and rest are 0 without a session.
FocusCoachModel::FocusCoachModel(QObject* parent)
    : QObject(parent), m_presets(new CardRows({"name", "minutes", "rest", "selected", "detail"}, this))
{
    refresh();
}

const std::vector<FocusCoachModel::Preset>& FocusCoachModel::presetTable()
{
    // Built once on first use; the row order is the index choosePreset() takes and the order of
    // the preset rows.
    static const std::vector<Preset> table{{"Sprint", 15, 3}, {"Pomodoro", 25, 5}, {"Deep", 50, 10}, {"Flow", 90, 20}};
    return table;
}

QString FocusCoachModel::pickDetailOf(int minutes, int breakMinutes, const QString& why)
{
    QString text = QString::number(minutes) + QStringLiteral(" minutes, then a ") + QString::number(breakMinutes) +
                   QStringLiteral(" minute break");
    // An empty reason leaves just the lengths, with no trailing period.
    if (!why.isEmpty())
        text += QStringLiteral(". ") + why;
    return text;
}

AIAssistant* FocusCoachModel::ai() const
{
    // The assistant belongs to the plan, so without a plan every AI path below does nothing.
    return m_plan ? &m_plan->ai() : nullptr;
}

void FocusCoachModel::setFocus(FocusSession* focus)
{
    // Setting the same session again does nothing: no relinking and no inputsChanged.
    if (m_focus == focus)
        return;
    m_focus = focus;
    follow();
    Q_EMIT inputsChanged();
}

void FocusCoachModel::setPlan(DailyPlanState* plan)
{
    if (m_plan == plan)
        return;
    m_plan = plan;
    follow();
    Q_EMIT inputsChanged();
}

void FocusCoachModel::follow()
{
    // Drops every link to the previous inputs first; without this a replaced session or assistant
    // would keep calling refresh().
    for (const QMetaObject::Connection& link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    if (m_focus) {
        m_links << connect(m_focus, &FocusSession::phaseChanged, this, &FocusCoachModel::refresh);
        m_links << connect(m_focus, &FocusSession::bookChanged, this, &FocusCoachModel::refresh);
    }
    // The client's settings link makes refresh() rerun when the values it reads through enabled()
    // and key() may have changed.
    if (AIAssistant* assistant = ai()) {
        m_links << connect(assistant, &AIAssistant::busyChanged, this, &FocusCoachModel::refresh);
        m_links << connect(assistant, &AIAssistant::tipChanged, this, &FocusCoachModel::refresh);
        m_links << connect(assistant, &AIAssistant::coachChanged, this, &FocusCoachModel::refresh);
        if (AIClient* client = assistant->client())
            m_links << connect(client, &AIClient::settingsChanged, this, &FocusCoachModel::refresh);
    }
    // Runs even when nothing is connected, so clearing an input still updates the card.
    refresh();
}

void FocusCoachModel::choosePreset(int index)
{
    // Acts only while idle as last computed by refresh(), and ignores an out-of-range index; the
    // rows show the new selection only once refresh() runs again.
    if (!m_focus || !m_idle || index < 0 || std::size_t(index) >= presetTable().size())
        return;
    const Preset& preset = presetTable()[std::size_t(index)];
    m_focus->setFocusMinutes(preset.minutes);
    m_focus->setShortBreakMinutes(preset.rest);
}

void FocusCoachModel::coachMe()
{
    AIAssistant* assistant = ai();
    // m_canCoach already folds in availability, idleness and any busy job; m_plan is non-null here
    // because ai() returned an assistant.
    if (!assistant || !m_focus || !m_canCoach)
        return;
    // The request runs on; the card follows its published busy, tip and suggestion.
    assistant->coachMe(*m_plan, m_focus->book().prefs.dailyGoalMinutes, m_plan->meetings(), m_plan->now());
}

void FocusCoachModel::start()
{
    AIAssistant* assistant = ai();
    // Does nothing without a stored suggestion.
    if (!assistant || !m_focus || !assistant->coach())
        return;
    const FocusPick pick = *assistant->coach();
    m_focus->setFocusMinutes(pick.minutes);
    m_focus->setShortBreakMinutes(pick.breakMinutes);
    const FocusBook& book = m_focus->book();
    const bool deep = book.prefs.deepByDefault;
    // Strict only when deep is on and the session has a deepStrict callback to ask; otherwise
    // false.
    const bool strict = deep && m_focus->deepStrict ? m_focus->deepStrict() : false;
    // The suggestion is cleared only when plant() reports success, so a refused plant leaves it
    // for another try; the lengths stored above stay set either way.
    if (m_focus->plant(pick.minutes, FocusMode::timer, book.prefs.lastTagID,
                       TreeSpeciesTable::fromRawOrOak(book.prefs.species), pick.ref, deep, strict))
        assistant->clearCoach();
}

void FocusCoachModel::refresh()
{
    // Without a session the card counts as idle, with minutes and rest 0 so no preset matches.
    m_idle = !m_focus || m_focus->phase() == FocusSession::Phase::idle;
    const int minutes = m_focus ? m_focus->book().prefs.minutes : 0;
    const int rest = m_focus ? m_focus->book().prefs.breakMinutes : 0;
    std::vector<QVariantMap> rows;
    for (const Preset& p : presetTable())
        rows.push_back({{QStringLiteral("name"), QString::fromLatin1(p.name)},
                        {QStringLiteral("minutes"), p.minutes},
                        {QStringLiteral("rest"), p.rest},
                        {QStringLiteral("selected"), minutes == p.minutes && rest == p.rest},
                        {QStringLiteral("detail"), QString(QString::number(p.minutes) + QStringLiteral(" / ") +
                                                               QString::number(p.rest) + QStringLiteral(" min"))}});
    m_presets->set(std::move(rows));

    const AIAssistant* assistant = ai();
    const AIClient* client = assistant ? assistant->client() : nullptr;
    // The first missing condition wins: a missing client or a disabled helper reports being
    // switched off before the key is checked.
    if (!client || !client->enabled())
        m_unavailable = QStringLiteral("The AI helper is switched off in Settings.");
    else if (!client->key())
        m_unavailable = QStringLiteral("The AI coach needs the AI helper key on this computer.");
    else
        m_unavailable.clear();
    // coaching is true only for a coach job, while canCoach uses isBusy(), so a job of any kind
    // blocks a new request.
    m_coaching = assistant && assistant->busy() && assistant->busy()->job == AIAssistant::Job::coach;
    m_canCoach = assistant && m_unavailable.isEmpty() && !assistant->isBusy() && m_idle;
    m_tip = assistant ? assistant->tip() : QString();
    const std::optional<FocusPick> pick = assistant ? assistant->coach() : std::nullopt;
    // A stored suggestion is shown only while idle, but its title and detail are computed either
    // way.
    m_hasPick = pick.has_value() && m_idle;
    m_pickTitle = pick ? pick->title : QString();
    m_pickDetail = pick ? pickDetailOf(pick->minutes, pick->breakMinutes, pick->why) : QString();
    Q_EMIT changed();
}
