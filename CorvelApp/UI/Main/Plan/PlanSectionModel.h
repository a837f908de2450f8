#pragma once

#include "UI/Main/Plan/PlanRows.h"

#include "Modules/Features.h"
#include "Modules/Tasks/TaskRef.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AIAssistant;
class AIClient;
class DailyPlanState;
class Defaults;
class Field;
class PlannerStore;
class TasksState;

// What the main window's Plan section draws, read from the daily plan, the
// planner, today's reminders and the AI helper, and the section's actions on
// them. The lists and texts are recomputed whenever one of those publishes;
// every change goes through the states' own operations on the task as it is
// now (never a write-back of a copy). The view keeps its own drafts and tab.
// GUI thread only.
class PlanSectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("UI/Main/Kit/Field.h")
    Q_PROPERTY(Features* features READ features WRITE setFeatures NOTIFY featuresChanged FINAL)

    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed FINAL)
    // The plan card.
    Q_PROPERTY(Card card READ card NOTIFY changed FINAL)
    Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY changed FINAL)
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY changed FINAL)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed FINAL)
    Q_PROPERTY(bool allDone READ allDone NOTIFY changed FINAL)
    Q_PROPERTY(double progress READ progress NOTIFY changed FINAL)
    Q_PROPERTY(bool showWrapUp READ showWrapUp NOTIFY changed FINAL)
    Q_PROPERTY(PlanRows* planned READ planned CONSTANT FINAL)
    Q_PROPERTY(PlanRows* candidates READ candidates CONSTANT FINAL)
    Q_PROPERTY(QString limitNote READ limitNote NOTIFY changed FINAL)
    Q_PROPERTY(QString reviewLine READ reviewLine NOTIFY changed FINAL)
    Q_PROPERTY(PlanRows* leftOver READ leftOver CONSTANT FINAL)
    // The planning settings.
    Q_PROPERTY(bool promptOn READ promptOn NOTIFY changed FINAL)
    Q_PROPERTY(bool reviewOn READ reviewOn NOTIFY changed FINAL)
    Q_PROPERTY(int reviewAt READ reviewAt NOTIFY changed FINAL)
    // The tasks card.
    Q_PROPERTY(PlanRows* today READ today CONSTANT FINAL)
    Q_PROPERTY(PlanRows* upcoming READ upcoming CONSTANT FINAL)
    Q_PROPERTY(PlanRows* inbox READ inbox CONSTANT FINAL)
    Q_PROPERTY(PlanRows* done READ done CONSTANT FINAL)
    Q_PROPERTY(PlanRows* boardTodo READ boardTodo CONSTANT FINAL)
    Q_PROPERTY(PlanRows* boardDoing READ boardDoing CONSTANT FINAL)
    Q_PROPERTY(PlanRows* boardDone READ boardDone CONSTANT FINAL)
    Q_PROPERTY(bool remindersAllowed READ remindersAllowed NOTIFY changed FINAL)
    // "plan.showReminders": true when missing or not a Boolean.
    Q_PROPERTY(bool showReminders READ showReminders WRITE setShowReminders NOTIFY changed FINAL)
    // The AI helper.
    Q_PROPERTY(bool aiEnabled READ aiEnabled NOTIFY changed FINAL)
    Q_PROPERTY(bool aiReady READ aiReady NOTIFY changed FINAL)
    Q_PROPERTY(QString aiUnavailable READ aiUnavailable NOTIFY changed FINAL)
    Q_PROPERTY(bool planningDay READ planningDay NOTIFY changed FINAL)
    Q_PROPERTY(PlanRows* timeline READ timeline CONSTANT FINAL)

public:
    // What the plan card shows: by the plan's mode, and with no mode running
    // the planned list when today's plan has tasks, else the empty state.
    enum class Card { Empty, Planned, Picker, Review, Choose, Voice };
    Q_ENUM(Card)
    static Card cardFor(int mode, bool hasPlan);
    // The tasks card's tabs, in the order the switch lists them.
    enum class Tab { Today, Upcoming, Inbox, Board, Done };
    Q_ENUM(Tab)

    explicit PlanSectionModel(QObject* parent = nullptr);
    ~PlanSectionModel() override;

    Features* features() const { return m_features; }
    void setFeatures(Features* features);

    QString subtitle() const { return m_subtitle; }
    Card card() const { return m_card; }
    bool hasPlan() const { return m_hasPlan; }
    QString waitingText() const { return m_waitingText; }
    QString progressText() const { return m_progressText; }
    bool allDone() const { return m_allDone; }
    double progress() const { return m_progress; }
    bool showWrapUp() const { return m_showWrapUp; }
    PlanRows* planned() { return &m_planned; }
    PlanRows* candidates() { return &m_candidates; }
    QString limitNote() const { return m_limitNote; }
    QString reviewLine() const { return m_reviewLine; }
    PlanRows* leftOver() { return &m_leftOver; }
    bool promptOn() const { return m_promptOn; }
    bool reviewOn() const { return m_reviewOn; }
    int reviewAt() const { return m_reviewAt; }
    PlanRows* today() { return &m_today; }
    PlanRows* upcoming() { return &m_upcoming; }
    PlanRows* inbox() { return &m_inbox; }
    PlanRows* done() { return &m_done; }
    PlanRows* boardTodo() { return &m_board[0]; }
    PlanRows* boardDoing() { return &m_board[1]; }
    PlanRows* boardDone() { return &m_board[2]; }
    bool remindersAllowed() const { return m_remindersAllowed; }
    bool showReminders() const { return m_showReminders; }
    // Publishes and stores the switch.
    void setShowReminders(bool on);
    bool aiEnabled() const { return m_aiEnabled; }
    bool aiReady() const { return m_aiReady; }
    QString aiUnavailable() const { return m_aiUnavailable; }
    bool planningDay() const { return m_planningDay; }
    PlanRows* timeline() { return &m_timeline; }

    // "p:<id>" or "r:<identifier>"; none for anything else.
    static std::optional<TaskRef> refOf(const QString& key);

    // MARK: actions

    // The section appears: today's reminders are followed when they may be read.
    Q_INVOKABLE void appear();
    // Completes a reminder of today's list or completes/reopens a planner task.
    Q_INVOKABLE void toggle(const QString& key);
    // A planner task from a typed line, at the end of the list; false (and
    // nothing made) for a blank line.
    Q_INVOKABLE bool addTask(const QString& text);
    // Moves a task to today, `days` later, or (negative) clears its date.
    Q_INVOKABLE void schedule(const QString& taskId, int days);
    Q_INVOKABLE void deleteTask(const QString& taskId);
    // 0 to do, 1 doing, 2 done.
    Q_INVOKABLE void setStatus(const QString& taskId, int status);
    Q_INVOKABLE void breakDown(const QString& taskId);
    Q_INVOKABLE void requestAccess();

    // The plan card: the choice of how to plan when the AI helper is usable, else the picker.
    Q_INVOKABLE void startPlanning();
    // Planning by typing, from the choice of how to plan or from planning by voice.
    Q_INVOKABLE void typeIt();
    Q_INVOKABLE void beginReview();
    Q_INVOKABLE void togglePick(const QString& key);
    Q_INVOKABLE bool addPick(const QString& text);
    Q_INVOKABLE void startDay();
    Q_INVOKABLE void cancelPlanning();
    Q_INVOKABLE void toggleCarry(const QString& key);
    // Stores the review; the carried planner tasks and reminders move to tomorrow.
    Q_INVOKABLE void finishReview();
    // Leaves the review without storing it, and forgets what was to be carried.
    Q_INVOKABLE void notNow();
    Q_INVOKABLE void setPromptOn(bool on);
    Q_INVOKABLE void setReviewOn(bool on);
    Q_INVOKABLE void setReviewAt(int minutes);

    // The AI card. Each starts a job unless one runs.
    Q_INVOKABLE void planDay();
    Q_INVOKABLE void scheduleDay();
    Q_INVOKABLE void suggestPicks();
    Q_INVOKABLE void eveningNote();
    // The brain dump into tasks; the box is emptied once at least one was made.
    Q_INVOKABLE void captureDump(Field* dump);
    Q_INVOKABLE void ask(const QString& question);

Q_SIGNALS:
    void featuresChanged();
    void changed();
    // Tasks were made from one Return or click (the view plays its cue).
    void made(int count);

private:
    void refresh();
    PlannerStore* planner() const;
    TasksState* tasks() const;
    DailyPlanState* plan() const;
    AIAssistant* assistant() const;
    AIClient* client() const;

    QPointer<Features> m_features;
    QList<QMetaObject::Connection> m_watches;

    QString m_subtitle;
    Card m_card = Card::Empty;
    bool m_hasPlan = false;
    QString m_waitingText;
    QString m_progressText;
    bool m_allDone = false;
    double m_progress = 0;
    bool m_showWrapUp = false;
    PlanRows m_planned;
    PlanRows m_candidates;
    QString m_limitNote;
    QString m_reviewLine;
    PlanRows m_leftOver;
    bool m_promptOn = true;
    bool m_reviewOn = false;
    int m_reviewAt = 1080;
    PlanRows m_today;
    PlanRows m_upcoming;
    PlanRows m_inbox;
    PlanRows m_done;
    PlanRows m_board[3];
    bool m_remindersAllowed = false;
    bool m_showReminders = true;
    bool m_aiEnabled = false;
    bool m_aiReady = false;
    QString m_aiUnavailable;
    bool m_planningDay = false;
    PlanRows m_timeline;
};
