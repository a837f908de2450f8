#pragma once

#include "Base/Published.h"
#include "Modules/AI/AIAssistant.h"
#include "Modules/Focus/FocusEconomy.h"
#include "Modules/Integrations/CalendarNext.h"
#include "Modules/Planner/PlanBook.h"
#include "Modules/Planner/PlanTrigger.h"
#include "Modules/Planner/TodayTasks.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AIClient;
class FocusSession;
class PlannerStore;
class TasksState;

// The daily planning ritual: each day the user picks today's tasks from the
// suggestions (typed, or spoken through planning by voice), the pick is
// written as today's plan, followed through the day (reminders seen completed
// count as done), and the planned-day badge is granted once every planned
// entry is done. It also holds the evening review and the morning prompt's
// bookkeeping. Every change of the book is saved through the plan store when
// there is one (runs that keep files). GUI thread only.
class DailyPlanState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feature states are made by the app.")
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged FINAL)
    Q_PROPERTY(int pickedCount READ pickedCount NOTIFY pickedChanged FINAL)
    Q_PROPERTY(AIAssistant* ai READ aiObject CONSTANT FINAL)
public:
    enum class Mode { none, planning, review, choose, voice };
    Q_ENUM(Mode)

    using Clock = std::function<corvel::SysTime()>;
    using CalendarSource = std::function<corvel::Calendar()>;

    struct Progress {
        int done = 0;
        int total = 0;
        bool operator==(const Progress&) const = default;
    };
    struct Remaining {
        int count = 0;
        QStringList titles;
        bool operator==(const Remaining&) const = default;
    };
    struct ReviewSummary {
        int done = 0;
        int planned = 0;
        int minutes = 0;
        std::vector<PlannedEntry> open;
    };

    // One item of a spoken plan: a task already known (ref), or a new one by title.
    struct VoiceItem {
        std::optional<TaskRef> ref;
        QString title;
    };
    // Planning by voice: the voice planning session's hooks, installed by the
    // app (VoicePlanLink); without them the voice operations keep to what they can do.
    struct Voice {
        std::function<void(DailyPlanState& plan)> start; // listen and understand a spoken plan
        std::function<void()> listen;                    // listen again, adding to it
        std::function<void()> cancel;                    // stop listening
        std::function<std::vector<VoiceItem>()> items;   // what was understood
        std::function<void()> clear;                     // forget what was understood
        std::function<void(const QString& screen)> demo; // show "listening" or "confirm" for screenshots
    };

    // `ai`: the language model the plan's assistant talks to; none: the assistant is switched off.
    DailyPlanState(PlannerStore& planner, TasksState& tasks, FocusSession& focus, std::unique_ptr<PlanStore> store,
                   Clock clock = {}, CalendarSource calendar = {}, AIClient* ai = nullptr, QObject* parent = nullptr);
    ~DailyPlanState() override;

    // MARK: state

    const PlanBook& book() const { return m_book; }
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    const std::vector<TaskRef>& picked() const { return m_picked; }
    int pickedCount() const { return int(m_picked.size()); }
    const QSet<TaskRef>& carry() const { return m_carry; }
    PlanStore* store() const { return m_store.get(); }
    PlannerStore& planner() const { return m_planner; }
    TasksState& tasks() const { return m_tasks; }
    FocusSession& focus() const { return m_focus; }
    // The AI helper's planning jobs, for the life of the plan.
    AIAssistant& ai() { return m_ai; }
    const AIAssistant& ai() const { return m_ai; }
    corvel::SysTime now() const { return m_clock(); }
    corvel::Calendar calendar() const { return m_calendar(); }

    // Today's meetings (the controller provides them); none until then.
    std::function<QList<CalendarNext::Event>()> meetings = [] { return QList<CalendarNext::Event>(); };
    // The planned-day badge was granted (the controller announces it).
    std::function<void(const FocusAchievement&)> onPlannedDay;
    Voice voice;

    // MARK: derived values

    std::optional<DayPlan> todayPlan() const;
    std::vector<TodayItem> items() const;
    std::vector<TaskRef> yesterdayRefs() const;
    std::vector<PlannedEntry> entries(const DayPlan& plan) const;
    bool isDone(const TaskRef& ref, const DayPlan& plan) const;
    std::vector<TodayItem> candidates() const;
    std::vector<TaskRef> defaultPicks() const;
    Progress progress() const;
    Remaining remainingToday() const;

    // MARK: planning

    void beginPlanning();
    void togglePick(const TaskRef& ref);
    void setPicks(const std::vector<TaskRef>& refs);
    // A new planner task from a typed line, due today unless it names a day; picked. False for blank text.
    bool addNew(const QString& text);
    // Writes today's plan from the picks and closes the ritual.
    void commitPicked();
    void cancelPlanning();
    // Records planned reminders seen completed; grants the planned-day badge once all is done.
    void evaluate();
    // The morning prompt's rule for this event; records the prompt when it says yes.
    bool shouldAsk(PlanEvent event, bool signedIn, bool focusRunning, bool commandOrVoiceOpen);
    // "Later": the prompt may come back in two hours.
    void snooze();

    // MARK: planning by voice

    void beginVoice();
    void editVoice();
    void confirmVoice();
    void typeInstead();

    // MARK: the evening review

    ReviewSummary reviewSummary() const;
    int focusMinutesToday() const;
    void beginReview();
    void toggleCarry(const TaskRef& ref);
    void finishReview();
    // The review is on, today has a plan with tasks and no review, it was not
    // offered today, and the wall clock has reached the chosen time.
    bool reviewDue() const;
    void markReviewAsked();
    void setReviewAt(int minutes);
    // The settings' switches: the morning prompt and the evening review.
    void setPromptOn(bool on);
    void setReviewOn(bool on);

    // MARK: demonstrations

    void loadDemo();
    void showDemo(const QString& name);

Q_SIGNALS:
    void modeChanged();
    void bookChanged();
    void pickedChanged();
    void carryChanged();
    // Anything the plan's views show changed: the book, the picks, or the
    // planner's tasks, the reminders or the focus session they read.
    void changed();

private:
    AIAssistant* aiObject() { return &m_ai; }
    void commit(const std::vector<TaskRef>& refs);
    void save();
    void setBook(PlanBook book);
    void setPicked(std::vector<TaskRef> picked);
    void setCarry(QSet<TaskRef> carry);
    std::optional<TodayItem> item(const TaskRef& ref) const;
    std::vector<TaskRef> openRefsOfToday() const;
    std::optional<TaskRef> createTask(const QString& text);
    std::string todayKey() const;

    PlannerStore& m_planner;
    TasksState& m_tasks;
    FocusSession& m_focus;
    std::unique_ptr<PlanStore> m_store;
    Clock m_clock;
    CalendarSource m_calendar;
    PlanBook m_book;
    Mode m_mode = Mode::none;
    std::vector<TaskRef> m_picked;
    QSet<TaskRef> m_carry;
    AIAssistant m_ai;
};
