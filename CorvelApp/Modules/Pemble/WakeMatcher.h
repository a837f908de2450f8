#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// How far a heard name may stray from the assistant's name.
enum class WakeSensitivity { strict = 0, normal = 1, forgiving = 2 };

// What the wake-phrase matcher needs of the settings.
struct WakeConfig {
    QString name = QStringLiteral("Pemble");
    bool acceptOkay = true;
    bool bareName = false;
    WakeSensitivity sensitivity = WakeSensitivity::normal;
};

// A wake phrase found in a transcript: the words after it (lower-case tokens
// joined by single spaces) and the words taken for the phrase.
struct WakeMatch {
    QString command;
    QString heard;
    bool operator==(const WakeMatch&) const = default;
};

// Finds the wake phrase in a recognised transcript, tolerating mishearings by
// a phonetic folding and an edit distance that follows the sensitivity.
namespace WakeMatcher {

QStringList heyWords();
QStringList okayWords();
QStringList looseGreetings();

// Lower case; every character that is neither a letter nor a number splits.
QStringList tokens(const QString& text);
// The phonetic folding of a word (or words run together): "Knox" gives "noks".
QString normalize(const QString& word);
// Levenshtein distance over characters.
int editDistance(const QString& a, const QString& b);
// The edit distance a folded name of `letters` letters may have under `sensitivity`.
int allowedDistance(WakeSensitivity sensitivity, int letters);

// The last wake phrase in the transcript and the command after it, or nothing.
std::optional<WakeMatch> match(const QString& transcript, const WakeConfig& config);

} // namespace WakeMatcher

// Whether a text is an acceptable assistant name, and its canonical form.
namespace AssistantName {

enum class Problem { tooShort, tooLong, notLetters, reservedWord };

QStringList reserved();
// The name with its first character upper-cased, or why it is refused.
std::variant<QString, Problem> validate(const QString& text);

} // namespace AssistantName
