#include "CorvelCore/HookEnvelope.h"

namespace corvel::HookEnvelope {

std::optional<std::string> encode(std::string_view source, const Json& payload, const std::optional<std::string>& origin)
{
    if (!payload.is_object())
        return std::nullopt;
    Json line = {{"source", std::string(source)}, {"event", payload}};
    if (origin)
        line["origin"] = *origin;
    std::string bytes = JsonText::dump(line);
    bytes.push_back('\n');
    return bytes;
}

std::vector<Message> decode(std::string_view bytes)
{
    std::vector<Message> messages;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view piece = bytes.substr(start, end - start);
        start = end + 1;
        if (piece.empty())
            continue;
        auto object = JsonText::parseObject(piece);
        if (!object)
            continue;
        auto event = object->find("event");
        if (event == object->end() || !event->is_object())
            continue;
        Message message;
        message.source = JsonText::string(*object, "source").value_or("claude");
        message.payload = std::move(*event);
        message.origin = JsonText::string(*object, "origin");
        messages.push_back(std::move(message));
    }
    return messages;
}

} // namespace corvel::HookEnvelope
