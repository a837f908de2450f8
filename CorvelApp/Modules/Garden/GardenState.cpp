/*
 * Holds one garden ledger and the streak derived from it, and sends every change through commit.
 * The constructor takes either a seed or the ledger the store loads, prunes a loaded ledger with
 * the clock, and computes the first streak. Each record, add or edit method changes the ledger and
 * then calls commit. commit optionally rescores today, prunes, emits ledgerChanged, recomputes the
 * streak and saves, except when the garden is seeded or has no store. refreshStreak only
 * recomputes the streak.
 */
#include "Modules/Garden/GardenState.h"

GardenState::GardenState(std::unique_ptr<GardenStore> store, corvel::Calendar calendar, Clock clock,
                         std::optional<GardenLedger> seed, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_calendar(std::move(calendar)), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return std::chrono::system_clock::now(); };
    if (seed) {
        m_ledger = std::move(*seed);
        // m_seeded makes commit skip every save, so a seeded ledger never reaches the store's
        // file.
        m_seeded = true;
    } else if (m_store) {
        GardenStore::Load load = m_store->load();
        // The status is kept even when no ledger came back, for example for an unreadable file.
        m_loadStatus = load.status;
        if (load.ledger) {
            m_ledger = std::move(*load.ledger);
            m_ledger.prune(m_clock(), m_calendar); // nothing is written at load
        }
    }
    m_streak = computeStreak();
}

GardenState::~GardenState() = default;

StreakResult GardenState::computeStreak() const
{
    // A day counts as grown at 100 points or more.
    return GardenStreak::compute(m_ledger.points(), m_clock(), m_calendar, 100);
}

void GardenState::setStreak(StreakResult streak)
{
    // streakChanged is emitted only when assignIfChanged reports that the new result differs from
    // the stored one.
    if (assignIfChanged(m_streak, std::move(streak)))
        Q_EMIT streakChanged();
}

DayProgress GardenState::progress() const
{
    return GardenRules::progress(m_ledger.rollup(m_clock(), m_calendar), m_ledger.goals);
}

TreeSpecies GardenState::todaySpecies() const
{
    // Before today has grown, the species looks one day ahead: a current streak of 2 with today
    // not grown asks for 3 and gets pine.
    return TreeSpeciesTable::forStreak(m_streak.current + (m_streak.todayGrown ? 0 : 1));
}

void GardenState::commit(bool rescoreToday)
{
    const corvel::SysTime now = m_clock();
    if (rescoreToday)
        m_ledger.rescore(now, m_calendar);
    // Pruning runs after the rescore, so both use the same now.
    m_ledger.prune(now, m_calendar);
    Q_EMIT ledgerChanged();
    setStreak(computeStreak());
    // save takes its ledger by value, so the queued write works on a copy of m_ledger.
    if (m_store && !m_seeded)
        m_store->save(m_ledger);
}

void GardenState::recordTasks(std::int64_t done)
{
    // The task count only rises: if today's rollup already holds done or more, nothing changes and
    // nothing is saved.
    if (m_ledger.rollup(m_clock(), m_calendar).tasks >= done)
        return;
    m_ledger.setTasks(done, m_clock(), m_calendar);
    commit(false);
}

void GardenState::recordRuns(const std::vector<GardenRun>& runs)
{
    const corvel::SysTime now = m_clock();
    bool counted = false;
    for (const GardenRun& run : runs) {
        // Runs are credited until the credit refuses one; that run and every later run in the
        // burst are dropped.
        if (!m_runCredit.take(now))
            break;
        // addRun is called before the || so it runs even once counted is already true.
        counted = m_ledger.addRun(run.kind, run.origin, now, m_calendar) || counted;
    }
    if (counted)
        commit(false);
}

void GardenState::recordRun(std::string_view kind, const std::optional<std::string>& origin)
{
    recordRuns({GardenRun{std::string(kind), origin}});
}

void GardenState::addActive(corvel::SysTime from, corvel::SysTime to)
{
    m_ledger.addActive(from, to, m_calendar);
    commit(false);
}

void GardenState::addFocus(std::int64_t minutes)
{
    m_ledger.addFocus(minutes, m_clock(), m_calendar);
    commit(false);
}

void GardenState::editGoals(const std::function<void(GardenGoals&)>& change)
{
    change(m_ledger.goals);
    // Goal edits pass true so today's points are rescored against the new goals before pruning.
    commit(true);
}

void GardenState::refreshStreak()
{
    setStreak(computeStreak());
}
