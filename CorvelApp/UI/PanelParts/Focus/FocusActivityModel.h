#pragma once

#include "Base/Delays.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Planner/PlannerStore.h"
#include "UI/PanelParts/Focus/FocusFacts.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

// The focus and break activities' view model: the focus facts at `now` (the
// views' once-a-second timeline), what the rules make of them, the give-up
// button's two-tap confirmation and the buttons' actions. Every derived value
// notifies through changed(). GUI thread.
class FocusActivityModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FocusSession* focus READ focus WRITE setFocus NOTIFY focusChanged FINAL)
    Q_PROPERTY(PlannerStore* planner READ planner WRITE setPlanner NOTIFY plannerChanged FINAL)
    // Seconds since the epoch the values are for.
    Q_PROPERTY(double now READ now WRITE setNow NOTIFY nowChanged FINAL)
    Q_PROPERTY(bool paused READ paused NOTIFY changed FINAL)
    Q_PROPERTY(bool stopwatch READ stopwatch NOTIFY changed FINAL)
    Q_PROPERTY(int stage READ stage NOTIFY changed FINAL)
    Q_PROPERTY(int species READ species NOTIFY changed FINAL)
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed FINAL)
    Q_PROPERTY(bool hasDot READ hasDot NOTIFY changed FINAL)
    Q_PROPERTY(QColor dot READ dot NOTIFY changed FINAL)
    Q_PROPERTY(QString spoken READ spoken NOTIFY changed FINAL)
    Q_PROPERTY(QString clock READ clock NOTIFY changed FINAL)
    Q_PROPERTY(QString clockLabel READ clockLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString breakClockLabel READ breakClockLabel NOTIFY changed FINAL)
    // The row's buttons, in this order, each shown or not.
    Q_PROPERTY(bool showsResume READ showsResume NOTIFY changed FINAL)
    Q_PROPERTY(bool showsCancel READ showsCancel NOTIFY changed FINAL)
    Q_PROPERTY(bool showsFinish READ showsFinish NOTIFY changed FINAL)
    Q_PROPERTY(bool showsPause READ showsPause NOTIFY changed FINAL)
    Q_PROPERTY(bool showsGiveUp READ showsGiveUp NOTIFY changed FINAL)
    Q_PROPERTY(bool showsHold READ showsHold NOTIFY changed FINAL)
    Q_PROPERTY(bool armed READ armed NOTIFY changed FINAL)
    Q_PROPERTY(QString giveUpTitle READ giveUpTitle NOTIFY changed FINAL)
public:
    // What the buttons ask of the session.
    struct Actions {
        std::function<void()> togglePause;
        std::function<void()> cancel;
        std::function<void()> finishStopwatch;
        std::function<void()> stop;
        std::function<void()> skip;
    };
    using Source = std::function<FocusFacts(FocusFacts::TimePoint)>;

    explicit FocusActivityModel(QObject* parent = nullptr);
    ~FocusActivityModel() override;

    FocusSession* focus() const { return m_focus.data(); }
    void setFocus(FocusSession* focus);
    PlannerStore* planner() const { return m_planner.data(); }
    void setPlanner(PlannerStore* planner);
    double now() const { return m_now; }
    void setNow(double now);

    // For tests and demonstrations: where the facts come from (the session by
    // default), what the buttons do, and the delays the confirmation waits on.
    void setSource(Source source);
    void setActions(Actions actions) { m_actions = std::move(actions); }
    void setDelays(Delays* delays) { m_delays = delays ? delays : m_ownDelays.get(); }
    const FocusFacts& facts() const { return m_facts; }

    bool paused() const { return m_facts.isPaused(); }
    bool stopwatch() const { return m_facts.stopwatch; }
    int stage() const { return m_facts.stage; }
    int species() const { return m_facts.species; }
    QString title() const;
    QString subtitle() const;
    bool hasDot() const;
    QColor dot() const;
    QString spoken() const;
    QString clock() const;
    QString clockLabel() const;
    QString breakClockLabel() const;
    bool showsResume() const { return shows(0); }
    bool showsCancel() const { return shows(1); }
    bool showsFinish() const { return shows(2); }
    bool showsPause() const { return shows(3); }
    bool showsGiveUp() const { return shows(4); }
    bool showsHold() const { return shows(5); }
    bool armed() const { return m_armed; }
    QString giveUpTitle() const;

    // The buttons: resume and pause toggle the pause, cancel drops the
    // session, finish ends a stopwatch, give up stops (after a second tap when
    // that is needed), the hold gives up at once, skip ends the break.
    Q_INVOKABLE void resume() { run(m_actions.togglePause); }
    Q_INVOKABLE void pause() { run(m_actions.togglePause); }
    Q_INVOKABLE void cancel() { run(m_actions.cancel); }
    Q_INVOKABLE void finish() { run(m_actions.finishStopwatch); }
    Q_INVOKABLE void giveUp();
    Q_INVOKABLE void holdGiveUp() { run(m_actions.stop); }
    Q_INVOKABLE void skip() { run(m_actions.skip); }
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void focusChanged();
    void plannerChanged();
    void nowChanged();
    void changed();

private:
    bool shows(int action) const;
    void run(const std::function<void()>& action);
    void setArmed(bool armed);

    QPointer<FocusSession> m_focus;
    QPointer<PlannerStore> m_planner;
    QList<QMetaObject::Connection> m_connections;
    double m_now = 0;
    Source m_source;
    Actions m_actions;
    std::unique_ptr<Delays> m_ownDelays;
    Delays* m_delays = nullptr;
    std::unique_ptr<Delays::Pending> m_disarm;
    bool m_armed = false;
    FocusFacts m_facts;
};
