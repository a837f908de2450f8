#include "HookTool.h"

#include <CorvelCore/AgentEventDecoder.h>
#include <CorvelCore/HookEnvelope.h>
#include <CorvelCore/Json.h>

#include <array>
#include <utility>

namespace corvel::HookTool {

namespace {

// TERM_PROGRAM values and the terminal applications they stand for.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> knownTerminals{{
    {"Apple_Terminal", "com.apple.Terminal"},
    {"iTerm.app", "com.googlecode.iterm2"},
    {"vscode", "com.microsoft.VSCode"},
    {"WarpTerminal", "dev.warp.Warp-Stable"},
    {"ghostty", "com.mitchellh.ghostty"},
}};

} // namespace

std::string source(const std::vector<std::string>& arguments)
{
    return arguments.size() >= 2 ? arguments[1] : std::string("claude");
}

std::optional<std::string> origin(const std::optional<std::string>& termProgram)
{
    if (!termProgram)
        return std::nullopt;
    for (const auto& [program, bundle] : knownTerminals) {
        if (program == *termProgram)
            return std::string(bundle);
    }
    return std::nullopt;
}

Outcome prepare(std::string_view source, std::string_view input, const std::optional<std::string>& origin)
{
    Outcome outcome;
    // The JSON reader would stop at a NUL as at the end of the text, and the
    // rest of the event would be lost on the way: such input is damaged, and
    // unlike plain junk it looks like an event, so the agent's user is told.
    if (input.find('\0') != std::string_view::npos)
        outcome.complaint = "corvel-hook: the hook input holds a NUL byte, so it is not a JSON object and "
                            "was not sent.\n";
    const auto payload = JsonText::parse(input);
    std::optional<std::string> event;
    if (payload && payload->is_object()) {
        event = JsonText::string(*payload, "hook_event_name");
        outcome.line = HookEnvelope::encodeText(source, input, origin);
    }
    outcome.reply = HookReply::stdoutText(source, event);
    return outcome;
}

} // namespace corvel::HookTool
