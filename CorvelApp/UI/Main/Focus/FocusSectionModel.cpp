/*
 * Turns the focus session and its book into the flat values and row lists that the Focus section's
 * QML reads, and passes the section's taps on to the session's operations. Every change goes to
 * FocusSession. The model then rebuilds through refresh(), either called directly or fired by one
 * of the session signals connected in setFocus. refresh() runs refreshTimer() for the timer card
 * and today line, then refreshBook() for the period cards, history, tags, shop and badges, and
 * then emits changed(). tick() redoes only the timer part. View-only state lives here and not in
 * the book: stopwatch mode, the period, showAll, and the two armed confirmations.
 */
#include "UI/Main/Focus/FocusSectionModel.h"

#include "UI/Kit/Garden/PlantDrawing.h"
#include "UI/Kit/Garden/GardenTone.h"
#include "UI/Kit/Tokens/Palette.h"
#include "UI/Main/Focus/FocusCard.h"
#include "UI/Main/Focus/FocusFigures.h"
#include "UI/Main/Home/DayFormat.h"

#include "Modules/Focus/AmbientSound.h"
#include "Modules/Focus/FocusEconomy.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Focus/FocusStats.h"
#include "Modules/Focus/StopConfirm.h"

#include <CorvelCore/CommandParser.h>

#include <algorithm>

using namespace FocusFigures;

namespace {

// Negative seconds are clamped to zero before formatting, so a session past its end reads as the
// zero clock, not as a negative time.
QString clockText(double seconds)
{
    return QString::fromStdString(corvel::CommandParser::clock(std::max(seconds, 0.0)));
}

// Maps the QML period index to a StatsPeriod: 0 is day, 2 is month, 3 is year, and 1 or any other
// value is week, which matches the default m_period of 1.
StatsPeriod periodOf(int raw)
{
    switch (raw) {
    case 0:
        return StatsPeriod::day;
    case 2:
        return StatsPeriod::month;
    case 3:
        return StatsPeriod::year;
    default:
        return StatsPeriod::week;
    }
}

// Record ids become brace-less text. The history rows, the value QML passes back to deleteRecord,
// and m_deleteArmed all use this form, so the comparisons depend on it staying the same.
QString idOf(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

} // namespace

// The initializers rely on the header's declaration order: m_ownDelays comes before m_delays,
// which comes before m_stop, so the StopConfirm is built on a Delays that already exists. The
// CardRows are parented to this model and are freed through QObject.
FocusSectionModel::FocusSectionModel(QObject* parent)
    : QObject(parent), m_ownDelays(std::make_unique<TimerDelays>()), m_delays(m_ownDelays.get()),
      m_stop(std::make_unique<StopConfirm>(*m_delays, 3)),
      m_tags(new CardRows({"id", "name", "color", "selected"}, this)),
      m_buttons(new CardRows({"key", "title", "symbol", "style"}, this)),
      m_forest(new CardRows({"id", "withered", "stage", "species", "tip", "spoken"}, this)),
      m_tagTotals(new CardRows({"name", "minutes", "fraction", "color"}, this)),
      m_history(new CardRows({"id", "kind", "stage", "species", "timeLine", "hasTag", "tagName", "tagColor",
                              "outcome", "note", "focused", "coins", "deleteArmed"},
                             this)),
      m_tagRows(new CardRows({"id", "name", "color", "archived"}, this)),
      m_shop(
          new CardRows({"species", "name", "owned", "current", "canBuy", "status", "price", "unlock"}, this)),
      m_badges(new CardRows({"id", "title", "earned", "detail"}, this))
{
    // Arming or disarming the give-up button changes the buttons, so each change rebuilds the
    // card. The first refresh runs with no session, which fills in the ready words and empty rows.
    connect(m_stop.get(), &StopConfirm::armedChanged, this, &FocusSectionModel::refresh);
    refresh();
}

FocusSectionModel::~FocusSectionModel() = default;

// Assigning to m_stop destroys the old StopConfirm, and its connection with it, before m_ownDelays
// is released. This way no StopConfirm outlives the Delays it was built on. Any armed give-up
// state is lost. From here on m_delays points at the caller's object, which must outlive this
// model.
void FocusSectionModel::setDelays(Delays& delays)
{
    m_delays = &delays;
    m_stop = std::make_unique<StopConfirm>(*m_delays, 3);
    connect(m_stop.get(), &StopConfirm::armedChanged, this, &FocusSectionModel::refresh);
    m_ownDelays.reset();
}

// m_focus is a QPointer, so a destroyed session reads as null and every method falls into its
// no-session branch. Setting the same session again returns before refresh and focusChanged.
void FocusSectionModel::setFocus(FocusSession* focus)
{
    if (m_focus == focus)
        return;
    // Drops every connection from the old session to this model, so its signals stop triggering
    // refresh.
    if (m_focus)
        disconnect(m_focus, nullptr, this, nullptr);
    m_focus = focus;
    if (m_focus) {
        // Each of these nine signals triggers a full refresh. A session change that emits none of
        // them shows only at the next refresh; tick() redraws only the timer card, not the book
        // cards.
        for (const auto signal :
             {&FocusSession::phaseChanged, &FocusSession::endDateChanged,
              &FocusSession::pausedRemainingChanged, &FocusSession::sessionsTodayChanged,
              &FocusSession::minutesTodayChanged, &FocusSession::needsResumeChanged,
              &FocusSession::loadedChanged, &FocusSession::bookChanged, &FocusSession::runningChanged})
            connect(m_focus, signal, this, &FocusSectionModel::refresh);
    }
    refresh();
    Q_EMIT focusChanged();
}

// The mode affects only the next tree and the idle dial; a running session keeps its own stopwatch
// flag, read in refreshTimer.
void FocusSectionModel::setStopwatchMode(bool on)
{
    if (m_stopwatch == on)
        return;
    m_stopwatch = on;
    refresh();
}

void FocusSectionModel::setPeriod(int period)
{
    // Out-of-range input is clamped before the comparison, e.g. 7 becomes 3 (year) and -2 becomes
    // 0 (day).
    const int value = std::clamp(period, 0, 3);
    if (m_period == value)
        return;
    m_period = value;
    // Another period collapses the history again.
    m_showAll = false;
    refresh();
}

void FocusSectionModel::setShowAll(bool on)
{
    if (m_showAll == on)
        return;
    m_showAll = on;
    refresh();
}

// Copies FocusFigures' tint list into a QStringList for the CONSTANT tints property.
QStringList FocusSectionModel::tints() const
{
    QStringList out;
    for (const QString& tint : FocusFigures::tints())
        out << tint;
    return out;
}

int FocusSectionModel::goalMinutes() const
{
    // With no session, the settings getters return fixed fallbacks: a 120-minute goal, 5- and
    // 15-minute breaks, sound "off", no auto break and volume 0.5.
    return m_focus ? m_focus->dailyGoalMinutes() : 120;
}

int FocusSectionModel::breakMinutes() const
{
    return m_focus ? m_focus->shortBreakMinutes() : 5;
}

int FocusSectionModel::longBreakMinutes() const
{
    return m_focus ? m_focus->longBreakMinutes() : 15;
}

bool FocusSectionModel::autoBreak() const
{
    return m_focus && m_focus->book().prefs.autoBreak;
}

QString FocusSectionModel::sound() const
{
    return m_focus ? m_focus->book().prefs.sound : QStringLiteral("off");
}

QString FocusSectionModel::soundTitle() const
{
    return FocusFigures::soundTitle(sound());
}

double FocusSectionModel::volume() const
{
    return m_focus ? m_focus->volume() : 0.5;
}

QVariantList FocusSectionModel::reminders() const
{
    QVariantList out;
    if (m_focus)
        for (const int minute : m_focus->book().prefs.reminders)
            out << minute;
    return out;
}

void FocusSectionModel::press(const QString& key)
{
    // With no session nothing happens, not even a refresh. With a session, every key, unknown ones
    // included, ends in refresh().
    if (!m_focus)
        return;
    FocusSession& f = *m_focus;
    if (key == QStringLiteral("plant")) {
        const FocusBook& book = f.book();
        // The stored species is used only when it is owned given the longest streak and the
        // purchases; otherwise the tree is an oak. longestStreak is tested before it is called,
        // and an unset one counts as a streak of 0.
        TreeSpecies species = TreeSpeciesTable::fromRawOrOak(book.prefs.species);
        if (!FocusEconomy::owns(species, f.longestStreak ? f.longestStreak() : 0, book.bought))
            species = TreeSpecies::oak;
        const bool deep = book.prefs.deepByDefault;
        // The condition groups as (deep && f.deepStrict), so a session that is not deep, or an
        // unset deepStrict, plants non-strict.
        const bool strict = deep && f.deepStrict ? f.deepStrict() : false;
        // Mended: the length planted is the length shown, by the same rule.
        f.plant(FocusCard::plantMinutes(book.prefs.minutes),
                m_stopwatch ? FocusMode::stopwatch : FocusMode::timer, book.prefs.lastTagID, species,
                std::nullopt, deep, strict);
    } else if (key == QStringLiteral("pause")) {
        f.togglePause();
    } else if (key == QStringLiteral("finish")) {
        f.finishStopwatch();
    } else if (key == QStringLiteral("cancel")) {
        f.cancel();
    } else if (key == QStringLiteral("giveUp")) {
        // Giving up goes through the StopConfirm, which decides between arming and stopping. Its
        // armedChanged signal also refreshes the card.
        m_stop->tap(f);
    } else if (key == QStringLiteral("skip")) {
        f.skip();
    } else if (key == QStringLiteral("resume")) {
        f.resume();
    } else if (key == QStringLiteral("end")) {
        f.endInterrupted();
    }
    refresh();
}

void FocusSectionModel::setMinutes(int minutes)
{
    // An unchanged length returns before writing anything. refresh() is not called here.
    if (!m_focus || m_focus->book().prefs.minutes == minutes)
        return;
    m_focus->setFocusMinutes(minutes); // writes "focus.focusMinutes" too
}

int FocusSectionModel::dialMinutes(double x, double y, double size)
{
    return FocusCard::dialMinutes(x, y, size);
}

void FocusSectionModel::adjustMinutes(int direction)
{
    // The new length comes from FocusCard::adjusted applied to the stored minutes, then goes
    // through setMinutes' equality check.
    if (m_focus)
        setMinutes(FocusCard::adjusted(m_focus->book().prefs.minutes, direction));
}

void FocusSectionModel::selectTag(const QString& id)
{
    if (m_focus)
        m_focus->setTag(id);
}

void FocusSectionModel::editNote(const QString& id, const QString& text)
{
    if (m_focus)
        m_focus->editNote(QUuid::fromString(id), text);
}

void FocusSectionModel::deleteRecord(const QString& id)
{
    if (!m_focus)
        return;
    // Mended: as everywhere in the app, deleting asks for a second tap.
    if (m_deleteArmed != id) {
        m_deleteArmed = id;
        // The new Pending replaces any earlier one held for a previous record. The lambda captures
        // this, and the Pending is owned by this model.
        m_deleteDisarm = m_delays->after(3, [this] { disarmDelete(); });
        refresh();
        return;
    }
    // The pending disarm is released and the arm cleared before the delete, so the rebuilt history
    // shows no armed row.
    m_deleteDisarm.reset();
    m_deleteArmed.clear();
    m_focus->deleteRecord(QUuid::fromString(id));
    refresh();
}

void FocusSectionModel::disarmDelete()
{
    m_deleteDisarm.reset();
    // The timer may fire after the arm was already cleared; in that case there is nothing to
    // redraw and the refresh is skipped.
    if (m_deleteArmed.isEmpty())
        return;
    m_deleteArmed.clear();
    refresh();
}

bool FocusSectionModel::addTag(const QString& name)
{
    if (!m_focus)
        return false;
    // The tint is picked by the number of tags already in the book, archived ones included.
    // Returns true only when the session hands back a tag.
    return m_focus->addTag(name, tintFor(m_focus->book().tags.size())).has_value();
}

void FocusSectionModel::renameTag(const QString& id, const QString& name)
{
    if (m_focus)
        m_focus->updateTag(id, name, std::nullopt, std::nullopt);
}

void FocusSectionModel::tintTag(const QString& id, const QString& tint)
{
    // Names that FocusTag::isTint rejects never reach the session.
    if (m_focus && FocusTag::isTint(tint))
        m_focus->updateTag(id, std::nullopt, tint, std::nullopt);
}

void FocusSectionModel::toggleArchived(const QString& id)
{
    if (!m_focus)
        return;
    // tagOf searches archived tags too, so an archived tag can be restored. An unknown id changes
    // nothing.
    if (const auto tag = tagOf(m_focus->book().tags, id))
        m_focus->updateTag(id, std::nullopt, std::nullopt, !tag->archived);
}

void FocusSectionModel::buy(int species)
{
    // A raw species number that TreeSpeciesTable::fromRaw doesn't recognize is ignored, here and
    // in choose().
    if (m_focus)
        if (const auto tree = TreeSpeciesTable::fromRaw(species))
            m_focus->buy(*tree);
}

void FocusSectionModel::choose(int species)
{
    if (m_focus)
        if (const auto tree = TreeSpeciesTable::fromRaw(species))
            m_focus->setSpecies(*tree);
}

void FocusSectionModel::stepGoal(int direction)
{
    // Any negative direction steps down 15 and zero or positive steps up 15, within 15 to 480. For
    // example, 120 goes up to 135, and 480 stays 480 under step's range rule. The break steppers
    // below use 1 to 30 by 1 and 5 to 60 by 5.
    if (m_focus)
        m_focus->setDailyGoalMinutes(step(goalMinutes(), 15, 480, direction < 0 ? -15 : 15));
}

void FocusSectionModel::stepBreak(int direction)
{
    if (m_focus)
        m_focus->setShortBreakMinutes(step(breakMinutes(), 1, 30, direction < 0 ? -1 : 1));
}

void FocusSectionModel::stepLongBreak(int direction)
{
    if (m_focus)
        m_focus->setLongBreakMinutes(step(longBreakMinutes(), 5, 60, direction < 0 ? -5 : 5));
}

void FocusSectionModel::setAutoBreak(bool on)
{
    if (m_focus)
        m_focus->updatePrefs([on](FocusPrefs& prefs) { prefs.autoBreak = on; });
}

void FocusSectionModel::setSound(const QString& raw)
{
    if (!m_focus)
        return;
    // Text that AmbientSounds::fromRaw doesn't parse is ignored, so the stored sound stays.
    if (const auto sound = AmbientSounds::fromRaw(raw.toStdString()))
        m_focus->setSound(*sound);
}

void FocusSectionModel::setVolume(double volume)
{
    if (m_focus)
        m_focus->setVolume(volume);
}

void FocusSectionModel::setRemindersOn(bool on)
{
    // Turning reminders on replaces the list with the single minute 540. Turning them off empties
    // the list, so earlier times are not kept for the next time they are turned on.
    if (m_focus)
        m_focus->setReminders(on ? std::vector<int>{540} : std::vector<int>{});
}

void FocusSectionModel::setReminder(int index, int minutes)
{
    if (!m_focus)
        return;
    // Each edit copies the stored list, changes the copy and writes it back whole. An index
    // outside the list is ignored, and so is a negative one.
    std::vector<int> list = m_focus->book().prefs.reminders;
    if (index < 0 || std::size_t(index) >= list.size())
        return;
    list[std::size_t(index)] = minutes;
    m_focus->setReminders(list);
}

void FocusSectionModel::removeReminder(int index)
{
    if (!m_focus)
        return;
    std::vector<int> list = m_focus->book().prefs.reminders;
    if (index < 0 || std::size_t(index) >= list.size())
        return;
    list.erase(list.begin() + index);
    m_focus->setReminders(list);
}

void FocusSectionModel::addReminder()
{
    if (!m_focus)
        return;
    std::vector<int> list = m_focus->book().prefs.reminders;
    // nextReminder adds 180 minutes after the latest reminder, so [540] becomes [540, 720].
    list.push_back(nextReminder(list));
    m_focus->setReminders(list);
}

void FocusSectionModel::tick()
{
    // Only the timer card is rebuilt every second. The book cards change only through refresh().
    refreshTimer();
    Q_EMIT changed();
}

void FocusSectionModel::refresh()
{
    refreshTimer();
    refreshBook();
    Q_EMIT changed();
}

void FocusSectionModel::refreshTimer()
{
    using FocusCard::State;
    // With no session the card shows the ready words and no buttons. The dial, time, tree and
    // today fields keep their last values.
    if (!m_focus) {
        const FocusCard::Words w = FocusCard::words(State::ready, m_stopwatch, false);
        m_words[0] = w.label;
        m_words[1] = w.title;
        m_words[2] = w.detail;
        m_buttons->set({});
        return;
    }
    const FocusSession& f = *m_focus;
    const FocusSession::TimePoint now = f.now();
    const auto phase = f.phase();
    const bool paused = f.pausedRemaining().has_value();
    FocusCard::Facts facts;
    facts.longBreak = phase == FocusSession::Phase::longBreak;
    facts.shortBreak = phase == FocusSession::Phase::shortBreak;
    facts.needsResume = f.needsResume();
    facts.running = f.running().has_value();
    facts.paused = paused;
    const State state = FocusCard::state(facts);
    const bool stopwatch = f.isStopwatch();
    const FocusCard::Words w = FocusCard::words(state, m_stopwatch, stopwatch);
    m_words[0] = w.label;
    m_words[1] = w.title;
    m_words[2] = w.detail;
    // A break hides the tag chips (showTags is its negation) and the mode switch, and so does a
    // running session.
    m_onBreak = facts.longBreak || facts.shortBreak;
    m_showModeSwitch = !facts.running && !m_onBreak;
    // Coins are narrowed to int for the QML property.
    m_coins = int(f.book().coins);

    const int minutes = FocusCard::plantMinutes(f.book().prefs.minutes);
    const bool active = phase != FocusSession::Phase::idle;
    m_dialDraggable = !active && !m_stopwatch;
    if (active) {
        const double seconds = stopwatch ? f.elapsedSeconds(now) : f.remaining(now);
        // The ring shows what remains: progress 0.25 draws 0.75 of it. The 0.001 floor keeps the
        // fraction above zero once progress reaches or passes 1.
        m_dialFraction = std::max(1 - f.progress(now), 0.001);
        m_dialTint = m_onBreak ? Palette::accent() : Palette::lime();
        m_timeText = clockText(seconds);
        m_timeDim = paused;
    } else {
        // Mended: a setting of up to 180 minutes never draws the ring more than full.
        m_dialFraction = m_stopwatch ? 1 : FocusCard::idleFraction(minutes);
        m_dialTint = GardenTone::faded(Palette::lime(), 0.55);
        // When idle, the timer shows the length from plantMinutes, e.g. "25 min", and the
        // stopwatch shows the zero clock.
        m_timeText = m_stopwatch ? clockText(0) : QString::number(minutes) + QStringLiteral(" min");
        m_timeDim = false;
    }
    m_treeSpecies = TreeSpeciesTable::raw(f.species());
    m_treeOpacity = 1;
    // Stage -1 marks the break cup. A session that isn't running previews the stage its chosen
    // length would reach. A running session shows its current stage, at half opacity while paused.
    if (m_onBreak) {
        m_treeStage = -1; // the cup
    } else if (!f.running()) {
        m_treeStage = PlantStages::raw(FocusCard::previewStage(m_stopwatch, minutes));
    } else {
        m_treeStage = PlantStages::raw(f.stage(now));
        m_treeOpacity = paused ? 0.5 : 1;
    }

    FocusCard::Controls controls;
    controls.paused = paused;
    controls.canPause = f.canPause();
    controls.isStopwatch = stopwatch;
    controls.canCancelFree = f.canCancelFree(now);
    controls.armed = m_stop->armed();
    std::vector<QVariantMap> buttons;
    for (const FocusCard::Button& b : FocusCard::buttons(state, controls))
        buttons.push_back({{QStringLiteral("key"), b.key},
                           {QStringLiteral("title"), b.title},
                           {QStringLiteral("symbol"), b.symbol},
                           {QStringLiteral("style"), int(b.style)}});
    m_buttons->set(std::move(buttons));

    const int goal = f.book().prefs.dailyGoalMinutes;
    m_todayText = FocusFigures::todayText(f.minutesToday(), goal);
    m_todayTrees = count(f.sessionsToday(), "tree", "trees");
    m_todayProgress = FocusFigures::todayProgress(f.minutesToday(), goal);
}

void FocusSectionModel::refreshBook()
{
    // Without a session every row list is emptied. The summary, bars, axis and show-more text keep
    // their last values.
    if (!m_focus) {
        for (CardRows* rows : {m_tags, m_forest, m_tagTotals, m_history, m_tagRows, m_shop, m_badges})
            rows->set({});
        return;
    }
    const FocusSession& f = *m_focus;
    const FocusBook& book = f.book();
    const corvel::Calendar& calendar = f.calendar();
    const FocusSession::TimePoint now = f.now();

    const std::optional<FocusTag> selected = f.selectedTag();
    std::vector<QVariantMap> chips;
    for (const FocusTag& tag : f.activeTags())
        chips.push_back({{QStringLiteral("id"), tag.id},
                         {QStringLiteral("name"), tag.name},
                         {QStringLiteral("color"), tag.color()},
                         {QStringLiteral("selected"), selected && selected->id == tag.id}});
    m_tags->set(std::move(chips));

    const StatsPeriod period = periodOf(m_period);
    // Every card below uses this one filtered record list for the chosen period, so their totals
    // agree.
    const std::vector<FocusRecord> records = FocusStats::records(book.records, period, now, calendar);
    const FocusStats::Summary sum = FocusStats::summary(records);
    m_summary = {duration(sum.minutes), QString::number(sum.trees), QString::number(sum.withered),
                 QString::number(sum.coins)};
    const DayFormat moment(calendar, "EEEjmm");
    std::vector<QVariantMap> forest;
    for (const FocusRecord& r : records) {
        // Interrupted sessions get no tree in the forest. Every other outcome that isn't completed
        // is drawn withered.
        if (r.outcome == FocusOutcome::interrupted)
            continue;
        const bool withered = r.outcome != FocusOutcome::completed;
        // Minutes are truncated, so 1799 seconds read as 29.
        const std::int64_t minutes = r.focusedSeconds / 60;
        // An unparsed finalStage draws as a sapling and an unknown species as an oak, here and in
        // the history rows.
        forest.push_back(
            {{QStringLiteral("id"), idOf(r.id)},
             {QStringLiteral("withered"), withered},
             {QStringLiteral("stage"),
              PlantStages::raw(PlantStages::fromRaw(r.finalStage).value_or(PlantStage::sapling))},
             {QStringLiteral("species"), TreeSpeciesTable::raw(TreeSpeciesTable::fromRawOrOak(r.species))},
             {QStringLiteral("tip"), QString(duration(minutes) + QStringLiteral(", ") + moment(r.end) +
                                             (withered ? QStringLiteral(", withered") : QString()))},
             {QStringLiteral("spoken"),
              QString((withered ? QStringLiteral("Withered tree, ") : QStringLiteral("Tree, ")) +
                      count(minutes, "minute", "minutes"))}});
    }
    m_forest->set(std::move(forest));

    const std::vector<FocusStats::Bar> bars = FocusStats::bars(records, period, now, calendar);
    m_barValues.clear();
    m_barTips.clear();
    std::int64_t total = 0;
    for (const FocusStats::Bar& bar : bars) {
        m_barValues << double(bar.minutes);
        m_barTips << bar.label + QStringLiteral(": ") + duration(bar.minutes);
        total += bar.minutes;
    }
    // hasTime is false when every bar is zero, including when there are no bars.
    m_hasTime = total > 0;
    m_axis = axis(period, bars);

    const std::vector<FocusStats::TagTotal> totals = FocusStats::byTag(records);
    // Fractions are relative to the first total, floored at 1 minute so nothing divides by zero.
    // For example, 90 and 45 minutes give 1.0 and 0.5. Only the first six totals get rows, and a
    // tag id not found in the book reads "No tag" in moss.
    const double top = totals.empty() ? 1 : double(std::max<std::int64_t>(totals.front().minutes, 1));
    std::vector<QVariantMap> tagTotals;
    for (std::size_t i = 0; i < totals.size() && i < 6; ++i) {
        const std::optional<FocusTag> tag = tagOf(book.tags, totals[i].tagID);
        tagTotals.push_back({{QStringLiteral("name"), tag ? tag->name : QStringLiteral("No tag")},
                             {QStringLiteral("minutes"), duration(totals[i].minutes)},
                             {QStringLiteral("fraction"), double(totals[i].minutes) / top},
                             {QStringLiteral("color"), tag ? tag->color() : Palette::moss()}});
    }
    m_tagTotals->set(std::move(tagTotals));

    const Visible visible = FocusFigures::history(records, m_showAll);
    // The show-more text stays empty when no row is hidden.
    m_showMore = visible.hidden > 0 ? FocusFigures::showMore(visible.hidden) : QString();
    const DayFormat startFormat(calendar, "MMMdjmm");
    const DayFormat endFormat(calendar, "jmm");
    std::vector<QVariantMap> rows;
    for (const FocusRecord& r : visible.rows) {
        const std::optional<FocusTag> tag = tagOf(book.tags, r.tagID);
        // kind is 0 for completed, 1 for gave up, and 2 for any other outcome.
        const int kind = r.outcome == FocusOutcome::completed ? 0 : r.outcome == FocusOutcome::gaveUp ? 1 : 2;
        // The coins text appears only for 1 or more, e.g. "+5". The delete flag is set on the row
        // whose id text matches m_deleteArmed.
        rows.push_back(
            {{QStringLiteral("id"), idOf(r.id)},
             {QStringLiteral("kind"), kind},
             {QStringLiteral("stage"),
              PlantStages::raw(PlantStages::fromRaw(r.finalStage).value_or(PlantStage::sapling))},
             {QStringLiteral("species"), TreeSpeciesTable::raw(TreeSpeciesTable::fromRawOrOak(r.species))},
             {QStringLiteral("timeLine"),
              QString(startFormat(r.start) + QStringLiteral(" to ") + endFormat(r.end))},
             {QStringLiteral("hasTag"), tag.has_value()},
             {QStringLiteral("tagName"), tag ? tag->name : QString()},
             {QStringLiteral("tagColor"), tag ? tag->color() : QColor()},
             {QStringLiteral("outcome"), outcomeLine(r)},
             {QStringLiteral("note"), r.note},
             {QStringLiteral("focused"), duration(r.focusedSeconds / 60)},
             {QStringLiteral("coins"),
              r.coins >= 1 ? QString(QStringLiteral("+") + QString::number(r.coins)) : QString()},
             {QStringLiteral("deleteArmed"), m_deleteArmed == idOf(r.id)}});
    }
    m_history->set(std::move(rows));

    std::vector<QVariantMap> tagRows;
    // The chips above come from f.activeTags(); these rows take every tag in the book with its
    // archived flag.
    for (const FocusTag& tag : book.tags)
        tagRows.push_back({{QStringLiteral("id"), tag.id},
                           {QStringLiteral("name"), tag.name},
                           {QStringLiteral("color"), tag.color()},
                           {QStringLiteral("archived"), tag.archived}});
    m_tagRows->set(std::move(tagRows));

    // An unset longestStreak counts as 0, as it does in press().
    const std::int64_t longest = f.longestStreak ? f.longestStreak() : 0;
    std::vector<QVariantMap> shopRows;
    // One row for each species in TreeSpeciesTable::all. Ownership, the current flag, price and
    // unlock texts come from FocusFigures::shop, using the book's coins, purchases and chosen
    // species.
    for (const TreeSpecies species : TreeSpeciesTable::all) {
        const Shop s = FocusFigures::shop(species, book.coins, longest, book.bought, book.prefs.species);
        shopRows.push_back({{QStringLiteral("species"), TreeSpeciesTable::raw(species)},
                            {QStringLiteral("name"), PlantDrawing::speciesName(species)},
                            {QStringLiteral("owned"), s.owned},
                            {QStringLiteral("current"), s.current},
                            {QStringLiteral("canBuy"), s.canBuy},
                            {QStringLiteral("status"), s.status},
                            {QStringLiteral("price"), s.price},
                            {QStringLiteral("unlock"), s.unlock}});
    }
    m_shop->set(std::move(shopRows));

    const DayFormat earnedFormat(calendar, "dMMM");
    std::vector<QVariantMap> badges;
    // Every achievement gets a row. An earned one shows the date it was earned, an unearned one
    // its coin reward, e.g. "1 coin" or "2 coins".
    for (const FocusAchievement& a : FocusEconomy::allAchievements()) {
        const auto earned = book.achievements.find(a.id);
        const bool has = earned != book.achievements.end();
        badges.push_back({{QStringLiteral("id"), a.id},
                          {QStringLiteral("title"), a.title},
                          {QStringLiteral("earned"), has},
                          {QStringLiteral("detail"),
                           has ? QString(QStringLiteral("Earned ") + earnedFormat(earned->second))
                               : count(a.coins, "coin", "coins")}});
    }
    m_badges->set(std::move(badges));
}
