#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The browsers' native messaging stream (each message a JSON text behind its
// length as a 32-bit number in the machine's byte order) and the app's side of
// the relay (one compact JSON object per line). Both readers are bounded and
// check what they take: a reader that meets a message too large or not a JSON
// object (a NUL byte or nesting deeper than JsonText::maxDepth included) fails
// for good, so its connection can be closed.
namespace corvel::NativeMessaging {

// The largest message taken either way. Browsers send at most 1 MiB to a host;
// an address is far smaller.
inline constexpr std::size_t maxMessageBytes = 1 << 20;

// The frame of one object: its compact text behind its length. Nothing when
// the text is larger than maxMessageBytes.
std::optional<std::string> frame(const nlohmann::json& message);
// The line of one object: its compact text and "\n" (a compact text holds no
// newline). Nothing when the text is larger than maxMessageBytes.
std::optional<std::string> line(const nlohmann::json& message);

// What a reader gives for each call of next().
struct Read {
    enum class Kind { message, needMore, failed };
    Kind kind = Kind::needMore;
    nlohmann::json message; // for message: always an object
    std::string error;      // for failed: why, for a diagnostic line

    static Read more() { return {}; }
};

// Takes the stream's bytes in any pieces and gives its messages in turn.
class Reader {
public:
    enum class Format { frames, lines };
    explicit Reader(Format format, std::size_t limit = maxMessageBytes) : m_format(format), m_limit(limit) {}

    void feed(std::string_view bytes);
    // The next complete message, needMore until one is complete, or failed
    // (for good) once the stream holds a message that is too large or not a
    // JSON object.
    Read next();
    bool failed() const { return m_failed.has_value(); }
    // Bytes held for a message not yet complete.
    std::size_t buffered() const { return m_buffer.size() - m_start; }

private:
    Read fail(std::string why);
    Read nextFrame();
    Read nextLine();
    Read take(std::string_view text);

    Format m_format;
    std::size_t m_limit;
    std::string m_buffer;
    std::size_t m_start = 0;
    std::optional<std::string> m_failed;
};

// The browser a host was started by, named as its desktop entry is
// ("chromium", "firefox-esr"), from the path of its executable; nothing for a
// program that is not a browser the app knows.
std::optional<std::string> browserOf(const std::filesystem::path& executable);

// The socket the app takes the hosts' connections on: "browser.sock" in the
// app's private runtime folder.
std::filesystem::path socketPath();

} // namespace corvel::NativeMessaging
