#pragma once

#include <QString>

#include <optional>
#include <string>

// Pronunciations of words the recogniser's dictionary lacks (an invented
// assistant name), from espeak-ng's US English IPA mapped to the
// recogniser's phones. It runs the espeak-ng program and waits for it (a few
// milliseconds), so it is called only off the GUI thread: the recogniser's
// worker asks it before searching for a phrase with a new word.
namespace EspeakPronouncer {

// The word's phones ("K W EH L B IY"), or nothing when espeak-ng is missing
// or fails, or writes a sound the recogniser's phone set lacks.
std::optional<std::string> phones(const QString& word);

} // namespace EspeakPronouncer
