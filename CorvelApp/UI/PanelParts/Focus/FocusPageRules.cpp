/*
 * Turns plain values into the focus page's texts, ring numbers, tree stage, control case and
 * cycling choices, each a pure function with no shared state and no required call order. The
 * durations feed minutesText. ring and minutesAt are the two sides of the idle ring: one draws the
 * stored length, the other reads a drag back into minutes. The next-species, next-sound and
 * next-tag functions each step through a list and wrap round to its front.
 */
#include "UI/PanelParts/Focus/FocusPageRules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace FocusPageRules {

QString duration(int m)
{
    if (m < 60)
        return QString::number(m) + QLatin1Char('m');
    if (m % 60 == 0)
        return QString::number(m / 60) + QLatin1Char('h');
    // Example: 65 gives "1h 5m", while 120 takes the branch above and gives "2h".
    return QString::number(m / 60) + QStringLiteral("h ") + QString::number(m % 60) + QLatin1Char('m');
}

QString minutesText(int today, int goal)
{
    return duration(today) + QStringLiteral(" of ") + duration(goal);
}

QString treesText(int sessions)
{
    return sessions == 1 ? QStringLiteral("1 tree today")
                         : QString::number(sessions) + QStringLiteral(" trees today");
}

double goalFraction(int today, int goal)
{
    // Dividing by at least 1 keeps a goal of 0 or less from dividing by zero; e.g. 30 of 60 gives
    // 0.5, and 90 of 60 is clamped to 1.
    return std::clamp(double(today) / double(std::max(goal, 1)), 0.0, 1.0);
}

bool presetSelected(int preset, int storedMinutes, bool stopwatch)
{
    return !stopwatch && preset == storedMinutes;
}

QString plantTitle(bool stopwatch, int storedMinutes)
{
    return stopwatch ? QStringLiteral("Plant, stopwatch")
                     : QStringLiteral("Plant ") + QString::number(storedMinutes) + QStringLiteral(" min");
}

int plantMinutes(int storedMinutes)
{
    // A stored length out of range, such as 5 or 300, becomes 10 or 180.
    return std::clamp(storedMinutes, 10, 180);
}

TreeSpecies plantSpecies(std::int64_t storedRaw, const std::vector<TreeSpecies>& owned)
{
    const std::optional<TreeSpecies> stored = TreeSpeciesTable::fromRaw(storedRaw);
    // The owned list is searched in full, so an empty list always gives oak.
    if (stored && std::find(owned.begin(), owned.end(), *stored) != owned.end())
        return *stored;
    return TreeSpecies::oak;
}

Ring ring(const RingInput& in)
{
    if (in.idle) {
        if (in.stopwatchToggle)
            return {0, 1};
        // The idle ring fills by the stored minutes over 120; e.g. 45 minutes shows 2700 seconds
        // at 0.375. The stopwatch toggle shows a full ring at 0 seconds.
        return {in.storedMinutes * 60.0, in.storedMinutes / 120.0};
    }
    // The floor of 0.001 keeps a finished or overrun ring from reaching zero or going negative;
    // e.g. progress 0.25 leaves 0.75 filled.
    const double fraction = std::max(1 - in.progress, 0.001);
    return {in.isStopwatch ? in.elapsed : in.remaining, fraction};
}

int minutesAt(double x, double y)
{
    // The angle is measured clockwise from 12 o'clock about the centre (48, 48), because screen y
    // grows downward, and atan2 returns a value from -pi to pi.
    double a = std::atan2(x - 48, 48 - y);
    // A non-finite angle, as from NaN coordinates, gives the shortest length.
    if (!std::isfinite(a))
        return 10;
    // Left-half angles come back negative, so they are moved into 0 to 2pi.
    if (a < 0)
        a += 2 * std::numbers::pi;
    // Example: a drag at 3 o'clock (96, 48) is a quarter turn, which gives 30 minutes. Just right
    // of 12 o'clock rounds to 0, which the clamp raises to 10, and just left of it rounds to 120.
    int m = int(std::round(a / (2 * std::numbers::pi) * 120 / 5)) * 5;
    return std::clamp(m, 10, 120);
}

PlantStage idleStage(int storedMinutes, bool stopwatchToggle)
{
    // The thresholds are inclusive upper bounds: 25 minutes shows a young tree, 60 a full tree,
    // and 90 or more a blossom.
    if (stopwatchToggle)
        return PlantStage::fullTree;
    if (storedMinutes <= 24)
        return PlantStage::sapling;
    if (storedMinutes <= 59)
        return PlantStage::youngTree;
    if (storedMinutes <= 89)
        return PlantStage::fullTree;
    return PlantStage::blossom;
}

std::optional<TreeSpecies> nextSpecies(const std::vector<TreeSpecies>& owned, TreeSpecies current)
{
    if (owned.size() < 2)
        return std::nullopt;
    const auto it = std::find(owned.begin(), owned.end(), current);
    if (it == owned.end())
        return std::nullopt;
    // The last owned species wraps to the first; e.g. with three owned, the third gives the first.
    return std::next(it) == owned.end() ? owned.front() : *std::next(it);
}

int cycleDots(int sessionsToday, bool longBreak)
{
    // The double modulo keeps even a negative count within 0 to 3; e.g. 6 sessions give 2 dots.
    return longBreak ? 4 : ((sessionsToday % 4) + 4) % 4;
}

QString phaseName(const PhaseInput& in)
{
    using Phase = FocusSession::Phase;
    switch (in.phase) {
    case Phase::longBreak:
        return QStringLiteral("Long break");
    case Phase::shortBreak:
        return QStringLiteral("Break");
    case Phase::focus:
        if (in.needsResume)
            return QStringLiteral("Paused, asleep");
        if (in.paused)
            return QStringLiteral("Paused");
        return in.isStopwatch ? QStringLiteral("Stopwatch") : QStringLiteral("Growing");
    case Phase::idle:
        break;
    }
    // Idle falls through to the pre-session name, which is chosen by the toggle rather than by a
    // session.
    return in.stopwatchToggle ? QStringLiteral("Stopwatch") : QStringLiteral("Focus");
}

Controls controls(const ControlsInput& in)
{
    // A paused stopwatch gets resumeOrGiveUp rather than finishOrGiveUp, because paused is tested
    // before the stopwatch case.
    if (in.onBreak)
        return Controls::skipBreak;
    if (in.needsResume)
        return Controls::resumeOrEnd;
    if (in.paused)
        return Controls::resumeOrGiveUp;
    if (!in.canCancelFree)
        return in.isStopwatch ? Controls::finishOrGiveUp : Controls::pauseOrGiveUp;
    return Controls::cancel;
}

AmbientSound soundOf(const QString& raw)
{
    return AmbientSounds::fromRaw(raw.toStdString()).value_or(AmbientSound::off);
}

QString soundName(AmbientSound sound)
{
    switch (sound) {
    case AmbientSound::off:
        return QStringLiteral("Sound off");
    case AmbientSound::rain:
        return QStringLiteral("Rain");
    case AmbientSound::brown:
        return QStringLiteral("Brown noise");
    case AmbientSound::pink:
        return QStringLiteral("Pink noise");
    case AmbientSound::wind:
        return QStringLiteral("Wind");
    }
    // This is reached only for a value outside the listed enumerators, and it matches off.
    return QStringLiteral("Sound off");
}

QString soundTitle(AmbientSound sound)
{
    if (sound == AmbientSound::off)
        return QStringLiteral("Sound");
    QString name = soundName(sound);
    // This shortens the pill's text, so "Brown noise" becomes "Brown"; names without the word pass
    // unchanged.
    return name.remove(QStringLiteral(" noise"));
}

QString soundSymbol(AmbientSound sound)
{
    switch (sound) {
    case AmbientSound::off:
        return QStringLiteral("speaker.slash.fill");
    case AmbientSound::rain:
        return QStringLiteral("cloud.rain.fill");
    case AmbientSound::brown:
        return QStringLiteral("waveform");
    case AmbientSound::pink:
        return QStringLiteral("waveform.path");
    case AmbientSound::wind:
        return QStringLiteral("wind");
    }
    return QStringLiteral("speaker.slash.fill");
}

AmbientSound nextSound(AmbientSound sound)
{
    const auto& all = AmbientSounds::all;
    const auto it = std::find(all.begin(), all.end(), sound);
    // An unknown sound, or the last one, wraps to the first entry of AmbientSounds::all.
    if (it == all.end() || std::next(it) == all.end())
        return all.front();
    return *std::next(it);
}

std::optional<QString> nextTag(const std::vector<QString>& activeIDs, const std::optional<QString>& selected)
{
    if (activeIDs.empty())
        return std::nullopt;
    // With no selection the search is skipped, and the end iterator sends the result to the first
    // active tag.
    auto it = selected ? std::find(activeIDs.begin(), activeIDs.end(), *selected) : activeIDs.end();
    if (it == activeIDs.end())
        return activeIDs.front();
    return std::next(it) == activeIDs.end() ? activeIDs.front() : *std::next(it);
}

} // namespace FocusPageRules
