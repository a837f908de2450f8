#include "CorvelCore/NativeMessaging.h"

#include "CorvelCore/CorvelPaths.h"
#include "CorvelCore/Json.h"

#include <array>
#include <cstring>
#include <utility>

namespace corvel::NativeMessaging {

namespace {

std::optional<std::string> compact(const nlohmann::json& message)
{
    // Invalid UTF-8 in a string is replaced, never thrown over.
    std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() > maxMessageBytes)
        return std::nullopt;
    return text;
}

} // namespace

std::optional<std::string> frame(const nlohmann::json& message)
{
    std::optional<std::string> text = compact(message);
    if (!text)
        return std::nullopt;
    const auto length = static_cast<std::uint32_t>(text->size());
    std::string out(sizeof length, '\0');
    std::memcpy(out.data(), &length, sizeof length);
    return out + *text;
}

std::optional<std::string> line(const nlohmann::json& message)
{
    std::optional<std::string> text = compact(message);
    if (!text)
        return std::nullopt;
    text->push_back('\n');
    return text;
}

void Reader::feed(std::string_view bytes)
{
    if (m_failed)
        return;
    // Drop what was read before appending, so the buffer holds one message's worth.
    if (m_start > 0) {
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
    m_buffer.append(bytes);
}

Read Reader::fail(std::string why)
{
    m_failed = why;
    m_buffer.clear();
    m_start = 0;
    Read read;
    read.kind = Read::Kind::failed;
    read.error = std::move(why);
    return read;
}

Read Reader::next()
{
    if (m_failed) {
        Read read;
        read.kind = Read::Kind::failed;
        read.error = *m_failed;
        return read;
    }
    return m_format == Format::frames ? nextFrame() : nextLine();
}

namespace {

// The message of a text, or why there is none. A NUL byte would end the
// text early and deep nesting would overflow the stack when the message is
// written out again: both are damage, like any other text that is not JSON.
std::pair<nlohmann::json, const char*> parse(std::string_view text)
{
    std::optional<nlohmann::json> value = JsonText::parse(text);
    if (!value)
        return {nullptr, "not JSON"};
    if (!value->is_object())
        return {nullptr, "not a JSON object"};
    return {std::move(*value), nullptr};
}

} // namespace

Read Reader::take(std::string_view text)
{
    auto [value, error] = parse(text);
    if (error)
        return fail(error);
    Read read;
    read.kind = Read::Kind::message;
    read.message = std::move(value);
    return read;
}

Read Reader::nextFrame()
{
    std::uint32_t length = 0;
    if (buffered() < sizeof length)
        return Read::more();
    std::memcpy(&length, m_buffer.data() + m_start, sizeof length);
    if (length > m_limit)
        return fail("message of " + std::to_string(length) + " bytes is larger than " +
                    std::to_string(m_limit));
    if (buffered() < sizeof length + length)
        return Read::more();
    const std::string_view text(m_buffer.data() + m_start + sizeof length, length);
    m_start += sizeof length + length;
    return take(text);
}

Read Reader::nextLine()
{
    const std::size_t end = m_buffer.find('\n', m_start);
    if (end == std::string::npos) {
        if (buffered() > m_limit)
            return fail("line longer than " + std::to_string(m_limit) + " bytes");
        return Read::more();
    }
    if (end - m_start > m_limit)
        return fail("line longer than " + std::to_string(m_limit) + " bytes");
    const std::string_view text(m_buffer.data() + m_start, end - m_start);
    m_start = end + 1;
    return take(text);
}

std::optional<std::string> browserOf(const std::filesystem::path& executable)
{
    // The file names the browsers' packages run as, Debian's and the vendors'.
    static constexpr std::array<std::pair<const char*, const char*>, 8> programs{{
        {"chromium", "chromium"},
        {"chrome", "google-chrome"},
        {"brave", "brave-browser"},
        {"msedge", "microsoft-edge"},
        {"firefox-esr", "firefox-esr"},
        {"firefox", "firefox"},
        {"firefox-bin", "firefox"},
        {"chromium-browser", "chromium"},
    }};
    std::string name = executable.filename().string();
    // A replaced executable reads as "... (deleted)" in /proc after an upgrade.
    if (const std::size_t deleted = name.find(" (deleted)"); deleted != std::string::npos)
        name.erase(deleted);
    for (const auto& [program, browser] : programs)
        if (name == program)
            return std::string(browser);
    return std::nullopt;
}

std::filesystem::path socketPath()
{
    return CorvelPaths::runtimeDirectory() / "browser.sock";
}

} // namespace corvel::NativeMessaging
