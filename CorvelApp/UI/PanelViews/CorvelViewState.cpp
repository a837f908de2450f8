/*
 * Turns the model into the flat Values snapshot the QML views bind to. setModel and setMotion
 * connect the new source's changed signal to refresh, which calls read, compares the whole
 * snapshot and emits changed only when some field differs; the constructor refreshes once so the
 * defaults are filled before any model is set. read fills the notch, tab, page and transition
 * values even without a model, and the rest only with one. The invokable actions forward to the
 * model and do nothing while it is unset.
 */
#include "UI/PanelViews/CorvelViewState.h"

#include "UI/PanelViews/PanelRules.h"

#include "Panel/CorvelModel.h"
#include "UI/Kit/Tokens/Motion.h"

#include "Modules/Voice/VoiceState.h"

#include <QMetaEnum>

namespace {

QString presentationName(Presentation::Kind kind)
{
    // The enumerator's name as declared for Qt's meta-object system.
    return QString::fromLatin1(QMetaEnum::fromType<Presentation::Kind>().valueToKey(int(kind)));
}

QString changeName(CorvelModel::Change change)
{
    return QString::fromLatin1(QMetaEnum::fromType<CorvelModel::Change>().valueToKey(int(change)));
}

QString activityName(CompactActivityKind kind)
{
    const std::string_view raw = rawValue(kind);
    return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
}

} // namespace

CorvelViewState::CorvelViewState(QObject* parent) : QObject(parent)
{
    refresh();
}

void CorvelViewState::setMotion(Motion* motion)
{
    if (m_motion == motion)
        return;
    if (m_motion)
        disconnect(m_motion, nullptr, this, nullptr);
    m_motion = motion;
    if (motion)
        connect(motion, &Motion::changed, this, &CorvelViewState::refresh);
    Q_EMIT motionChanged();
    refresh();
}

QObject* CorvelViewState::model() const
{
    return m_model.data();
}

CorvelModel* CorvelViewState::corvelModel() const
{
    return m_model.data();
}

void CorvelViewState::setModel(QObject* model)
{
    // An object that is not a CorvelModel counts as null, so setting one clears the model.
    CorvelModel* corvel = qobject_cast<CorvelModel*>(model);
    if (m_model == corvel)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = corvel;
    if (corvel)
        connect(corvel, &CorvelModel::changed, this, &CorvelViewState::refresh);
    Q_EMIT modelChanged();
    refresh();
}

void CorvelViewState::refresh()
{
    Values next = read();
    if (next == m_now)
        return;
    m_now = std::move(next);
    Q_EMIT changed();
}

CorvelViewState::Values CorvelViewState::read() const
{
    Values v;
    const CorvelModel* model = m_model.data();
    // Without a model, the virtual notch width and minimum bar height are used, so widths and the
    // switcher are still laid out.
    const QSizeF notch = model ? model->geometry().notchSize
                               : QSizeF(NotchGeometry::virtualNotchWidth, NotchGeometry::minimumBarHeight);
    v.notch = notch;
    v.rowWidth = PanelRules::rowWidth(notch);
    v.sideWidth = PanelRules::headerSideWidth(notch);
    v.pageWidth = PanelRules::pageWidth(notch);
    v.talkHelp = PanelRules::talkHelp(defaultAssistantName);
    v.talkAccessibleName = PanelRules::talkAccessibleName(defaultAssistantName);

    // The tabs go into the snapshot as raw ints; their count also shapes the switcher's layout.
    std::vector<CorvelPage> tabs = model ? model->config().tabs : std::vector<CorvelPage>{};
    for (CorvelPage tab : tabs)
        v.tabs.append(int(tab));
    const PanelRules::SwitcherLayout switcher = PanelRules::switcherLayout(notch, int(tabs.size()));
    v.tabsWidth = switcher.tabsWidth;
    v.tabsX = switcher.tabsX;
    v.customizeX = switcher.customizeX;

    const double direction = model ? model->pageDirection() : 1;
    // Without a Motion the factor is 1 and motion counts as not reduced.
    const PanelRules::PageTransition transition =
        PanelRules::pageTransition(direction, m_motion ? m_motion->factor() : 1, m_motion && m_motion->reduced());
    v.pageDirection = direction;
    v.pageInsert = MotionCurve::from(transition.insert);
    v.pageRemove = MotionCurve::from(transition.remove);
    v.pageInsertDx = transition.insertFromDx;
    v.pageRemoveDx = transition.removeToDx;

    const CorvelPage page = model ? model->page() : CorvelPage::dashboard;
    v.page = int(page);
    v.pageName = PanelRules::pageName(page);
    v.pageSymbol = PanelRules::pageSymbol(page);
    v.addHelp = PanelRules::addHelp(page).value_or(QString());
    // Everything below needs a model; without one the Values defaults stay (kind "idle", change
    // "morph").
    if (!model)
        return v;

    const Presentation presentation = model->presentation();
    v.kind = presentationName(presentation.kind());
    v.change = changeName(model->change());
    const CorvelLayout layout = model->layout(presentation);
    v.layoutWidth = layout.width;
    v.layoutHeight = layout.height;
    v.layoutRadius = layout.radius;
    v.layoutShoulder = layout.shoulder;

    // The secondary kind is read only when there is a bubble frame, so it stays empty otherwise.
    if (const std::optional<QRectF> bubble = model->bubbleFrame(PanelRules::panelWidth)) {
        v.bubble = *bubble;
        if (const std::optional<CompactActivity> secondary = model->secondaryActivity())
            v.secondaryKind = activityName(secondary->kind());
    }
    v.bubbleHot = model->bubbleHot();
    const VoicePhase phase = model->voice().phase();
    // Busy only while the voice presentation shows and the phase is thinking or working.
    v.voiceBusy = presentation.kind() == Presentation::Kind::voice &&
                  (phase == VoicePhase::thinking || phase == VoicePhase::working);

    if (presentation.kind() == Presentation::Kind::activity && presentation.compactActivity()) {
        const CompactActivityKind kind = presentation.compactActivity()->kind();
        v.activityKind = activityName(kind);
        v.activityPage = int(PanelRules::activityPage(kind));
    }
    // The id is shown even when the alert has left the queue; alertQueued and alertUnlock then
    // stay false.
    if (const std::optional<QUuid> id = presentation.alertID()) {
        v.alertID = id->toString(QUuid::WithoutBraces);
        if (const std::optional<CorvelAlert> alert = model->alerts().item(*id)) {
            v.alertQueued = true;
            v.alertUnlock = alert->kind == CorvelAlert::Kind::unlock;
        }
    }

    v.accent = model->accent();
    v.pageIconColor = PanelRules::pageIconColor(v.accent);
    v.swipeOffset = model->swipeOffset();
    v.waitingCount = int(model->alerts().items().size());
    v.waitingText = PanelRules::waitingText(v.waitingCount);
    v.waitingAccessibleName = PanelRules::waitingAccessibleName(v.waitingCount);
    v.bounceTick = model->bounceTick();
    v.squeezeTick = model->squeezeTick();
    v.shakeTick = model->shakeTick();
    return v;
}

void CorvelViewState::openHub(int page)
{
    if (m_model)
        m_model->openHub(corvelPageFromRaw(page));
}

void CorvelViewState::collapse()
{
    if (m_model)
        m_model->requestCollapse();
}

void CorvelViewState::go(int page)
{
    if (m_model)
        m_model->go(page);
}

void CorvelViewState::alertAction(int index)
{
    if (!m_model)
        return;
    const std::optional<QUuid> id = m_model->presentation().alertID();
    if (!id)
        return;
    const std::optional<CorvelAlert> alert = m_model->alerts().item(*id);
    // The index is checked against the alert's actions, so a button index out of range does
    // nothing.
    if (alert && index >= 0 && index < alert->actions.size())
        m_model->pressAlertAction(*alert, index);
}

void CorvelViewState::alertTap()
{
    if (!m_model)
        return;
    const std::optional<QUuid> id = m_model->presentation().alertID();
    if (!id)
        return;
    // The tap is forwarded only while the shown alert is still in the queue.
    if (const std::optional<CorvelAlert> alert = m_model->alerts().item(*id))
        m_model->tapAlert(*alert);
}
