/*
 * Decides whether a recognised transcript starts a command with the assistant's name, and checks a
 * proposed name. The configured name and every candidate both pass through normalize, so misheard
 * spellings meet in one phonetic form. nameFits then accepts a candidate that shares the first
 * letter and lies within the edit distance allowedDistance grants for the sensitivity. match scans
 * every token position, keeps the last phrase it finds, and returns the words after it as the
 * command. AssistantName::validate stands apart and uses only its reserved list.
 */
#include "Modules/Pemble/WakeMatcher.h"

#include <algorithm>
#include <vector>

namespace WakeMatcher {

// Greetings accepted as a separate word before the name. Only "hey" and "hay" may also be run
// together with the name in one token.
QStringList heyWords()
{
    return {QStringLiteral("hey"), QStringLiteral("hay"), QStringLiteral("hi"), QStringLiteral("hei"),
            QStringLiteral("heya")};
}

QStringList okayWords()
{
    return {QStringLiteral("okay"), QStringLiteral("ok"), QStringLiteral("okey")};
}

// These greetings count only when the name that follows fits exactly (distance 0) and the
// sensitivity is not strict.
QStringList looseGreetings()
{
    return {QStringLiteral("a"), QStringLiteral("ay"), QStringLiteral("eh")};
}

QStringList tokens(const QString& text)
{
    // Every character that is neither a letter nor a number becomes a space, so "Hey, Pemble!"
    // gives the tokens hey and pemble.
    QString spaced = text.toLower();
    for (QChar& c : spaced)
        if (!c.isLetterOrNumber())
            c = QLatin1Char(' ');
    return spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString normalize(const QString& word)
{
    // Case and diacritics folded: decompose and drop the combining marks.
    const QString decomposed = word.normalized(QString::NormalizationForm_KD).toCaseFolded();
    QString text;
    for (const QChar c : decomposed)
        if (c.isLetter())
            text.append(c.toLower());
    // The swaps run in this order, so "qu" is rewritten before the lone "q". Each replace covers
    // the whole word before the next swap starts.
    const std::pair<const char*, const char*> swaps[] = {{"ph", "f"},  {"ck", "k"}, {"oo", "u"}, {"ee", "i"},
                                                         {"qu", "kw"}, {"q", "k"},  {"x", "ks"}};
    for (const auto& [from, to] : swaps)
        text.replace(QLatin1String(from), QLatin1String(to));
    // Only the first letter of a leading silent pair is dropped: "knoks" becomes "noks", and a
    // leading "wr" loses its "w".
    for (const char* silent : {"kn", "wr", "gn"})
        if (text.startsWith(QLatin1String(silent)))
            text.remove(0, 1);
    QString result;
    // A c becomes s before e, i or y and k otherwise, and a z becomes s. A run of one letter
    // collapses to a single letter, so "pebble" gives "peble".
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        if (c == QLatin1Char('c')) {
            const bool soft = i + 1 < text.size() && QStringLiteral("eiy").contains(text.at(i + 1));
            c = soft ? QLatin1Char('s') : QLatin1Char('k');
        } else if (c == QLatin1Char('z')) {
            c = QLatin1Char('s');
        }
        if (result.isEmpty() || result.back() != c)
            result.append(c);
    }
    return result;
}

int editDistance(const QString& a, const QString& b)
{
    if (a.isEmpty())
        return int(b.size());
    if (b.isEmpty())
        return int(a.size());
    // Only one row of the table is kept. diagonal holds the previous row's value at j-1 before
    // that cell is overwritten. For example, "peble" against "pemble" gives 1, one insertion.
    std::vector<int> row(std::size_t(b.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[std::size_t(j)];
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            row[std::size_t(j)] = std::min({above + 1, row[std::size_t(j - 1)] + 1, diagonal + cost});
            diagonal = above;
        }
    }
    return row.back();
}

// letters counts the folded name. "Pemble" folds to six letters, so normal and forgiving both
// allow 1 and strict allows 0. Seven or more letters allow 2 when forgiving.
int allowedDistance(WakeSensitivity sensitivity, int letters)
{
    switch (sensitivity) {
    case WakeSensitivity::strict:
        return 0;
    case WakeSensitivity::normal:
        return letters >= 5 ? 1 : 0;
    case WakeSensitivity::forgiving:
        return letters >= 7 ? 2 : letters >= 4 ? 1 : 0;
    }
    // Reached only for a value outside the three enumerators.
    return 0;
}

namespace {

// The edit distance of a candidate that fits the folded name, or nothing.
std::optional<int> nameFits(const QString& candidate, const QString& foldedName, int allowed)
{
    const QString folded = normalize(candidate);
    // The first folded letter must agree, and a length gap beyond the allowance is rejected, both
    // before the quadratic distance is computed.
    if (folded.isEmpty() || foldedName.isEmpty() || folded.front() != foldedName.front())
        return std::nullopt;
    if (std::abs(int(folded.size() - foldedName.size())) > allowed)
        return std::nullopt;
    const int distance = editDistance(folded, foldedName);
    if (distance > allowed)
        return std::nullopt;
    return distance;
}

} // namespace

std::optional<WakeMatch> match(const QString& transcript, const WakeConfig& config)
{
    const QStringList words = tokens(transcript);
    const QString foldedName = normalize(config.name);
    if (words.isEmpty() || foldedName.isEmpty())
        return std::nullopt;
    const int allowed = allowedDistance(config.sensitivity, int(foldedName.size()));
    // Prefixes that may be glued to the name in one token, as in "heypemble". "ok" and the other
    // greetings are not tried this way.
    QStringList prefixes{QStringLiteral("hey"), QStringLiteral("hay")};
    if (config.acceptOkay)
        prefixes << QStringLiteral("okay");
    const QStringList hey = heyWords();
    const QStringList okay = okayWords();
    const QStringList loose = looseGreetings();

    // Later finds overwrite earlier ones, so the last wake phrase in the transcript wins and its
    // command is everything after it.
    std::optional<std::pair<QString, qsizetype>> found; // heard text, where the command starts
    for (qsizetype p = 0; p < words.size(); ++p) {
        const QString& token = words.at(p);
        for (const QString& prefix : prefixes)
            if (token.size() > prefix.size() && token.startsWith(prefix) &&
                nameFits(token.mid(prefix.size()), foldedName, allowed))
                found = {token, p + 1};
        // A window of one or two tokens covers a name heard as two words: "pem ble" joins to
        // "pemble".
        for (qsizetype width = 1; width <= 2 && p + width <= words.size(); ++width) {
            const QStringList window = words.mid(p, width);
            const auto distance = nameFits(window.join(QString()), foldedName, allowed);
            if (!distance)
                continue;
            const QString before = p > 0 ? words.at(p - 1) : QString();
            // The greeting must be the token right before the window, and okay words count only
            // when acceptOkay is set.
            const bool greeted =
                p > 0 && (hey.contains(before) || (config.acceptOkay && okay.contains(before)));
            const bool looselyGreeted = p > 0 && config.sensitivity != WakeSensitivity::strict &&
                                        loose.contains(before) && *distance == 0;
            // With no greeting, the name counts only as the transcript's first word, and only when
            // bareName is set.
            if (greeted || looselyGreeted)
                found = {before + QLatin1Char(' ') + window.join(QLatin1Char(' ')), p + width};
            else if (p == 0 && config.bareName)
                found = {window.join(QLatin1Char(' ')), p + width};
        }
    }
    if (!found)
        return std::nullopt;
    // The command is rebuilt from lower-case tokens, so punctuation and original case are lost. It
    // is empty when the phrase ends the transcript.
    return WakeMatch{words.mid(found->second).join(QLatin1Char(' ')), found->first};
}

} // namespace WakeMatcher

namespace AssistantName {

QStringList reserved()
{
    return {QStringLiteral("hey"),  QStringLiteral("hay"),    QStringLiteral("hi"),  QStringLiteral("hello"),
            QStringLiteral("okay"), QStringLiteral("ok"),     QStringLiteral("yes"), QStringLiteral("no"),
            QStringLiteral("stop"), QStringLiteral("cancel"), QStringLiteral("run"), QStringLiteral("start"),
            QStringLiteral("the"),  QStringLiteral("and")};
}

std::variant<QString, Problem> validate(const QString& text)
{
    const QString name = text.trimmed();
    // Letters are checked before length. An empty or whitespace-only text fails as tooShort, while
    // "R2" fails as notLetters.
    for (const QChar c : name)
        if (!c.isLetter())
            return Problem::notLetters;
    if (name.size() < 2)
        return Problem::tooShort;
    if (name.size() > 16)
        return Problem::tooLong;
    // Compared in lower case, so "Hey" and "HEY" are both reserved.
    if (reserved().contains(name.toLower()))
        return Problem::reservedWord;
    // Only the first character is raised and the rest keeps its case, so "pEMBLE" gives "PEMBLE".
    return name.left(1).toUpper() + name.mid(1);
}

} // namespace AssistantName
