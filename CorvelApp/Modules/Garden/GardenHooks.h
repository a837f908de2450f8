#pragma once

#include <CorvelCore/AgentRegistry.h>
#include <CorvelCore/Calendar.h>

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class DayClock;
class FocusSession;
class GardenState;
class TasksState;

// Today's finished tasks from two sources (reminders and the planner), summed;
// emits each new sum once (repeats are dropped). Lives as long as the hooks.
class DoneTodaySum : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void setReminders(int done);
    void setPlanner(int done);
    int sum() const { return m_reminders + m_planner; }

Q_SIGNALS:
    void sumChanged(int sum);

private:
    void publish();

    int m_reminders = 0;
    int m_planner = 0;
    std::optional<int> m_last;
};

// Connects the garden to what makes it grow. Every hook holds the garden
// weakly and does nothing once it is gone.
namespace GardenHooks {

// Persisting runs: finished focus sessions add their minutes to the day, and
// today's finished reminders feed the day's task count. Installing again
// replaces the earlier task subscription. Returns the sum the planner's
// done-today count is to be fed into (setPlanner) once the planner counts them.
DoneTodaySum& install(GardenState& garden, FocusSession& focus, TasksState& tasks);

// Every run: the focus session's species unlocks follow the garden's longest streak.
void shareStreak(GardenState& garden, FocusSession& focus);

// The usage tracker's active-time callback: an interval the user was active.
std::function<void(corvel::SysTime from, corvel::SysTime to)> activeTime(GardenState& garden);

// The coding agents' runs-finished callback: the runs of one burst, each with
// its agent and the app it ran in, when known (AgentsState::onRunsFinished).
using FinishedRun = std::pair<corvel::AgentKind, std::optional<QString>>;
std::function<void(const std::vector<FinishedRun>& runs)> runsFinished(GardenState& garden);

// On each new day: today's focus counts are recounted and the streak recomputed (without saving).
void followDays(DayClock& clock, GardenState& garden, FocusSession& focus);

} // namespace GardenHooks
