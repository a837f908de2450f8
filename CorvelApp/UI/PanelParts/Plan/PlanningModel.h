#pragma once

#include "Modules/Planner/DailyPlanState.h"
#include "Modules/Planner/VoicePlanSession.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What the planning ritual's views show of the daily plan, its assistant and
// its voice session, and the calls their buttons make. It holds no state of
// its own: everything is read from the plan on each change.
class PlanningModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DailyPlanState* plan READ plan WRITE setPlan NOTIFY planChanged FINAL)
    Q_PROPERTY(VoicePlanSession* voice READ voice WRITE setVoice NOTIFY voiceChanged FINAL)
    Q_PROPERTY(DailyPlanState::Mode mode READ mode NOTIFY changed FINAL)
    Q_PROPERTY(bool planWithTasks READ planWithTasks NOTIFY changed FINAL)
    Q_PROPERTY(QString leaveTitle READ leaveTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString choiceTitle READ choiceTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString hint READ hint NOTIFY changed FINAL)
    Q_PROPERTY(QString reviewLine READ reviewLine NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList reviewRows READ reviewRows NOTIFY changed FINAL)
    Q_PROPERTY(bool aiReady READ aiReady NOTIFY changed FINAL)
    Q_PROPERTY(bool aiBusy READ aiBusy NOTIFY changed FINAL)
    Q_PROPERTY(bool aiPlanning READ aiPlanning NOTIFY changed FINAL)
    Q_PROPERTY(QString tip READ tip NOTIFY changed FINAL)
    Q_PROPERTY(QString voiceTitle READ voiceTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString voiceSubtitle READ voiceSubtitle NOTIFY changed FINAL)
public:
    explicit PlanningModel(QObject* parent = nullptr);
    ~PlanningModel() override;

    DailyPlanState* plan() const { return m_plan; }
    void setPlan(DailyPlanState* plan);
    VoicePlanSession* voice() const { return m_voice; }
    void setVoice(VoicePlanSession* voice);

    DailyPlanState::Mode mode() const;
    bool planWithTasks() const;
    QString leaveTitle() const;
    QString choiceTitle() const;
    QString hint() const;
    QString reviewLine() const;
    // Candidates: key, title, picked, label, tone ("secondary", "coral", "lime").
    QVariantList rows() const;
    // Open planned entries: key, title, carried.
    QVariantList reviewRows() const;
    bool aiReady() const;
    bool aiBusy() const;
    bool aiPlanning() const;
    QString tip() const;
    QString voiceTitle() const;
    QString voiceSubtitle() const;

    Q_INVOKABLE void toggle(const QString& key);
    Q_INVOKABLE void toggleCarry(const QString& key);
    // A typed task, created and picked; false (nothing made) for blank text.
    Q_INVOKABLE bool add(const QString& text);
    // "Later" defers the morning prompt when no plan was made yet; both close the ritual.
    Q_INVOKABLE void leave();
    Q_INVOKABLE void notNow();
    Q_INVOKABLE void finishReview();
    Q_INVOKABLE void startDay();
    Q_INVOKABLE void planWithAI();
    Q_INVOKABLE void type();
    Q_INVOKABLE void talk();
    Q_INVOKABLE void typeInstead();
    Q_INVOKABLE void confirmVoice();
    Q_INVOKABLE void editVoice();
    Q_INVOKABLE void cancelPlanning();
    Q_INVOKABLE void finishTalking();

    // A view showing the voice session appeared or went away. The last one to
    // go, while the plan is still being made by voice, cancels it; one that
    // goes while another still shows it leaves it running.
    Q_INVOKABLE void voiceShown();
    Q_INVOKABLE void voiceHidden();

Q_SIGNALS:
    void planChanged();
    void voiceChanged();
    void changed();

private:
    void watch();
    // Counts this view on the session it shows, once, moving with the session.
    void syncViewer();

    QPointer<DailyPlanState> m_plan;
    QPointer<VoicePlanSession> m_voice;
    QList<QMetaObject::Connection> m_watches;
    bool m_showsVoice = false;              // the view says it shows the session
    QPointer<VoicePlanSession> m_countedOn; // the session it is counted on
};
