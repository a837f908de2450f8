#pragma once

#include "UI/Main/Home/CardRows.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AIAssistant;
class DailyPlanState;
class FocusSession;

// What the focus coach card draws: the four rhythm presets (a focus length
// and a break, one click makes them the defaults), and the AI coach's
// request, its tip and its suggestion of a task with the lengths to plant it
// with. Writes only through the focus session and the AI helper. GUI thread.
class FocusCoachModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Modules/Focus/FocusSession.h")
    Q_MOC_INCLUDE("Modules/Planner/DailyPlanState.h")
    Q_PROPERTY(FocusSession* focus READ focus WRITE setFocus NOTIFY inputsChanged FINAL)
    Q_PROPERTY(DailyPlanState* plan READ plan WRITE setPlan NOTIFY inputsChanged FINAL)
    Q_PROPERTY(CardRows* presets READ presets CONSTANT FINAL)
    // No session and no break: the presets and the coach may be used.
    Q_PROPERTY(bool idle READ idle NOTIFY changed FINAL)
    // Empty when the AI helper is ready; else why the coach is not offered.
    Q_PROPERTY(QString unavailable READ unavailable NOTIFY changed FINAL)
    Q_PROPERTY(bool coaching READ coaching NOTIFY changed FINAL)
    Q_PROPERTY(bool canCoach READ canCoach NOTIFY changed FINAL)
    Q_PROPERTY(QString tip READ tip NOTIFY changed FINAL)
    Q_PROPERTY(bool hasPick READ hasPick NOTIFY changed FINAL)
    Q_PROPERTY(QString pickTitle READ pickTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString pickDetail READ pickDetail NOTIFY changed FINAL)
public:
    explicit FocusCoachModel(QObject* parent = nullptr);

    struct Preset {
        const char* name;
        int minutes;
        int rest;
    };
    static const std::vector<Preset>& presetTable();
    // "25 minutes, then a 5 minute break. Start with the report."
    static QString pickDetailOf(int minutes, int breakMinutes, const QString& why);

    FocusSession* focus() const { return m_focus; }
    void setFocus(FocusSession* focus);
    DailyPlanState* plan() const { return m_plan; }
    void setPlan(DailyPlanState* plan);
    CardRows* presets() const { return m_presets; }
    bool idle() const { return m_idle; }
    QString unavailable() const { return m_unavailable; }
    bool coaching() const { return m_coaching; }
    bool canCoach() const { return m_canCoach; }
    QString tip() const { return m_tip; }
    bool hasPick() const { return m_hasPick; }
    QString pickTitle() const { return m_pickTitle; }
    QString pickDetail() const { return m_pickDetail; }

    Q_INVOKABLE void choosePreset(int index);
    // Asks the AI helper for a suggestion; the card does not wait for it.
    Q_INVOKABLE void coachMe();
    // Stores the suggestion's lengths and plants a timed session on its task.
    Q_INVOKABLE void start();

Q_SIGNALS:
    void inputsChanged();
    void changed();

private:
    AIAssistant* ai() const;
    void follow();
    void refresh();

    QList<QMetaObject::Connection> m_links;
    QPointer<FocusSession> m_focus;
    QPointer<DailyPlanState> m_plan;
    CardRows* m_presets;
    bool m_idle = true;
    QString m_unavailable;
    bool m_coaching = false;
    bool m_canCoach = false;
    QString m_tip;
    bool m_hasPick = false;
    QString m_pickTitle;
    QString m_pickDetail;
};
