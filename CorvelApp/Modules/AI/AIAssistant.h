#pragma once

#include "Modules/AI/AIClient.h"
#include "Modules/AI/AIPlanning.h"
#include "Modules/Integrations/CalendarNext.h"

#include <CorvelCore/Calendar.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DailyPlanState;
class PlannerStore;

// The planning helper behind every AI action of the plan: it runs one job at
// a time, publishes what the job produced (time blocks, picks, a focus
// suggestion, a spoken plan, an evening note, an answer) with a one-line tip,
// and turns every failure into one fixed sentence in that tip. The daily plan
// owns the one instance. A job can be cancelled: its request is aborted and
// whatever comes back late changes nothing (each job carries a generation).
// GUI thread only.
class AIAssistant : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The daily plan makes its assistant.")
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY busyChanged FINAL)
    Q_PROPERTY(QString tip READ tip NOTIFY tipChanged FINAL)
    Q_PROPERTY(QString note READ note NOTIFY noteChanged FINAL)
    Q_PROPERTY(QString answer READ answer NOTIFY answerChanged FINAL)
    Q_PROPERTY(QString voiceSay READ voiceSay NOTIFY voiceChanged FINAL)
public:
    enum class Job { breakdown, voice, coach, plan, suggest, schedule, capture, note, ask };
    Q_ENUM(Job)
    // The running job; `task` is the planner task of a break-down.
    struct Busy {
        Job job = Job::plan;
        QUuid task;
        bool operator==(const Busy&) const = default;
    };
    using Clock = std::function<corvel::SysTime()>;
    using CalendarSource = std::function<corvel::Calendar()>;
    using Meetings = QList<CalendarNext::Event>;

    // The tip when a job has nothing to work on.
    static QString addTasksFirst() { return QStringLiteral("Add a few tasks first."); }

    // Without a client every job fails as switched off. None: the system clock
    // and the session's calendar.
    explicit AIAssistant(AIClient* client, Clock clock = {}, CalendarSource calendar = {},
                         QObject* parent = nullptr);
    ~AIAssistant() override;

    AIClient* client() const { return m_client; }
    const std::optional<Busy>& busy() const { return m_busy; }
    bool isBusy() const { return m_busy.has_value(); }
    QString tip() const { return m_tip; }
    // "slots" of the plan: the time blocks of the last planDay or schedule.
    const std::vector<DaySlot>& daySlots() const { return m_slots; }
    QString note() const { return m_note; }
    QString answer() const { return m_answer; }
    const std::optional<FocusPick>& coach() const { return m_coach; }
    const std::vector<VoicePlanItem>& voiceItems() const { return m_voiceItems; }
    QString voiceSay() const { return m_voiceSay; }

    // MARK: planning jobs

    // Time blocks for the candidates, at most the plan's maxPlanned; in the
    // planning ritual they become the picks.
    QCoro::Task<void> planDay(DailyPlanState& plan, Meetings meetings, corvel::SysTime now);
    // Time blocks for every open task of today's plan (or the first 8 of today).
    QCoro::Task<void> schedule(DailyPlanState& plan, Meetings meetings, corvel::SysTime now);
    // One task to focus on next with a session and break length.
    QCoro::Task<void> coachMe(DailyPlanState& plan, int goalMinutes, Meetings meetings, corvel::SysTime now);
    // The model picks the candidates to plan; they become the picks.
    QCoro::Task<void> suggestPicks(DailyPlanState& plan);
    // A plan from what the user said, one entry per listening turn; true when published.
    QCoro::Task<bool> planFromSpeech(QStringList said, DailyPlanState& plan, Meetings meetings,
                                     corvel::SysTime now);
    // Three made-up spoken plan items on now's day, for screenshots.
    void loadVoiceDemo(corvel::SysTime now);
    // Forgets the spoken plan and its answer.
    void clearVoice() { setVoice({}, {}); }
    // Forgets the coach's suggestion (it was started).
    void clearCoach() { setCoach(std::nullopt); }
    // The proposed block of a task when it starts today.
    std::optional<DaySlot> slot(const TaskRef& ref) const;

    // MARK: task jobs

    // Three to six checklist steps added to a planner task; how many were added.
    QCoro::Task<int> breakDown(QUuid id, PlannerStore& planner);
    // Separate planner tasks from a brain dump; how many were made.
    QCoro::Task<int> capture(QString text, PlannerStore& planner);
    // A short end-of-day note from the day's numbers, into `note`.
    QCoro::Task<void> eveningNote(DailyPlanState& plan);
    // An answer about today's tasks and meetings, into `answer`.
    QCoro::Task<void> ask(QString question, DailyPlanState& plan, Meetings meetings, corvel::SysTime now);

    // Stops the running job: its request is aborted, nothing it would have
    // published is, and the assistant is free at once. The tip stays.
    Q_INVOKABLE void cancel();

    // For the views: each starts the job on the owning plan with its meetings
    // and the current time, without waiting for it (nothing without a plan).
    void setPlan(DailyPlanState* plan) { m_plan = plan; }
    Q_INVOKABLE void startPlanDay();
    Q_INVOKABLE void startSchedule();
    Q_INVOKABLE void startCoach(int goalMinutes);
    Q_INVOKABLE void startSuggest();
    Q_INVOKABLE void startBreakDown(const QString& taskId);
    Q_INVOKABLE void startCapture(const QString& text);
    Q_INVOKABLE void startEveningNote();
    Q_INVOKABLE void startAsk(const QString& question);

    // The system prompts, as sent.
    static QString planDayPrompt(int maxPlanned);
    static QString schedulePrompt();
    static QString coachPrompt();
    static QString voicePrompt();
    static QString breakDownPrompt();
    static QString capturePrompt();
    static QString eveningNotePrompt();
    static QString askPrompt();

Q_SIGNALS:
    void busyChanged();
    void tipChanged();
    void slotsChanged();
    void noteChanged();
    void answerChanged();
    void coachChanged();
    void voiceChanged();

private:
    // One started job: its generation and the ticket that keeps its request alive.
    struct Run {
        quint64 generation = 0;
        QObject* ticket = nullptr;
    };
    // Marks the job running; none while another runs.
    std::optional<Run> start(Busy busy);
    // The job is still the one running (the assistant exists and nothing replaced it).
    static bool current(const QPointer<AIAssistant>& self, const Run& run);
    void finish();
    void fail(const AIClient::Failure& failure);
    QCoro::Task<AIClient::Result> request(QString system, QString user, int maxTokens, QObject* ticket);

    void setBusy(std::optional<Busy> busy);
    void setTip(const QString& tip);
    void setSlots(std::vector<DaySlot> slots);
    void setNote(const QString& note);
    void setAnswer(const QString& answer);
    void setCoach(std::optional<FocusPick> coach);
    void setVoice(std::vector<VoicePlanItem> items, const QString& say);

    QPointer<AIClient> m_client;
    Clock m_clock;
    CalendarSource m_calendar;
    DailyPlanState* m_plan = nullptr;
    std::optional<Busy> m_busy;
    quint64 m_generation = 0;
    std::unique_ptr<QObject> m_ticket;
    QString m_tip;
    std::vector<DaySlot> m_slots;
    QString m_note;
    QString m_answer;
    std::optional<FocusPick> m_coach;
    std::vector<VoicePlanItem> m_voiceItems;
    QString m_voiceSay;
};
