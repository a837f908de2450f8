/*
 * Wraps one hook event in a single newline-terminated JSON line holding its source, an optional
 * origin and the event object, and reads such lines back. `encode` works from a parsed object and
 * refuses anything that is not an object. `encodeText` splices raw object text into the line
 * without parsing it, only dropping white space outside strings. `decode` splits a byte stream at
 * line feeds and keeps each line that parses to an object whose "event" member is an object.
 */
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

std::optional<std::string> encodeText(std::string_view source, std::string_view objectText,
                                      const std::optional<std::string>& origin)
{
    std::string head = "{\"source\":" + JsonText::dump(std::string(source));
    if (origin)
        head += ",\"origin\":" + JsonText::dump(*origin);
    head += ",\"event\":";
    // The head plus the closing "}\n" must fit in envelopeBytes on their own. Otherwise no line is
    // made.
    if (head.size() + 2 > envelopeBytes)
        return std::nullopt;

    // The JSON reader skips a byte order mark; inside the line it would not.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (objectText.starts_with(byteOrderMark))
        objectText.remove_prefix(byteOrderMark.size());
    std::string line;
    line.reserve(head.size() + objectText.size() + 2);
    line += head;
    // White space between tokens goes; inside strings it stays (a raw line
    // feed cannot be there: JSON strings escape it).
    bool inString = false;
    bool escaped = false;
    // `escaped` makes a backslash-escaped quote stay inside the string. So `{"a": "x\" y"}`
    // becomes `{"a":"x\" y"}`: the space after the colon goes, the one after the escaped quote
    // stays.
    for (const char c : objectText) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            continue;
        } else if (c == '"') {
            inString = true;
        }
        line += c;
    }
    line += "}\n";
    return line;
}

std::vector<Message> decode(std::string_view bytes)
{
    std::vector<Message> messages;
    std::size_t start = 0;
    while (start < bytes.size()) {
        // A last line without a line feed is still read. Empty pieces, such as those between
        // "\n\n", are skipped.
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view piece = bytes.substr(start, end - start);
        start = end + 1;
        if (piece.empty())
            continue;
        // A line that does not parse as an object is skipped, so one bad line does not lose the
        // messages around it.
        auto object = JsonText::parseObject(piece);
        if (!object)
            continue;
        auto event = object->find("event");
        if (event == object->end() || !event->is_object())
            continue;
        Message message;
        // A line with no source string is taken as coming from "claude".
        message.source = JsonText::string(*object, "source").value_or("claude");
        message.payload = std::move(*event);
        message.origin = JsonText::string(*object, "origin");
        messages.push_back(std::move(message));
    }
    return messages;
}

} // namespace corvel::HookEnvelope
