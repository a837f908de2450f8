#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

// The assistant's name and the wake phrase that addresses it ("hey pemble", "ok pemble").
namespace corvel::WakeWord {

inline constexpr std::string_view name = "Pemble";

// Lower-case words a recogniser writes for the name: the name, its plural and near-homophones.
const std::set<std::string, std::less<>>& names();
// Words that may open a wake phrase: "hey", "hi", "ok", ...
const std::set<std::string, std::less<>>& greetings();

// The words after the last wake phrase in the transcript, joined by single spaces
// (empty when the phrase ends it), or nothing without a wake phrase. The bare name
// is no wake phrase.
std::optional<std::string> command(std::string_view transcript);

} // namespace corvel::WakeWord
