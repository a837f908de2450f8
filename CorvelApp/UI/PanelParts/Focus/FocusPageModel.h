#pragma once

#include "Base/Delays.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Timer/TimerState.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

// The focus page's view model: the page's own state (the stopwatch toggle,
// the armed give-up, the note draft), what the ring column, the idle set-up,
// the session controls and the option pills show of the session and the
// quick timer at `now` (the page's once-a-second timeline), and their
// actions, each one call of the session or the timer. Every derived value
// notifies through changed(). GUI thread.
class FocusPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FocusSession* focus READ focus WRITE setFocus NOTIFY focusChanged FINAL)
    Q_PROPERTY(TimerState* timer READ timer WRITE setTimer NOTIFY timerChanged FINAL)
    // Seconds since the epoch the values are for.
    Q_PROPERTY(double now READ now WRITE setNow NOTIFY nowChanged FINAL)
    // Whether the user has looked over the Deep focus list (the blocking engine's book says).
    Q_PROPERTY(bool reviewed READ reviewed WRITE setReviewed NOTIFY changed FINAL)
    Q_PROPERTY(bool stopwatch READ stopwatch NOTIFY changed FINAL)
    Q_PROPERTY(bool confirming READ confirming NOTIFY changed FINAL)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY noteChanged FINAL)

    Q_PROPERTY(bool idle READ idle NOTIFY changed FINAL)
    Q_PROPERTY(bool onBreak READ onBreak NOTIFY changed FINAL)
    Q_PROPERTY(bool running READ running NOTIFY changed FINAL)
    Q_PROPERTY(QString treesText READ treesText NOTIFY changed FINAL)
    Q_PROPERTY(QString minutesText READ minutesText NOTIFY changed FINAL)
    Q_PROPERTY(double goalFraction READ goalFraction NOTIFY changed FINAL)
    Q_PROPERTY(int minutes READ minutes NOTIFY changed FINAL)
    Q_PROPERTY(QString plantTitle READ plantTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString clock READ clock NOTIFY changed FINAL)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed FINAL)
    Q_PROPERTY(bool clockActive READ clockActive NOTIFY changed FINAL)
    Q_PROPERTY(bool countsUp READ countsUp NOTIFY changed FINAL)
    Q_PROPERTY(int treeStage READ treeStage NOTIFY changed FINAL)
    Q_PROPERTY(int treeSpecies READ treeSpecies NOTIFY changed FINAL)
    Q_PROPERTY(bool paused READ paused NOTIFY changed FINAL)
    Q_PROPERTY(int dots READ dots NOTIFY changed FINAL)
    Q_PROPERTY(int ringedDot READ ringedDot NOTIFY changed FINAL)
    Q_PROPERTY(QString phaseName READ phaseName NOTIFY changed FINAL)
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed FINAL)
    Q_PROPERTY(QColor dotColor READ dotColor NOTIFY changed FINAL)
    Q_PROPERTY(int controls READ controls NOTIFY changed FINAL)
    Q_PROPERTY(bool canPause READ canPause NOTIFY changed FINAL)
    Q_PROPERTY(bool strict READ strict NOTIFY changed FINAL)
    Q_PROPERTY(bool showsSoundIcon READ showsSoundIcon NOTIFY changed FINAL)
    Q_PROPERTY(QString tagTitle READ tagTitle NOTIFY changed FINAL)
    Q_PROPERTY(bool hasTag READ hasTag NOTIFY changed FINAL)
    Q_PROPERTY(QColor tagColor READ tagColor NOTIFY changed FINAL)
    Q_PROPERTY(QString soundTitle READ soundTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString soundSymbol READ soundSymbol NOTIFY changed FINAL)
    Q_PROPERTY(bool deepOn READ deepOn NOTIFY changed FINAL)
    Q_PROPERTY(bool timerActive READ timerActive NOTIFY changed FINAL)
    Q_PROPERTY(bool timerPaused READ timerPaused NOTIFY changed FINAL)
    Q_PROPERTY(QString timerClock READ timerClock NOTIFY changed FINAL)
public:
    // The session controls' button row, as the views read it.
    enum ControlsCase { SkipBreak, ResumeOrEnd, ResumeOrGiveUp, FinishOrGiveUp, PauseOrGiveUp, Cancel };
    Q_ENUM(ControlsCase)

    explicit FocusPageModel(QObject* parent = nullptr);
    ~FocusPageModel() override;

    FocusSession* focus() const { return m_focus.data(); }
    // Setting the session prefills the note draft from the running session's kept note.
    void setFocus(FocusSession* focus);
    TimerState* timer() const { return m_timer.data(); }
    void setTimer(TimerState* timer);
    double now() const { return m_now; }
    void setNow(double now);
    bool reviewed() const { return m_reviewed; }
    void setReviewed(bool reviewed);
    bool stopwatch() const { return m_stopwatch; }
    bool confirming() const { return m_confirming; }
    QString note() const { return m_note; }
    // The draft; while a session runs it is also its note (first 200 characters, saved at once).
    void setNote(const QString& note);
    // For tests: the delays the give-up confirmation waits on (outliving this).
    void setDelays(Delays* delays) { m_delays = delays ? delays : m_ownDelays.get(); }

    bool idle() const;
    bool onBreak() const;
    bool running() const;
    QString treesText() const;
    QString minutesText() const;
    double goalFraction() const;
    int minutes() const;
    QString plantTitle() const;
    QString clock() const;
    double fraction() const;
    bool clockActive() const;
    bool countsUp() const;
    int treeStage() const;
    int treeSpecies() const;
    bool paused() const;
    int dots() const;
    int ringedDot() const;
    QString phaseName() const;
    QString title() const;
    QString subtitle() const;
    QColor dotColor() const;
    int controls() const;
    bool canPause() const;
    bool strict() const;
    bool showsSoundIcon() const;
    QString tagTitle() const;
    bool hasTag() const;
    QColor tagColor() const;
    QString soundTitle() const;
    QString soundSymbol() const;
    bool deepOn() const;
    bool timerActive() const;
    bool timerPaused() const;
    QString timerClock() const;

    // Whether a preset shows selected for the stored length and the stopwatch toggle (the page passes both,
    // so it rebinds).
    Q_INVOKABLE static bool presetSelected(int preset, int storedMinutes, bool stopwatch);
    Q_INVOKABLE void choosePreset(int minutes);
    Q_INVOKABLE void toggleStopwatch();
    // The Plant button: pauses or resumes what is in progress, else plants.
    Q_INVOKABLE void primary();
    // A drag on the ring at (x, y) of its 96-point square sets the length while idle.
    Q_INVOKABLE void dragTo(double x, double y);
    Q_INVOKABLE void nextSpecies();
    // The two-tap give-up: the first tap arms for 3 seconds, the second gives up.
    Q_INVOKABLE void giveUp();
    // The strict session's completed hold.
    Q_INVOKABLE void holdGiveUp();
    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void endInterrupted();
    Q_INVOKABLE void finish();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void skip();
    Q_INVOKABLE void nextTag();
    Q_INVOKABLE void nextSound();
    Q_INVOKABLE void startTimer(int minutes);
    Q_INVOKABLE void toggleTimer();
    Q_INVOKABLE void cancelTimer();
    // Flips deep focus when the list was reviewed, else asks for the Focus section.
    Q_INVOKABLE void toggleDeep();
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void focusChanged();
    void timerChanged();
    void nowChanged();
    void noteChanged();
    void changed();
    // The main window should open on its Focus section (to review the Deep focus list).
    void focusSectionWanted();

private:
    FocusSession::TimePoint at() const;
    std::vector<TreeSpecies> owned() const;
    void setConfirming(bool confirming);
    // The draft belongs to one running session: another one brings its own kept note.
    void followRunning();

    QPointer<FocusSession> m_focus;
    QPointer<TimerState> m_timer;
    QList<QMetaObject::Connection> m_focusConnections;
    QList<QMetaObject::Connection> m_timerConnections;
    double m_now = 0;
    bool m_reviewed = false;
    bool m_stopwatch = false;
    bool m_confirming = false;
    QString m_note;
    QUuid m_noteSession;
    std::unique_ptr<Delays> m_ownDelays;
    Delays* m_delays = nullptr;
    // Each arming disarms at its own 3-second mark; none is cancelled.
    std::vector<std::unique_ptr<Delays::Pending>> m_disarms;
};
