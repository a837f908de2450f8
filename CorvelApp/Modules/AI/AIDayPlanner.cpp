/*
 * Asks the language model which few of the user's open tasks matter most today and turns its JSON
 * reply into positions in the list that was sent. suggest builds the numbered task text with
 * prompt, sends it with systemPrompt through AIClient::complete, then hands the answer to parse
 * together with the number of lines sent, so every position kept points into that same list. A
 * client failure passes through unchanged; an answer that parse cannot use becomes a bad answer.
 */
#include "Modules/AI/AIDayPlanner.h"

#include "Modules/AI/AIPlanning.h"
#include "Modules/AI/AIText.h"

#include <algorithm>

namespace AIDayPlanner {

QString systemPrompt()
{
    return QStringLiteral(
        "You help one person plan a calm, realistic day. You get a numbered list of their open tasks with "
        "due "
        "times and priorities. Pick the 3 that matter most today (fewer if fewer exist): overdue and high "
        "priority "
        "first, then anything with a time today, then quick wins. Answer with JSON only, no other text: "
        "{\"top\":[numbers from the list],\"tip\":\"one short friendly sentence\"}. No emojis. No "
        "em-dashes.");
}

QString prompt(const QStringList& lines, corvel::SysTime now, const corvel::Calendar& calendar)
{
    QStringList out{QStringLiteral("Now: ") + AIPlanning::clock(now, calendar) + QLatin1Char('.'),
                    QStringLiteral("Tasks:")};
    // Numbering starts at 0, so the numbers the model returns are list positions: three lines read
    // "0. …", "1. …", "2. …".
    for (int i = 0; i < lines.size(); ++i)
        out.append(QString::number(i) + QStringLiteral(". ") + lines.at(i));
    return out.join(QLatin1Char('\n'));
}

std::optional<Suggestion> parse(const QString& answer, int count)
{
    const std::optional<corvel::Json> object = AIText::object(answer);
    if (!object)
        return std::nullopt;
    Suggestion out;
    if (const auto top = object->find("top"); top != object->end() && top->is_array()) {
        for (const corvel::Json& element : *top) {
            const std::optional<qint64> index = AIPlanning::number(&element);
            // Unusable entries are skipped rather than failing the whole answer; with count 3, [2,
            // 7, "1"] keeps 2 and 1, because number also accepts a decimal string.
            if (!index || *index < 0 || *index >= count)
                continue;
            // A repeated position keeps only its first place: [1, 1, 0] gives [1, 0].
            if (std::find(out.top.begin(), out.top.end(), int(*index)) == out.top.end())
                out.top.push_back(int(*index));
        }
    }
    if (out.top.empty())
        return std::nullopt;
    // The cap applies after duplicates are dropped.
    if (out.top.size() > 5)
        out.top.resize(5);
    if (const auto tip = object->find("tip"); tip != object->end() && tip->is_string())
        out.tip = QString::fromStdString(tip->get<std::string>()).trimmed();
    return out;
}

QCoro::Task<Outcome<Suggestion, AIClient::Failure>>
suggest(AIClient& client, QStringList lines, corvel::SysTime now, corvel::Calendar calendar, QObject* ticket)
{
    const QString user = prompt(lines, now, calendar);
    const AIClient::Result answer = co_await client.complete(systemPrompt(), user, 200, ticket);
    if (!answer)
        co_return answer.failure();
    if (std::optional<Suggestion> suggestion = parse(answer.value(), int(lines.size())))
        co_return std::move(*suggestion);
    co_return AIClient::Failure::badAnswer();
}

} // namespace AIDayPlanner
