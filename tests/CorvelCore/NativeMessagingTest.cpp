/*
 * Checks the native messaging codec: writing a message as a length-prefixed frame or as a
 * newline-ended line, reading either back from bytes fed in pieces, and naming a browser from its
 * executable path. readAll drives a Reader as a host would: it feeds each chunk and drains next()
 * until the reader asks for more. Each table row is run at several piece sizes, so the length
 * prefix, the body and the newline are split at different points. The first failure ends reading
 * and is recorded as "!" plus the error text, which the tables compare word for word.
 */
#include <CorvelCore/NativeMessaging.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace corvel;
using NativeMessaging::Read;
using NativeMessaging::Reader;

namespace {

// Builds a 4-byte length prefix in the machine's own byte order by copying the integer's bytes, so
// it matches what a reader on the same host expects.
std::string lengthOf(std::uint32_t n)
{
    std::string out(4, '\0');
    std::memcpy(out.data(), &n, 4);
    return out;
}

std::string framed(const std::string& text)
{
    // The size is cast to 32 bits, which is as wide as a frame's length can be.
    return lengthOf(std::uint32_t(text.size())) + text;
}

// An object holding arrays `levels` deep: `levels` + 1 levels in all.
std::string nested(int levels)
{
    // For example, nested(2) gives {"a":[[]]}: the object is one level and the arrays add two.
    return "{\"a\":" + std::string(std::size_t(levels), '[') + std::string(std::size_t(levels), ']') + "}";
}

// Everything a reader gives for `bytes` fed in pieces of `piece` bytes: the
// compact text of each message, then "!" and the error when it failed.
std::vector<std::string> readAll(Reader::Format format, const std::string& bytes, std::size_t piece,
                                 std::size_t limit = NativeMessaging::maxMessageBytes)
{
    Reader reader(format, limit);
    std::vector<std::string> out;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        reader.feed(std::string_view(bytes).substr(at, piece));
        // One feed can complete several messages, so this loop drains them all before the next
        // piece is fed.
        for (Read read = reader.next(); read.kind != Read::Kind::needMore; read = reader.next()) {
            if (read.kind == Read::Kind::failed) {
                out.push_back("!" + read.error);
                return out;
            }
            out.push_back(read.message.dump());
        }
    }
    return out;
}

} // namespace

TEST(NativeMessaging, WritesFramesAndLinesThatReadBack)
{
    // The newline inside the url checks that line output keeps it escaped rather than ending the
    // line early.
    const nlohmann::json message = {{"type", "tab"}, {"url", "https://a.localhost/x\ny"}, {"tabId", 7}};
    const std::string frame = *NativeMessaging::frame(message);
    // The prefix must state exactly the body's size, which excludes the 4 prefix bytes themselves.
    EXPECT_EQ(frame.substr(0, 4), lengthOf(std::uint32_t(frame.size() - 4)));
    EXPECT_EQ(nlohmann::json::parse(frame.substr(4)), message);

    const std::string line = *NativeMessaging::line(message);
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "a newline inside a string stays escaped";
    EXPECT_EQ(nlohmann::json::parse(line), message);

    // A message just over the bound is refused both ways.
    const nlohmann::json big = {{"url", std::string(NativeMessaging::maxMessageBytes, 'a')}};
    // The url alone fills the bound, and the key and quotes push the text past it.
    EXPECT_FALSE(NativeMessaging::frame(big));
    EXPECT_FALSE(NativeMessaging::line(big));
}

TEST(NativeMessaging, ReadsFrames)
{
    // Keys in the order a compact text writes them back.
    const std::string a = R"({"tabId":1,"type":"tab"})";
    // a is 24 bytes long, so the limits of 23 and 24 below show that a message exactly at the
    // bound is accepted.
    const std::string b = R"({"tabId":2,"type":"tab"})";
    struct Row {
        const char* name;
        std::string bytes;
        std::vector<std::string> expected;
        std::size_t limit = NativeMessaging::maxMessageBytes;
    };
    const std::vector<Row> rows{
        {"two frames", framed(a) + framed(b), {a, b}},
        {"half a length waits", framed(a) + lengthOf(20).substr(0, 2), {a}},
        {"half a body waits", framed(a) + framed(b).substr(0, 10), {a}},
        {"empty object", framed("{}"), {"{}"}},
        {"not JSON fails", framed(a) + framed("{\"type\":") + framed(b), {a, "!not JSON"}},
        {"an array is no message", framed("[1,2]"), {"!not a JSON object"}},
        {"a string is no message", framed("\"tab\""), {"!not a JSON object"}},
        {"zero length is no message", lengthOf(0), {"!not JSON"}},
        // The length alone decides: a huge one fails before its body arrives.
        {"oversized length fails at once",
         framed(a) + lengthOf(0xffffffffu),
         {a, "!message of 4294967295 bytes is larger than 1048576"}},
        {"just over a small bound", framed(a), {"!message of 24 bytes is larger than 23"}, 23},
        {"exactly a small bound", framed(a), {a}, 24},
        // A NUL ended the text early, and the rest was silently lost.
        {"a NUL byte is damage", framed(a) + framed(std::string("{\"a\":1}\0{\"b\":2}", 15)), {a, "!not JSON"}},
        // Written out again, each level is a call: 100,000 of them overflowed the host's stack.
        {"nested at the bound", framed(nested(127)), {nested(127)}},
        {"nested too deep", framed(nested(128)), {"!not JSON"}},
        {"nested far too deep", framed(nested(100'000)), {"!not JSON"}},
    };
    for (const Row& row : rows) {
        // With pieces of 1, even the 4-byte prefix arrives split. With pieces of 3, chunk edges
        // fall at varying offsets within the prefix and the body. The whole size delivers
        // everything in one feed.
        for (const std::size_t piece : {std::size_t(1), std::size_t(3), row.bytes.size()}) {
            SCOPED_TRACE(std::string(row.name) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(readAll(Reader::Format::frames, row.bytes, piece, row.limit), row.expected);
        }
    }
}

TEST(NativeMessaging, ReadsLines)
{
    struct Row {
        const char* name;
        std::string bytes;
        std::vector<std::string> expected;
        std::size_t limit = NativeMessaging::maxMessageBytes;
    };
    const std::vector<Row> rows{
        {"two lines", "{\"a\":1}\n{\"b\":2}\n", {R"({"a":1})", R"({"b":2})"}},
        {"a line without its end waits", "{\"a\":1}\n{\"b\":2}", {R"({"a":1})"}},
        {"an empty line is no message", "{\"a\":1}\n\n", {R"({"a":1})", "!not JSON"}},
        {"a number is no message", "42\n", {"!not a JSON object"}},
        {"garbage fails", "hello\n{\"a\":1}\n", {"!not JSON"}},
        // An endless line fails once it passes the bound, newline or not.
        {"endless line", std::string(40, 'x'), {"!line longer than 16 bytes"}, 16},
        {"long complete line", std::string(20, ' ') + "{}\n", {"!line longer than 16 bytes"}, 16},
        {"line at the bound", std::string(14, ' ') + "{}\n", {"{}"}, 16},
        {"a NUL byte is damage", std::string("{\"a\":1}\0{\"b\":2}\n", 16), {"!not JSON"}},
        {"nested too deep", nested(128) + "\n", {"!not JSON"}},
    };
    for (const Row& row : rows) {
        // A piece size of 5 splits lines at points that differ from the 1-byte and whole-buffer
        // runs.
        for (const std::size_t piece : {std::size_t(1), std::size_t(5), row.bytes.size()}) {
            SCOPED_TRACE(std::string(row.name) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(readAll(Reader::Format::lines, row.bytes, piece, row.limit), row.expected);
        }
    }
}

TEST(NativeMessaging, AFailedReaderStaysFailed)
{
    Reader reader(Reader::Format::lines);
    // "nope" is not JSON, so the reader fails on this first line.
    reader.feed("nope\n");
    EXPECT_EQ(reader.next().kind, Read::Kind::failed);
    // Valid input fed after a failure is not parsed. The reader repeats its first error and keeps
    // nothing buffered.
    reader.feed("{\"a\":1}\n");
    const Read again = reader.next();
    EXPECT_EQ(again.kind, Read::Kind::failed);
    EXPECT_EQ(again.error, "not JSON");
    EXPECT_EQ(reader.buffered(), 0u);
}

TEST(NativeMessaging, KnowsBrowsersByTheirExecutables)
{
    struct Row {
        const char* path;
        std::optional<std::string> browser;
    };
    const std::vector<Row> rows{
        {"/usr/lib/chromium/chromium", "chromium"},
        {"/opt/google/chrome/chrome", "google-chrome"},
        {"/opt/brave.com/brave/brave", "brave-browser"},
        {"/opt/microsoft/msedge/msedge", "microsoft-edge"},
        {"/usr/lib/firefox-esr/firefox-esr", "firefox-esr"},
        {"/usr/lib/firefox/firefox", "firefox"},
        {"/opt/firefox/firefox-bin", "firefox"},
        {"/usr/lib/chromium/chromium (deleted)", "chromium"}, // upgraded while running
        {"/usr/bin/python3.11", std::nullopt},
        {"/usr/lib/chromium/chrome_crashpad_handler", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // The " (deleted)" row shows that this suffix is dropped before the name is matched. A
        // helper from the same install, such as the crash handler, does not count as a browser.
        EXPECT_EQ(NativeMessaging::browserOf(row.path), row.browser);
    }
}
