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

// The most of an agent's hook input the hook tool reads.
inline constexpr std::size_t maxPayloadBytes = 1'000'000;
// Room in a line for everything around the payload: the keys, the source word and the origin.
inline constexpr std::size_t envelopeBytes = 65'536;
// The longest line encodeText() builds, and so the least a receiver must take in.
inline constexpr std::size_t maxLineBytes = maxPayloadBytes + envelopeBytes;

struct Message {
    std::string source;
    Json payload; // always an object
    std::optional<std::string> origin;

    friend bool operator==(const Message&, const Message&) = default;
};

// The hook line, final line feed included; nothing when the payload is not an object.
std::optional<std::string> encode(std::string_view source, const Json& payload, const std::optional<std::string>& origin);

// The hook line around the agent's own JSON text, which must hold one JSON
// object (the caller has parsed it): the text is kept as the agent wrote it,
// minus the white space between tokens, so the line is never longer than the
// input plus the envelope. Reading the JSON and writing it again could make it
// grow ("1e5" comes back as "100000.0"). Nothing when the source word and the
// origin do not fit into envelopeBytes.
std::optional<std::string> encodeText(std::string_view source, std::string_view objectText,
                                      const std::optional<std::string>& origin);

// Every well-formed line in order; bad lines are skipped and never stop the rest.
std::vector<Message> decode(std::string_view bytes);

} // namespace HookEnvelope
} // namespace corvel
