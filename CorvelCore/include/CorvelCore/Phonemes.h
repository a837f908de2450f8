#pragma once

#include <optional>
#include <string>
#include <string_view>

// Pronunciations for words the recogniser's dictionary lacks (an invented
// assistant name): IPA as espeak-ng writes it for US English, turned into the
// recogniser's phone set (the CMU dictionary's, without stress marks).
namespace corvel::Phonemes {

// "pˈɛmbəl" gives "P EH M B AH L"; stress, length and syllable marks are
// dropped, a doubled consonant is said once. Nothing when a symbol has no
// counterpart in the phone set or there is no phone at all: a guessed
// pronunciation would wake on the wrong words.
std::optional<std::string> fromIpa(std::string_view ipa);

} // namespace corvel::Phonemes
