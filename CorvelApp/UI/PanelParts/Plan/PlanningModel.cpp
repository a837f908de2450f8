/*
 * Turns the daily plan, its assistant and the voice session into properties and button calls for
 * the planning views. watch() connects every relevant signal of the plan, the assistant and its
 * client, and the session to the single changed() signal. Each getter then re-reads the plan and
 * formats through PlanningRules. Row keys from the views are mapped back to task references before
 * calling into the plan. A separate viewer count on the voice session lets the last view to hide
 * cancel voice planning, while a session replaced under a showing view simply has its count moved.
 */
#include "UI/PanelParts/Plan/PlanningModel.h"

#include "UI/PanelParts/Plan/PlanningRules.h"

#include "Modules/AI/AIAssistant.h"
#include "UI/Kit/Plan/PlanKit.h"

#include <QVariantMap>

using Mode = DailyPlanState::Mode;

namespace {

// Secondary, and any value not listed, falls through to "secondary".
QString toneName(PlanningRules::Tone tone)
{
    switch (tone) {
    case PlanningRules::Tone::coral:
        return QStringLiteral("coral");
    case PlanningRules::Tone::lime:
        return QStringLiteral("lime");
    case PlanningRules::Tone::secondary:
        break;
    }
    return QStringLiteral("secondary");
}

} // namespace

PlanningModel::PlanningModel(QObject* parent) : QObject(parent) {}

PlanningModel::~PlanningModel()
{
    // A view destroyed while showing the voice session releases its count on it, just as hiding
    // would.
    voiceHidden();
}

void PlanningModel::setPlan(DailyPlanState* plan)
{
    if (plan == m_plan)
        return;
    m_plan = plan;
    // The old plan's connections are dropped so a replaced plan no longer drives changed().
    watch();
    Q_EMIT planChanged();
    Q_EMIT changed();
}

void PlanningModel::setVoice(VoicePlanSession* voice)
{
    if (voice == m_voice)
        return;
    m_voice = voice;
    watch();
    // A view already showing the voice session moves its count from the old session to the new
    // one.
    syncViewer();
    Q_EMIT voiceChanged();
    Q_EMIT changed();
}

void PlanningModel::watch()
{
    for (const QMetaObject::Connection& c : std::as_const(m_watches))
        disconnect(c);
    m_watches.clear();
    // Every getter depends on changed(), so each source signal only needs to trigger it.
    const auto emitChanged = [this] { Q_EMIT changed(); };
    if (m_plan) {
        m_watches << connect(m_plan, &DailyPlanState::changed, this, emitChanged)
                  << connect(m_plan, &DailyPlanState::modeChanged, this, emitChanged)
                  << connect(m_plan, &DailyPlanState::pickedChanged, this, emitChanged)
                  << connect(m_plan, &DailyPlanState::carryChanged, this, emitChanged)
                  << connect(m_plan, &DailyPlanState::bookChanged, this, emitChanged);
        AIAssistant& ai = m_plan->ai();
        m_watches << connect(&ai, &AIAssistant::busyChanged, this, emitChanged)
                  << connect(&ai, &AIAssistant::tipChanged, this, emitChanged)
                  << connect(&ai, &AIAssistant::slotsChanged, this, emitChanged);
        // The client is connected only if it exists at the moment watch() runs.
        if (AIClient* client = ai.client())
            m_watches << connect(client, &AIClient::settingsChanged, this, emitChanged);
    }
    if (m_voice)
        m_watches << connect(m_voice, &VoicePlanSession::phaseChanged, this, emitChanged)
                  << connect(m_voice, &VoicePlanSession::proposalChanged, this, emitChanged);
}

Mode PlanningModel::mode() const
{
    return m_plan ? m_plan->mode() : Mode::none;
}

bool PlanningModel::planWithTasks() const
{
    if (!m_plan)
        return false;
    // True only when today's plan exists and holds at least one task.
    const std::optional<DayPlan> today = m_plan->todayPlan();
    return today && !today->tasks.empty();
}

QString PlanningModel::leaveTitle() const
{
    return PlanningRules::leaveTitle(planWithTasks());
}

QString PlanningModel::choiceTitle() const
{
    return PlanningRules::choiceTitle(planWithTasks());
}

QString PlanningModel::hint() const
{
    return PlanningRules::pickHint(m_plan ? m_plan->pickedCount() : 0);
}

QString PlanningModel::reviewLine() const
{
    if (!m_plan)
        return {};
    const DailyPlanState::ReviewSummary summary = m_plan->reviewSummary();
    // Under one minute of work, the line is built without a duration.
    return PlanningRules::reviewLine(
        summary.done, summary.planned,
        summary.minutes >= 1 ? std::optional(PlanFormatter::duration(summary.minutes)) : std::nullopt);
}

QVariantList PlanningModel::rows() const
{
    QVariantList list;
    if (!m_plan)
        return list;
    const corvel::SysTime now = m_plan->now();
    const corvel::Calendar calendar = m_plan->calendar();
    const std::vector<TaskRef>& picked = m_plan->picked();
    for (const TodayItem& item : m_plan->candidates()) {
        // A candidate counts as picked when its reference appears in the picked list.
        const bool on = std::find(picked.begin(), picked.end(), item.ref) != picked.end();
        // The assistant's proposed slot, if any, supplies the start and the duration shown in the
        // label.
        const std::optional<DaySlot> slot = m_plan->ai().slot(item.ref);
        const PlanningRules::Label label = PlanningRules::candidateLabel(
            item, on, slot ? std::optional(slot->start) : std::nullopt,
            slot ? PlanFormatter::duration(slot->minutes) : QString(), now, calendar);
        QVariantMap row;
        row[QStringLiteral("key")] = item.key();
        row[QStringLiteral("title")] = item.title;
        row[QStringLiteral("picked")] = on;
        row[QStringLiteral("label")] = label.text;
        row[QStringLiteral("tone")] = toneName(label.tone);
        list.push_back(row);
    }
    return list;
}

QVariantList PlanningModel::reviewRows() const
{
    QVariantList list;
    if (!m_plan)
        return list;
    for (const PlannedEntry& entry : m_plan->reviewSummary().open) {
        QVariantMap row;
        row[QStringLiteral("key")] = entry.key();
        row[QStringLiteral("title")] = entry.title;
        row[QStringLiteral("carried")] = m_plan->carry().contains(entry.ref);
        list.push_back(row);
    }
    return list;
}

bool PlanningModel::aiReady() const
{
    return m_plan && m_plan->ai().client() && m_plan->ai().client()->ready();
}

bool PlanningModel::aiBusy() const
{
    return m_plan && m_plan->ai().isBusy();
}

bool PlanningModel::aiPlanning() const
{
    return m_plan && m_plan->ai().busy() && m_plan->ai().busy()->job == AIAssistant::Job::plan;
}

QString PlanningModel::tip() const
{
    return m_plan ? m_plan->ai().tip() : QString();
}

QString PlanningModel::voiceTitle() const
{
    return PlanningRules::voiceTitle(m_voice ? m_voice->phase() : VoicePlanSession::Phase::idle);
}

QString PlanningModel::voiceSubtitle() const
{
    if (!m_voice)
        return PlanningRules::voiceSubtitle(VoicePlanSession::Phase::idle, {}, {});
    return PlanningRules::voiceSubtitle(m_voice->phase(), m_voice->say(), m_voice->message());
}

// MARK: - calls

namespace {

// The reference of a shown row by its key, among the candidates or the planned entries.
std::optional<TaskRef> refOf(const DailyPlanState& plan, const QString& key)
{
    // Candidates are searched before open planned entries; an unknown key yields nothing, and the
    // callers then do nothing.
    for (const TodayItem& item : plan.candidates())
        if (item.key() == key)
            return item.ref;
    for (const PlannedEntry& entry : plan.reviewSummary().open)
        if (entry.key() == key)
            return entry.ref;
    return std::nullopt;
}

} // namespace

void PlanningModel::toggle(const QString& key)
{
    if (!m_plan)
        return;
    if (const std::optional<TaskRef> ref = refOf(*m_plan, key))
        m_plan->togglePick(*ref);
}

void PlanningModel::toggleCarry(const QString& key)
{
    if (!m_plan)
        return;
    if (const std::optional<TaskRef> ref = refOf(*m_plan, key))
        m_plan->toggleCarry(*ref);
}

bool PlanningModel::add(const QString& text)
{
    // With no plan, nothing is made and the result is false.
    return m_plan && m_plan->addNew(text);
}

void PlanningModel::leave()
{
    if (!m_plan)
        return;
    // The morning prompt is deferred only when no plan with tasks exists yet.
    if (!planWithTasks())
        m_plan->snooze();
    m_plan->cancelPlanning();
}

void PlanningModel::notNow()
{
    if (!m_plan)
        return;
    m_plan->setMode(Mode::none);
    // Toggling changes the plan's carry set, so the loop walks a local copy of it.
    const QSet<TaskRef> carried = m_plan->carry();
    for (const TaskRef& ref : carried)
        m_plan->toggleCarry(ref);
}

void PlanningModel::finishReview()
{
    if (m_plan)
        m_plan->finishReview();
}

void PlanningModel::startDay()
{
    if (m_plan)
        m_plan->commitPicked();
}

void PlanningModel::planWithAI()
{
    if (m_plan)
        m_plan->ai().startPlanDay();
}

void PlanningModel::type()
{
    if (m_plan)
        m_plan->beginPlanning();
}

void PlanningModel::talk()
{
    if (m_plan)
        m_plan->beginVoice();
}

void PlanningModel::typeInstead()
{
    if (m_plan)
        m_plan->typeInstead();
}

void PlanningModel::confirmVoice()
{
    if (m_plan)
        m_plan->confirmVoice();
}

void PlanningModel::editVoice()
{
    if (m_plan)
        m_plan->editVoice();
}

void PlanningModel::cancelPlanning()
{
    if (m_plan)
        m_plan->cancelPlanning();
}

void PlanningModel::finishTalking()
{
    if (m_voice)
        m_voice->finishNow();
}

void PlanningModel::voiceShown()
{
    m_showsVoice = true;
    syncViewer();
}

void PlanningModel::voiceHidden()
{
    if (!m_showsVoice)
        return;
    m_showsVoice = false;
    // The count is cleared before calling viewerGone(), whose result decides whether voice
    // planning is cancelled.
    VoicePlanSession* session = m_countedOn;
    m_countedOn = nullptr;
    // Another view still showing the session keeps it going.
    if (session && session->viewerGone() && m_plan && m_plan->mode() == Mode::voice)
        m_plan->cancelPlanning();
}

void PlanningModel::syncViewer()
{
    // Only a view that reports it is showing gets counted, and it is counted only on the current
    // session.
    VoicePlanSession* wanted = m_showsVoice ? m_voice.data() : nullptr;
    if (wanted == m_countedOn)
        return;
    // The old session's result is ignored, so switching sessions never cancels planning.
    if (m_countedOn)
        m_countedOn->viewerGone(); // handed to another session: the old one is not this view's to end
    m_countedOn = wanted;
    if (wanted)
        wanted->viewerShown();
}
