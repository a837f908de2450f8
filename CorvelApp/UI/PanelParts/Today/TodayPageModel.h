#pragma once

#include "Base/Delays.h"
#include "Modules/AI/AIClient.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Integrations/CalendarNext.h"
#include "Modules/Media/MediaState.h"
#include "Modules/Planner/DailyPlanState.h"
#include "Modules/Planner/PlannerStore.h"
#include "Modules/Tasks/TasksState.h"
#include "Modules/Weather/WeatherState.h"
#include "UI/PanelParts/Today/TodayRules.h"

#include <QAbstractListModel>
#include <QColor>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// The today page's view model: the rows of today's tasks it shows (a list
// model), the plan row, the focus chip, the next meeting, the weather chip
// and the music flag, read from the feature states at the model's clock, and
// the page's actions. A ticked row is checked at once and completed 0.45 s
// later, and only when the task is still open then. GUI thread only.
class TodayPageModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DailyPlanState* plan READ plan WRITE setPlan NOTIFY inputsChanged FINAL)
    Q_PROPERTY(PlannerStore* planner READ planner WRITE setPlanner NOTIFY inputsChanged FINAL)
    Q_PROPERTY(TasksState* tasks READ tasks WRITE setTasks NOTIFY inputsChanged FINAL)
    Q_PROPERTY(CalendarNext* calendar READ calendar WRITE setCalendar NOTIFY inputsChanged FINAL)
    Q_PROPERTY(FocusSession* focus READ focus WRITE setFocus NOTIFY inputsChanged FINAL)
    Q_PROPERTY(MediaState* media READ media WRITE setMedia NOTIFY inputsChanged FINAL)
    Q_PROPERTY(WeatherState* weather READ weather WRITE setWeather NOTIFY inputsChanged FINAL)
    Q_PROPERTY(AIClient* ai READ ai WRITE setAi NOTIFY inputsChanged FINAL)
    // The vertical space between the page's blocks.
    Q_PROPERTY(double gap READ gap WRITE setGap NOTIFY changed FINAL)

    Q_PROPERTY(bool music READ music NOTIFY changed FINAL)
    Q_PROPERTY(int capacity READ capacity NOTIFY changed FINAL)
    Q_PROPERTY(double tasksCardHeight READ tasksCardHeight NOTIFY changed FINAL)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY changed FINAL)
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY changed FINAL)
    Q_PROPERTY(QString moreText READ moreText NOTIFY changed FINAL)

    Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY changed FINAL)
    Q_PROPERTY(QString planCountText READ planCountText NOTIFY changed FINAL)
    Q_PROPERTY(double planProgress READ planProgress NOTIFY changed FINAL)
    Q_PROPERTY(double planRingTrim READ planRingTrim NOTIFY changed FINAL)

    Q_PROPERTY(bool focusIdle READ focusIdle NOTIFY changed FINAL)
    Q_PROPERTY(QString plantTitle READ plantTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString plantHelp READ plantHelp NOTIFY changed FINAL)
    Q_PROPERTY(QString focusClock READ focusClock NOTIFY changed FINAL)
    Q_PROPERTY(bool focusPaused READ focusPaused NOTIFY changed FINAL)

    Q_PROPERTY(bool calendarAllowed READ calendarAllowed NOTIFY changed FINAL)
    Q_PROPERTY(bool hasMeeting READ hasMeeting NOTIFY changed FINAL)
    Q_PROPERTY(QString meetingTitle READ meetingTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString meetingTime READ meetingTime NOTIFY changed FINAL)
    Q_PROPERTY(QColor meetingTimeColor READ meetingTimeColor NOTIFY changed FINAL)
    Q_PROPERTY(QColor meetingColor READ meetingColor NOTIFY changed FINAL)
    Q_PROPERTY(bool meetingJoin READ meetingJoin NOTIFY changed FINAL)

    Q_PROPERTY(bool hasWeather READ hasWeather NOTIFY changed FINAL)
    Q_PROPERTY(QString weatherSymbol READ weatherSymbol NOTIFY changed FINAL)
    Q_PROPERTY(QString weatherTemperature READ weatherTemperature NOTIFY changed FINAL)
    Q_PROPERTY(QString weatherHelp READ weatherHelp NOTIFY changed FINAL)
    Q_PROPERTY(QString weatherName READ weatherName NOTIFY changed FINAL)
public:
    enum Role { KeyRole = Qt::UserRole + 1, TitleRole, DueTextRole, OverdueRole, TintRole, CheckedRole };

    using Clock = std::function<corvel::SysTime()>;
    using CalendarSource = std::function<corvel::Calendar()>;
    using OpenLink = std::function<bool(const QUrl&)>;

    // The pause between a tick and the completion, so the row is seen checked first.
    static constexpr double completionDelay = 0.45;

    explicit TodayPageModel(QObject* parent = nullptr);
    // Completions still waiting run now: the user asked for them.
    ~TodayPageModel() override;

    // For tests and the app: the clock and calendar the texts use, the delays
    // of the completion, and what opens a link or the calendar application.
    void setClock(Clock clock, CalendarSource calendar);
    void setDelays(Delays* delays) { m_delays = delays ? delays : m_ownDelays.get(); }
    void setOpeners(OpenLink openLink, std::function<void()> openCalendar);

    DailyPlanState* plan() const { return m_plan; }
    void setPlan(DailyPlanState* plan);
    PlannerStore* planner() const { return m_planner; }
    void setPlanner(PlannerStore* planner);
    TasksState* tasks() const { return m_tasks; }
    void setTasks(TasksState* tasks);
    CalendarNext* calendar() const { return m_calendar; }
    void setCalendar(CalendarNext* calendar);
    FocusSession* focus() const { return m_focus; }
    void setFocus(FocusSession* focus);
    MediaState* media() const { return m_media; }
    void setMedia(MediaState* media);
    WeatherState* weather() const { return m_weather; }
    void setWeather(WeatherState* weather);
    AIClient* ai() const { return m_ai; }
    void setAi(AIClient* ai);
    double gap() const { return m_gap; }
    void setGap(double gap);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Today's items (the plan state's merged list) as the rows are made of them.
    const std::vector<TodayItem>& items() const { return m_items; }
    bool checked(const QString& key) const { return m_checked.contains(key); }

    bool music() const;
    int capacity() const { return TodayRules::capacity(music()); }
    double tasksCardHeight() const { return TodayRules::heights(music(), m_gap).tasksCard; }
    int itemCount() const { return int(m_items.size()); }
    int hiddenCount() const { return TodayRules::taskSlots(itemCount(), capacity()).hidden; }
    QString moreText() const { return TodayRules::moreText(hiddenCount()); }

    bool hasPlan() const;
    QString planCountText() const;
    double planProgress() const;
    double planRingTrim() const { return TodayRules::ringTrim(planProgress()); }

    bool focusIdle() const;
    QString plantTitle() const;
    QString plantHelp() const;
    QString focusClock() const;
    bool focusPaused() const;

    bool calendarAllowed() const;
    bool hasMeeting() const { return m_meeting.has_value(); }
    QString meetingTitle() const { return m_meeting ? m_meeting->title : QString(); }
    QString meetingTime() const { return m_meetingLine.time; }
    QColor meetingTimeColor() const;
    QColor meetingColor() const { return m_meeting ? m_meeting->color : QColor(); }
    bool meetingJoin() const { return m_meeting && m_meetingLine.join; }

    bool hasWeather() const;
    QString weatherSymbol() const;
    QString weatherTemperature() const;
    QString weatherHelp() const;
    QString weatherName() const;

    // Reads the clock again (the page's once-a-second timeline).
    Q_INVOKABLE void tick();
    // "Plan your day": the choice of typing or talking when the AI helper can
    // run, else typed planning.
    Q_INVOKABLE void planDay();
    Q_INVOKABLE void startFocus();
    Q_INVOKABLE void requestCalendar();
    Q_INVOKABLE void openCalendar();
    Q_INVOKABLE void join();
    // The check of a row: false when it was already ticked.
    Q_INVOKABLE bool check(const QString& key);
    // Flips the shown state at once, then asks the player.
    Q_INVOKABLE void playPause();

Q_SIGNALS:
    void inputsChanged();
    void changed();
    // A sound cue the page plays ("success").
    void cueWanted(const QString& cue);

private:
    void follow(QObject* source, QList<QMetaObject::Connection>& connections);
    void reload();
    void updateRows(std::vector<TodayItem> rows);
    void refreshMeeting();
    void complete(const QString& key);
    void uncheck(const QString& key);
    int rowOf(const QString& key) const;
    corvel::SysTime now() const { return m_clock(); }

    QPointer<DailyPlanState> m_plan;
    QPointer<PlannerStore> m_planner;
    QPointer<TasksState> m_tasks;
    QPointer<CalendarNext> m_calendar;
    QPointer<FocusSession> m_focus;
    QPointer<MediaState> m_media;
    QPointer<WeatherState> m_weather;
    QPointer<AIClient> m_ai;
    std::map<QObject*, QList<QMetaObject::Connection>> m_connections;
    double m_gap = 6;

    Clock m_clock;
    CalendarSource m_calendarSource;
    std::unique_ptr<Delays> m_ownDelays;
    Delays* m_delays = nullptr;
    OpenLink m_openLink;
    std::function<void()> m_openCalendar;

    std::vector<TodayItem> m_items; // all of today's items
    std::vector<TodayItem> m_rows;  // the first of them, those shown as rows
    QSet<QString> m_checked;
    std::map<QString, std::unique_ptr<Delays::Pending>> m_pending;
    std::optional<CalendarNext::Event> m_meeting;
    TodayRules::MeetingLine m_meetingLine;
};
