/*
 * Implements GardenCards. setGarden subscribes to the garden's ledger and streak signals, and each
 * signal, like construction and every change of garden, runs refresh(). refresh() recomputes every
 * text and figure through GardenCardText, refills the five CardRows lists and then emits changed
 * once. step() and setGoalOn() write through GardenState::editGoals and do not call refresh
 * themselves, so the cards change only when the garden signals. Without a garden, refresh uses an
 * empty ledger, no streak, default progress and the oak.
 */
#include "UI/Main/Home/GardenCards.h"

#include "UI/Kit/Garden/PlantDrawing.h"
#include "UI/Main/Home/DayFormat.h"
#include "UI/Main/Home/GardenCardText.h"

#include "Modules/Garden/GardenState.h"

using namespace GardenCardText;

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// These role names fix each list's roles for its lifetime. They must match the keys refresh() puts
// in each row's map, because CardRows looks values up by these names.
GardenCards::GardenCards(QObject* parent)
    : QObject(parent), m_goals(new CardRows({"kind", "title", "valueText", "done", "value", "target"}, this)),
      m_editor(new CardRows({"kind", "title", "on", "stepper"}, this)),
      m_badges(new CardRows({"days", "earned", "help"}, this)),
      m_days(new CardRows({"key", "status", "species", "isToday", "tip"}, this)),
      m_collection(new CardRows({"species", "name", "unlocked", "caption"}, this))
{
    // Runs once with no garden, so every property and list holds defined values from the start.
    refresh();
}

void GardenCards::setGarden(GardenState* garden)
{
    if (m_garden == garden)
        return;
    // Drops every connection from the old garden to this object, so its later signals no longer
    // refresh these cards.
    if (m_garden)
        disconnect(m_garden, nullptr, this, nullptr);
    m_garden = garden;
    if (m_garden) {
        connect(m_garden, &GardenState::ledgerChanged, this, &GardenCards::refresh);
        connect(m_garden, &GardenState::streakChanged, this, &GardenCards::refresh);
    }
    // Refreshes before gardenChanged, so bindings that react to the new garden already read its
    // values.
    refresh();
    Q_EMIT gardenChanged();
}

void GardenCards::step(int kind, int direction)
{
    // Kinds outside 0 to 3 are ignored before the int is cast to GardenGoalKind.
    if (!m_garden || kind < 0 || kind > 3)
        return;
    const auto goal = GardenGoalKind(kind);
    // The new target starts from the ledger's stored one, and stepped() keeps it inside the kind's
    // range.
    const std::int64_t target = stepped(goal, m_garden->ledger().goals.target(goal), direction);
    m_garden->editGoals([&](GardenGoals& goals) { goals.set(goal, target); });
}

void GardenCards::setGoalOn(int kind, bool on)
{
    if (!m_garden || kind < 0 || kind > 3)
        return;
    m_garden->editGoals([&](GardenGoals& goals) { goals.setOn(GardenGoalKind(kind), on); });
}

double GardenCards::goalBar(double value, double target, double width)
{
    // QML passes numbers as doubles, so the target is truncated toward zero into an integer.
    return GardenCardText::goalBar(value, std::int64_t(target), width);
}

void GardenCards::refresh()
{
    // These locals serve when there is no garden. They live to the end of refresh, so the
    // references bound to them stay valid.
    GardenLedger empty;
    StreakResult noStreak;
    const GardenLedger& ledger = m_garden ? m_garden->ledger() : empty;
    const StreakResult& streak = m_garden ? m_garden->streak() : noStreak;
    const DayProgress progress = m_garden ? m_garden->progress() : DayProgress{};
    const TreeSpecies species = m_garden ? m_garden->todaySpecies() : TreeSpecies::oak;

    m_hasHistory = ledger.hasHistory();
    m_points = progress.points;
    m_stage = PlantStages::raw(PlantStages::forPoints(progress.points));
    m_species = TreeSpeciesTable::raw(species);
    m_fresh = GardenCardText::fresh(m_hasHistory, m_points);
    m_title = heroTitle(m_points, m_fresh);
    m_planted = GardenCardText::planted(m_points, m_fresh);
    m_growthLine = GardenCardText::growthLine(m_points, species);
    // Without a garden, the nudge is worded as if it were noon.
    const int hour = m_garden ? m_garden->calendar().components(m_garden->now()).hour : 12;
    const std::vector<GardenGoalKind> active = ledger.goals.active();
    m_nudge = qs(GardenCopy::nudge(progress, streak.current, hour, !active.empty(), m_hasHistory));

    std::vector<QVariantMap> goals;
    for (const GoalProgress& goal : progress.goals)
        goals.push_back({{QStringLiteral("kind"), int(goal.kind)},
                         {QStringLiteral("title"), goalTitle(goal.kind)},
                         {QStringLiteral("valueText"), valueText(goal)},
                         {QStringLiteral("done"), goal.value >= double(goal.target)},
                         {QStringLiteral("value"), goal.value},
                         {QStringLiteral("target"), double(goal.target)}});
    m_goals->set(std::move(goals));
    std::vector<QVariantMap> editor;
    // The editor lists every kind, on or off, while the goals list holds only the goals today's
    // progress carries.
    for (const GardenGoalKind kind : GardenGoalKinds::all)
        editor.push_back({{QStringLiteral("kind"), int(kind)},
                          {QStringLiteral("title"), goalTitle(kind)},
                          {QStringLiteral("on"), ledger.goals.isOn(kind)},
                          {QStringLiteral("stepper"), stepperText(kind, ledger.goals.target(kind))}});
    m_editor->set(std::move(editor));
    m_footnote = goalFootnote(int(active.size()));

    m_current = int(streak.current);
    m_longestText = daysText(streak.longest);
    const Milestone next = milestone(streak.current);
    m_allReached = next.allReached;
    m_milestoneTitle = next.title;
    m_milestoneRemaining = next.remaining;
    m_milestoneFraction = next.fraction;
    m_milestoneUnlocks = next.unlocks;
    m_rainTitle = GardenCardText::rainTitle(streak.rainReadyIn);
    m_rainDetail = GardenCardText::rainDetail(streak.rainReadyIn);
    std::vector<QVariantMap> badges;
    for (const int days : GardenMilestones::all) {
        // Badges go by the longest streak, not the current one, so an earned badge stays after a
        // streak breaks.
        const bool earned = streak.longest >= days;
        badges.push_back({{QStringLiteral("days"), days},
                          {QStringLiteral("earned"), earned},
                          {QStringLiteral("help"), badgeHelp(days, earned)}});
    }
    m_badges->set(std::move(badges));

    std::vector<QVariantMap> cells;
    int grown = 0;
    // Without a garden there is no clock or calendar, so the grid stays empty and the count line
    // reads "Nothing planted yet".
    if (m_garden) {
        // One formatter per refresh serves every tip in the grid.
        const DayFormat format(m_garden->calendar(), "EEEdMMM");
        for (const Day& day : recentDays(m_garden->now(), m_garden->calendar())) {
            const auto status = streak.statuses.find(day.key);
            // A day with no status in the streak shows as empty.
            const DayStatus s = status == streak.statuses.end() ? DayStatus::empty : status->second;
            grown += s == DayStatus::grown ? 1 : 0;
            const auto length = streak.lengthOn.find(day.key);
            const auto rollup = ledger.days.find(day.key);
            // Each cell's species follows the streak length on that day, or 0 when the day has no
            // entry.
            cells.push_back(
                {{QStringLiteral("key"), QString::fromStdString(day.key)},
                 {QStringLiteral("status"), int(s)},
                 {QStringLiteral("species"), TreeSpeciesTable::raw(TreeSpeciesTable::forStreak(
                                                 length == streak.lengthOn.end() ? 0 : length->second))},
                 {QStringLiteral("isToday"), day.isToday},
                 {QStringLiteral("tip"),
                  dayTip(format(day.date), s, rollup == ledger.days.end() ? nullptr : &rollup->second)}});
        }
    }
    m_days->set(std::move(cells));
    m_countLine = GardenCardText::countLine(grown);
    std::vector<QVariantMap> collection;
    for (const TreeSpecies tree : TreeSpeciesTable::all)
        collection.push_back({{QStringLiteral("species"), TreeSpeciesTable::raw(tree)},
                              {QStringLiteral("name"), PlantDrawing::speciesName(tree)},
                              {QStringLiteral("unlocked"), unlockedInCollection(tree, streak.longest)},
                              {QStringLiteral("caption"), collectionCaption(tree, streak.longest)}});
    m_collection->set(std::move(collection));
    // One changed signal covers every scalar property; the lists have already signalled through
    // their own models.
    Q_EMIT changed();
}
