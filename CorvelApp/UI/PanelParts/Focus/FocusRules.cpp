/*
 * Derives the focus and break activities' labels, colours, clock text, button row and breathing
 * animation from one FocusFacts snapshot, keeping no state between calls. taskTitle and tag are
 * the lookups the other texts build on: title prefers the task and then the tag, and subtitle and
 * dot reuse them. buttons picks the row from the pause, free-cancel, stopwatch and pause-allowed
 * flags, and giveUpTap decides whether a tap arms the confirmation or stops at once.
 */
#include "UI/PanelParts/Focus/FocusRules.h"

#include "UI/Kit/Tokens/Palette.h"

#include <CorvelCore/CommandParser.h>

#include <algorithm>
#include <cmath>

namespace FocusRules {

QColor tagColor(const QString& tint)
{
    if (tint == QLatin1String("leaf"))
        return Palette::accent();
    if (tint == QLatin1String("teal"))
        return Palette::teal();
    if (tint == QLatin1String("sun"))
        return Palette::sun();
    if (tint == QLatin1String("moss"))
        return Palette::moss();
    if (tint == QLatin1String("coral"))
        return Palette::coral();
    if (tint == QLatin1String("plum"))
        return Palette::plum();
    return Palette::lime();
}

std::optional<QString> taskTitle(const FocusFacts& facts)
{
    if (!facts.running || !facts.task)
        return std::nullopt;
    // A linked task without a planner id gives none, as does an id that is not in plannerTasks;
    // when several tasks match, the first one wins.
    const std::optional<QUuid> id = facts.task->plannerID();
    if (!id)
        return std::nullopt;
    const auto found = std::find_if(facts.plannerTasks.begin(), facts.plannerTasks.end(),
                                    [&](const FocusFacts::Task& task) { return task.id == *id; });
    if (found == facts.plannerTasks.end())
        return std::nullopt;
    return found->title;
}

std::optional<FocusFacts::Tag> tag(const FocusFacts& facts)
{
    if (!facts.running || !facts.tagID)
        return std::nullopt;
    const auto byID = [&](const FocusFacts::Tag& t) { return t.id == *facts.tagID; };
    // The active list is searched first, so a tag present in both lists is taken from the active
    // entry.
    if (const auto a = std::find_if(facts.activeTags.begin(), facts.activeTags.end(), byID);
        a != facts.activeTags.end())
        return *a;
    // A tag archived after the session started still names it.
    if (const auto b = std::find_if(facts.bookTags.begin(), facts.bookTags.end(), byID); b != facts.bookTags.end())
        return *b;
    return std::nullopt;
}

QString title(const FocusFacts& facts)
{
    if (const std::optional<QString> task = taskTitle(facts))
        return *task;
    if (const std::optional<FocusFacts::Tag> t = tag(facts))
        return t->name;
    return QStringLiteral("Focus session");
}

QString subtitle(const FocusFacts& facts)
{
    const bool hasTask = taskTitle(facts).has_value();
    const std::optional<FocusFacts::Tag> t = tag(facts);
    // Without a tag, the paused and task lines use "Focus" as the name.
    const QString tagName = t ? t->name : QStringLiteral("Focus");
    // Paused is checked first: a paused session with a task reads "<tag>, paused", and one without
    // a task reads just "Paused".
    if (facts.isPaused())
        return hasTask ? tagName + QStringLiteral(", paused") : QStringLiteral("Paused");
    if (hasTask)
        return tagName;
    if (facts.running && facts.stopwatch)
        return QStringLiteral("Stopwatch");
    // Example: 1500 planned seconds reads "25 minute session"; a session under a minute falls
    // through to "Focus".
    if (facts.running && facts.plannedSeconds >= 60)
        return QString::number(facts.plannedSeconds / 60) + QStringLiteral(" minute session");
    return QStringLiteral("Focus");
}

std::optional<QColor> dot(const FocusFacts& facts)
{
    if (const std::optional<FocusFacts::Tag> t = tag(facts))
        return tagColor(t->tint);
    return std::nullopt;
}

QString spoken(const FocusFacts& facts)
{
    return facts.isPaused() ? QStringLiteral("Focus session, paused") : QStringLiteral("Focus session");
}

double clockSeconds(const FocusFacts& facts)
{
    return facts.stopwatch ? facts.elapsed : facts.remaining;
}

QString clockText(const FocusFacts& facts)
{
    return QString::fromStdString(corvel::CommandParser::clock(clockSeconds(facts)));
}

QString clockLabel(const FocusFacts& facts)
{
    return (facts.stopwatch ? QStringLiteral("Elapsed ") : QStringLiteral("Time left ")) + clockText(facts);
}

namespace {

Button giveUpButton(const FocusFacts& facts, bool armed)
{
    // A running strict session gets the hold button whether or not it is armed, so the two-tap
    // path never reaches it.
    if (facts.running && facts.strict)
        return {Action::holdToGiveUp, QStringLiteral("Hold to give up"), std::nullopt};
    if (armed)
        return {Action::giveUp, QStringLiteral("Tap again to give up"), Palette::coral()};
    return {Action::giveUp, QStringLiteral("Give up"), std::nullopt};
}

} // namespace

std::vector<Button> buttons(const FocusFacts& facts, bool armed)
{
    // The order decides the row: paused comes first, then a free cancel, which shows Cancel alone;
    // a stopwatch gets Finish before the pause check, and with none of these the give-up button
    // stands alone.
    if (facts.isPaused())
        return {{Action::resume, QStringLiteral("Resume"), Palette::focus()}, giveUpButton(facts, armed)};
    if (facts.canCancelFree)
        return {{Action::cancel, QStringLiteral("Cancel"), std::nullopt}};
    if (facts.stopwatch)
        return {{Action::finish, QStringLiteral("Finish"), Palette::focus()}, giveUpButton(facts, armed)};
    if (facts.canPause)
        return {{Action::pause, QStringLiteral("Pause 5m"), std::nullopt}, giveUpButton(facts, armed)};
    return {giveUpButton(facts, armed)};
}

GiveUp giveUpTap(const FocusFacts& facts, bool armed)
{
    // A second tap while armed always stops; an unarmed tap arms only when the facts ask for
    // confirmation.
    if (armed)
        return GiveUp::stop;
    return facts.stopNeedsConfirm ? GiveUp::arm : GiveUp::stop;
}

QString breakClockLabel(const FocusFacts& facts)
{
    return QStringLiteral("Break time left ") + clockText(facts);
}

Breath breathing(double seconds, double factor, bool reduced)
{
    // A bad or non-positive factor counts as 1 and a non-finite time counts as 0, so every later
    // step works on finite values.
    const double f = std::isfinite(factor) && factor > 0 ? factor : 1;
    const double t = std::isfinite(seconds) ? seconds / f : 0;
    // fmod keeps the sign of t, so a negative time is shifted into 0 to 10; e.g. -3 gives 7, which
    // falls in the exhale.
    double h = std::fmod(t, 10.0);
    if (h < 0)
        h += 10;
    // Under reduced motion only the phase is kept: the whole units 0 to 3 count as inhaling.
    if (reduced)
        return {0.85, std::floor(h) < 4};
    // This smoothstep, u²(3−2u), eases from 0 to 1 with zero slope at both ends.
    const auto smooth = [](double u) { return u * u * (3 - 2 * u); };
    // Example: h = 2 gives smooth(0.5) = 0.5, so the scale is 0.85 on the way up.
    if (h < 4)
        return {0.7 + 0.3 * smooth(h / 4), true};
    // Example: h = 7 gives smooth(0.5) = 0.5, so the scale is 0.85 on the way down.
    return {1 - 0.3 * smooth((h - 4) / 6), false};
}

} // namespace FocusRules
