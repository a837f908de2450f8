#pragma once

#include "Modules/AI/AIClient.h"

#include <CorvelCore/Calendar.h>

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

// The compact request that picks the few tasks that matter most today.
namespace AIDayPlanner {

struct Suggestion {
    std::vector<int> top; // positions in the list sent: distinct, in range, one to five, in the model's order
    QString tip;
    bool operator==(const Suggestion&) const = default;
};

// "You help one person plan a calm, realistic day. …"
QString systemPrompt();
// "Now: <clock>.", "Tasks:", then the lines numbered from 0.
QString prompt(const QStringList& lines, corvel::SysTime now, const corvel::Calendar& calendar);
// {"top":[numbers],"tip"} against `count` lines; none when no position is usable.
std::optional<Suggestion> parse(const QString& answer, int count);
// Asks the model (token limit 200); a reply without a usable pick is a bad answer.
QCoro::Task<Outcome<Suggestion, AIClient::Failure>>
suggest(AIClient& client, QStringList lines, corvel::SysTime now, corvel::Calendar calendar, QObject* ticket);

} // namespace AIDayPlanner
