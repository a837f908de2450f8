#pragma once

#include <CorvelCore/HookEnvelope.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The steps of one corvel-hook run, apart from the process plumbing, so tests
// can drive them without starting a process.
namespace corvel::HookTool {

inline constexpr std::size_t inputLimit = HookEnvelope::maxPayloadBytes;
inline constexpr double sendTimeoutSeconds = 0.4;

// The source word: the first argument after the program name, else "claude".
std::string source(const std::vector<std::string>& arguments);

// The hosting application, from the terminal's TERM_PROGRAM.
std::optional<std::string> origin(const std::optional<std::string>& termProgram);

struct Outcome {
    std::optional<std::string> line;  // the hook line to send, when the input is a JSON object
    std::string reply;                // what the agent expects on standard output
    std::string complaint;            // for standard error: why damaged input was not sent; else empty
};

// Builds the hook line and the reply from the (already capped) input.
Outcome prepare(std::string_view source, std::string_view input, const std::optional<std::string>& origin);

} // namespace corvel::HookTool
