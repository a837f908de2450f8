/*
 * Decides whether the welcome-back digest is due, and builds the short texts of the planning,
 * review, tree and clipboard banners from plain values. welcomeBackDue checks the event first and
 * then every WelcomeFacts condition, using inQuietHours for the quiet window.
 */
#include "Panel/PromptRules.h"

#include "Modules/Planner/WelcomeBack.h"

namespace PromptRules {

bool inQuietHours(int minutes, std::optional<int> start, std::optional<int> end)
{
    // Equal ends mean no quiet hours at all, not a whole day.
    if (!start || !end || *start == *end)
        return false;
    if (*start < *end)
        return minutes >= *start && minutes < *end;
    // Wrapping range, e.g. start 1320 and end 420: 1380 (23:00) and 60 (01:00) are quiet, 600 is
    // not.
    return minutes >= *start || minutes < *end;
}

bool welcomeBackDue(PlanEvent event, const WelcomeFacts& f)
{
    if (event != PlanEvent::launch && event != PlanEvent::wake && event != PlanEvent::unlock)
        return false;
    // `away` is in seconds, so 300 is five minutes; an unknown absence never qualifies, and a
    // digest whose wake count equals the current one is not shown twice.
    return f.enabled && f.signedIn && f.remaining >= 1 && f.away && *f.away >= 300 && !f.focusing && !f.blocking &&
           !inQuietHours(f.minutesNow, f.quietStart, f.quietEnd) && !f.promptWaiting && !f.commandOrVoiceOpen &&
           (!f.shownAtWake || *f.shownAtWake != f.wakeCount);
}

QString planWaiting(int count)
{
    if (count <= 0)
        return QStringLiteral("Pick what matters today.");
    if (count == 1)
        return QStringLiteral("1 task is waiting.");
    // E.g. 3 gives "3 tasks are waiting."
    return QString::number(count) + QStringLiteral(" tasks are waiting.");
}

QString reviewSummary(int done, int planned, int minutes)
{
    QString text = QStringLiteral("You finished ") + QString::number(done) + QStringLiteral(" of ") +
                   QString::number(planned);
    // Under one minute of focus drops the focus clause: (2, 5, 0) gives "You finished 2 of 5."
    if (minutes >= 1)
        return text + QStringLiteral(" and focused ") + PlanFormat::duration(minutes) + QLatin1Char('.');
    return text + QLatin1Char('.');
}

QString treeGrown(std::int64_t coins, const std::optional<QString>& badge)
{
    QString text = coins < 1 ? QStringLiteral("Your tree is grown.")
                             : QStringLiteral("Your tree is grown. +") + QString::number(coins) +
                                   QStringLiteral(" coins.");
    if (badge)
        text += QStringLiteral(" New badge: ") + *badge + QLatin1Char('.');
    return text;
}

QString copiedSubject(bool image, const QStringList& fileNames)
{
    if (image)
        return QStringLiteral("an image");
    if (fileNames.size() == 1)
        return fileNames.first();
    // Any other count, including zero, is given as a number: 0 names gives "0 files".
    return QString::number(fileNames.size()) + QStringLiteral(" files");
}

} // namespace PromptRules
