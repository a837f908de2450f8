#pragma once

#include "Base/Published.h"
#include "Modules/Garden/GardenLedger.h"
#include "Modules/Garden/GardenStore.h"
#include "Modules/Garden/GardenStreak.h"
#include "Modules/Garden/Trees.h"

#include <CorvelCore/Calendar.h>

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A finished coding-agent run: its agent kind's raw value and the app it ran in.
struct GardenRun {
    std::string kind;
    std::optional<std::string> origin;
};

// The live garden: one ledger and the streak computed from it. Every change
// goes through here: the ledger is updated and rescored, old days pruned, the
// streak recomputed and the file saved off the GUI thread (when there is a
// store). GUI thread.
class GardenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the garden.")
    Q_PROPERTY(int currentStreak READ currentStreak NOTIFY streakChanged FINAL)
    Q_PROPERTY(int longestStreak READ longestStreak NOTIFY streakChanged FINAL)
    Q_PROPERTY(bool todayGrown READ todayGrown NOTIFY streakChanged FINAL)
public:
    using Clock = std::function<corvel::SysTime()>;

    // Reads the store's file unless a seed (a demonstration garden) is given;
    // a seeded garden is never saved. Without a store nothing is written.
    GardenState(std::unique_ptr<GardenStore> store, corvel::Calendar calendar, Clock clock = {},
                std::optional<GardenLedger> seed = std::nullopt, QObject* parent = nullptr);
    ~GardenState() override;

    const GardenLedger& ledger() const { return m_ledger; }
    const StreakResult& streak() const { return m_streak; }
    const corvel::Calendar& calendar() const { return m_calendar; }
    corvel::SysTime now() const { return m_clock(); }
    // What the load of the file found (fresh without a store or with a seed).
    LoadStatus loadStatus() const { return m_loadStatus; }
    GardenStore* store() const { return m_store.get(); }

    int currentStreak() const { return int(m_streak.current); }
    int longestStreak() const { return int(m_streak.longest); }
    bool todayGrown() const { return m_streak.todayGrown; }

    // Today's goals and points.
    DayProgress progress() const;
    // The species today's tree becomes once it grows.
    TreeSpecies todaySpecies() const;

    // The common tail of every change.
    void commit(bool rescoreToday);
    void recordTasks(std::int64_t done);
    // The runs of one burst in one change, each as GardenRules bounds what a
    // run is credited (a flood of made-up ones adds a few runs and one save).
    void recordRuns(const std::vector<GardenRun>& runs);
    void recordRun(std::string_view kind, const std::optional<std::string>& origin);
    void addActive(corvel::SysTime from, corvel::SysTime to);
    void addFocus(std::int64_t minutes);
    // Changes the goals (targets through GardenGoals::set) and rescores today.
    void editGoals(const std::function<void(GardenGoals&)>& change);
    // Recomputes the streak for a new day, without saving.
    void refreshStreak();

Q_SIGNALS:
    void ledgerChanged();
    void streakChanged();

private:
    void setStreak(StreakResult streak);
    StreakResult computeStreak() const;

    std::unique_ptr<GardenStore> m_store;
    corvel::Calendar m_calendar;
    Clock m_clock;
    GardenLedger m_ledger;
    StreakResult m_streak;
    LoadStatus m_loadStatus = LoadStatus::fresh;
    bool m_seeded = false;
    GardenRules::RunCredit m_runCredit;
};
