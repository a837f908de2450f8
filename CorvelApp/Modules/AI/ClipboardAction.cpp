/*
 * Maps each of the five clipboard actions to its raw key, menu title, symbol name and system
 * prompt, using parallel switches. fromRawValue reverses rawValue by trying every value in
 * allCases, so a new action needs a case in each switch and an entry in allCases. Each switch
 * names every enumerator, so its trailing empty return is reached only by a value outside the
 * enum.
 */
#include "Modules/AI/ClipboardAction.h"

namespace ClipboardAction {

QString rawValue(Value action)
{
    switch (action) {
    case Summarize:
        return QStringLiteral("summarize");
    case Fix:
        return QStringLiteral("fix");
    case Polite:
        return QStringLiteral("polite");
    case Translate:
        return QStringLiteral("translate");
    case Tasks:
        return QStringLiteral("tasks");
    }
    return {};
}

std::optional<Value> fromRawValue(QStringView raw)
{
    // The comparison is exact and case-sensitive: "Fix" or " fix" gives none.
    for (Value action : allCases)
        if (raw == rawValue(action))
            return action;
    return std::nullopt;
}

QString title(Value action)
{
    switch (action) {
    case Summarize:
        return QStringLiteral("Summarize");
    case Fix:
        return QStringLiteral("Fix spelling and grammar");
    case Polite:
        return QStringLiteral("Make it polite");
    case Translate:
        return QStringLiteral("Translate to English");
    case Tasks:
        return QStringLiteral("Pull out to-dos");
    }
    return {};
}

QString symbol(Value action)
{
    switch (action) {
    case Summarize:
        return QStringLiteral("text.append");
    case Fix:
        return QStringLiteral("checkmark.seal");
    case Polite:
        return QStringLiteral("face.smiling");
    case Translate:
        return QStringLiteral("globe");
    case Tasks:
        return QStringLiteral("checklist");
    }
    return {};
}

QString prompt(Value action)
{
    // Each action's own text ends in a space, so this shared tail reads as a separate sentence
    // after it.
    const QString tail = QStringLiteral(
        "Answer with the result only, plain text, no quotes, no preface. No emojis. No em-dashes.");
    switch (action) {
    case Summarize:
        return QStringLiteral(
                   "Summarize the text in at most 3 short sentences, in the language it is written in. ") +
               tail;
    case Fix:
        return QStringLiteral(
                   "Fix the spelling and grammar of the text. Keep the meaning, the tone and the language. "
                   "Do not add anything. ") +
               tail;
    case Polite:
        return QStringLiteral("Rewrite the text so it is polite, clear and friendly, in the same language. "
                              "Keep every fact. ") +
               tail;
    case Translate:
        return QStringLiteral("Translate the text into natural English. If it is already English, make it "
                              "clearer instead. ") +
               tail;
    case Tasks:
        // The fixed reply for an empty list gives the pane a known text instead of an empty
        // answer.
        return QStringLiteral(
                   "List the things the person has to do, one per line, each starting with a verb and "
                   "under 10 words. If there are none, answer: Nothing to do. ") +
               tail;
    }
    return {};
}

} // namespace ClipboardAction
