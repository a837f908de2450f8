#pragma once

#include <QString>
#include <QStringList>

// The line the panel greets a returning user with: what is left for today.
namespace WelcomeBack {

// "1 task left today" or "<count> tasks left today"; then, when any title is
// not blank, a line feed and the first two non-blank titles (trimmed, each cut
// to 25 characters and "…" when longer than 26) joined by ", ".
QString subtitle(int count, const QStringList& titles);

} // namespace WelcomeBack

// How the plan's views write durations.
namespace PlanFormat {

// "45m", "2h", "1h 30m".
QString duration(int minutes);

} // namespace PlanFormat
