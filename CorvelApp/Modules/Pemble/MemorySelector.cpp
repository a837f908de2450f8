/*
 * Builds a short "About the user" text from remembered facts for a goal. `words` splits text with
 * `WakeMatcher::tokens` and keeps tokens of 3 or more characters that are not in the stop list.
 * `relevance` counts how many of a fact's words match a goal word. `context` ranks every fact by
 * relevance, then by newer `created`, then by later list position. It then adds facts greedily
 * while the budget allows and puts the picked ones back in list order before joining them behind
 * the prefix.
 */
#include "Modules/Pemble/MemorySelector.h"

#include "Modules/Pemble/WakeMatcher.h"

#include <algorithm>

namespace MemorySelector {

namespace {

const QSet<QString>& stopWords()
{
    static const QSet<QString> stop{
        QStringLiteral("the"),  QStringLiteral("and"),  QStringLiteral("for"),    QStringLiteral("with"),
        QStringLiteral("that"), QStringLiteral("this"), QStringLiteral("from"),   QStringLiteral("into"),
        QStringLiteral("when"), QStringLiteral("what"), QStringLiteral("have"),   QStringLiteral("just"),
        QStringLiteral("your"), QStringLiteral("you"),  QStringLiteral("are"),    QStringLiteral("was"),
        QStringLiteral("can"),  QStringLiteral("open"), QStringLiteral("please"), QStringLiteral("then"),
        QStringLiteral("them"), QStringLiteral("they"), QStringLiteral("will"),
    };
    return stop;
}

const QString prefix = QStringLiteral("About the user: ");
const QString separator = QStringLiteral(" | ");

// Counts distinct matching words, since `words` returns a set. For goal words {"email","report"}
// and the fact "emails the report", the fact's words are {"emails","report"}: "emails" starts with
// "email" and "report" is equal, so the result is 2.
int relevance(const QSet<QString>& goalWords, const QString& text)
{
    int count = 0;
    for (const QString& word : words(text)) {
        const bool hit = std::any_of(goalWords.begin(), goalWords.end(), [&word](const QString& goal) {
            // Prefix matching needs both words to be 4 or more characters long, so 3-character
            // words only match exactly: "car" never matches "cart".
            return word == goal ||
                   (word.size() >= 4 && goal.size() >= 4 && (word.startsWith(goal) || goal.startsWith(word)));
        });
        if (hit)
            ++count;
    }
    return count;
}

} // namespace

// Duplicates collapse in the set, so a word repeated in the text counts once wherever this result
// is used.
QSet<QString> words(const QString& text)
{
    QSet<QString> kept;
    for (const QString& token : WakeMatcher::tokens(text))
        if (token.size() >= 3 && !stopWords().contains(token))
            kept.insert(token);
    return kept;
}

QString context(const std::vector<MemoryItem>& items, const QString& goal, int budget)
{
    // With no room beyond the prefix nothing can be picked: a budget of 16, the prefix's own
    // length, returns empty.
    if (budget <= prefix.size())
        return {};
    const QSet<QString> goalWords = words(goal);
    struct Ranked {
        std::size_t position;
        int relevance;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        ranked.push_back({i, relevance(goalWords, items[i].text)});
    // Positions are unique, so the last tie-break gives a total order. Facts with equal relevance
    // and equal time come latest-in-list first.
    std::stable_sort(ranked.begin(), ranked.end(), [&items](const Ranked& a, const Ranked& b) {
        if (a.relevance != b.relevance)
            return a.relevance > b.relevance;
        if (items[a.position].created != items[b.position].created)
            return items[a.position].created > items[b.position].created;
        return a.position > b.position;
    });

    // The prefix is charged up front, and the separator is charged only from the second pick on.
    // Example, budget 40: a 20-unit fact brings `used` to 36. A 5-unit fact costs 8 and is
    // skipped. A 1-unit fact costs 4 and fits at exactly 40.
    qsizetype used = prefix.size();
    std::vector<std::pair<std::size_t, QString>> picked;
    for (const Ranked& rank : ranked) {
        QString text = items[rank.position].text.trimmed();
        // Newlines become spaces one for one, so the length used for the cost is unchanged and the
        // result stays on one line.
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (text.isEmpty())
            continue;
        const qsizetype cost = text.size() + (picked.empty() ? 0 : separator.size());
        if (used + cost > budget)
            continue; // a shorter fact further down may still fit
        used += cost;
        picked.emplace_back(rank.position, std::move(text));
    }
    if (picked.empty())
        return {};
    // Restores the facts' order in `items`, so the output follows the list rather than the
    // ranking.
    std::sort(picked.begin(), picked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList texts;
    for (auto& [position, text] : picked)
        texts.push_back(std::move(text));
    return prefix + texts.join(separator);
}

} // namespace MemorySelector
