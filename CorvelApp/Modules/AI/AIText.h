#pragma once

#include <CorvelCore/Json.h>

#include <QString>

#include <optional>

// Reading what the language model answers: the text a user is shown, and the
// one JSON object a job asked for inside whatever prose surrounds it. Pure.
namespace AIText {

// Drops closed "<think>…</think>" blocks (an unclosed one stays), turns em
// dashes into ", " and en dashes into "-", and trims white space at both ends.
QString clean(const QString& text);

// The JSON object from the first "{" through the last "}"; none when there is
// no such slice, it does not parse, or it is not an object. Prose, a code
// fence or a think block around one object is thus tolerated.
std::optional<corvel::Json> object(const QString& text);

} // namespace AIText
