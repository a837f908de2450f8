#pragma once

#include "CorvelCore/Json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

// The one-line JSON form of a hook event between the hook tool and a receiver:
// {"source": ..., "event": {...}, "origin": ...} and a line feed.
namespace HookEnvelope {

struct Message {
    std::string source;
    Json payload; // always an object
    std::optional<std::string> origin;

    friend bool operator==(const Message&, const Message&) = default;
};

// The hook line, final line feed included; nothing when the payload is not an object.
std::optional<std::string> encode(std::string_view source, const Json& payload, const std::optional<std::string>& origin);

// Every well-formed line in order; bad lines are skipped and never stop the rest.
std::vector<Message> decode(std::string_view bytes);

} // namespace HookEnvelope
} // namespace corvel
