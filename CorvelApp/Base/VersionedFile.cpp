/*
 * Reads and writes the versioned document envelope for DocumentFile. peek() checks in order the
 * folder, the read, the parse and the "version" field, and returns either a final verdict or the
 * bytes with the parsed envelope. setAside() moves a file that no reader understood out of the
 * way. write() and writeStored() produce {"payload", "version"} in the stored layout and hand it
 * to StoreFile::replace. appendStored renders a Json value by recursion so that its output matches
 * StoredJson.
 */
#include "Base/VersionedFile.h"

#include "Base/Logging.h"
#include "Base/StoredJson.h"


#include <cstdio>
#include <limits>
#include <sys/stat.h>

using corvel::Json;

namespace {

// The exception is a Json::exception, so write() catches it and returns illegal_byte_sequence
// without writing anything.
void appendQuoted(std::string& out, const std::string& text)
{
    // The strict writer refuses text that is not UTF-8 rather than storing a mangled copy.
    if (!StoredJson::appendString(out, text))
        throw Json::type_error::create(316, "invalid UTF-8 byte in a string", nullptr);
}

void appendStored(std::string& out, const Json& value, int depth)
{
    const auto indent = [&out](int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); };
    if (value.is_object() || value.is_array()) {
        const bool object = value.is_object();
        // Empty containers stay on one line, as "{}" or "[]".
        if (value.empty()) {
            out += object ? "{}" : "[]";
            return;
        }
        out += object ? "{\n" : "[\n";
        bool first = true;
        // nlohmann keeps object members in key order, which is the order the stored form wants.
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += ",\n";
            first = false;
            indent(depth + 1);
            if (object) {
                appendQuoted(out, it.key());
                out += " : ";
            }
            // Children get one more level of indent than the line that opens them, and the closing
            // bracket goes back to `depth`.
            appendStored(out, it.value(), depth + 1);
        }
        out += '\n';
        indent(depth);
        out += object ? '}' : ']';
        return;
    }
    if (value.is_string()) {
        appendQuoted(out, value.get_ref<const std::string&>());
        return;
    }
    // Numbers, booleans and null use the library's compact dump; only strings need the stricter
    // escaping.
    out += value.dump();
}

std::string storedText(const Json& value)
{
    std::string out;
    appendStored(out, value, 0);
    return out;
}

} // namespace

DocumentFile::DocumentFile(std::filesystem::path url, std::int64_t version, Clock clock,
                           const corvel::AtomicFile::SystemCalls& calls)
    : m_url(std::move(url)), m_version(version), m_clock(std::move(clock)), m_calls(calls), m_store(m_url, calls)
{
    if (!m_clock)
        m_clock = [] { return std::chrono::system_clock::now(); };
}

std::filesystem::path DocumentFile::sibling(const std::string& extension) const
{
    return m_url.parent_path() / (m_url.stem().string() + extension);
}

DocumentFile::Peek DocumentFile::peek() const
{
    Peek peek;
    // The folder is checked before the file, so a folder that cannot be used gives unreadable
    // without any read being tried.
    if (const std::error_code error = m_store.useFolder()) {
        peek.verdict = LoadStatus::unreadable;
        peek.error = error;
        return peek;
    }
    if (const std::error_code error = m_store.read(peek.bytes, maxBytes)) {
        // Only a missing file counts as fresh; every other read error leaves whatever is there
        // untouched.
        if (error == std::errc::no_such_file_or_directory) {
            peek.verdict = LoadStatus::fresh;
        } else {
            // Whatever is there may be perfectly good, or not ours to replace:
            // saving over it could lose it.
            peek.verdict = LoadStatus::unreadable;
            peek.error = error;
            qCWarning(lcStorage, "%s could not be read and is kept as it is: %s", m_url.c_str(),
                      error.message().c_str());
        }
        return peek;
    }

    std::optional<Json> json = corvel::JsonText::parseObject(peek.bytes);
    // Bytes that are not an object, or an object without an integer "version", get no verdict and
    // no envelope, so decode() passes them to the legacy reader.
    if (!json)
        return peek;
    const auto version = json->find("version");
    if (version == json->end() || !version->is_number_integer())
        return peek;
    // An unsigned version too large for int64 is treated as no version instead of being converted.
    if (version->is_number_unsigned() &&
        version->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return peek;
    // A newer version is never parsed further, so it cannot be moved aside as damaged.
    if (version->get<std::int64_t>() > m_version) {
        peek.verdict = LoadStatus::newer;
        return peek;
    }
    // An envelope is returned only when "payload" is present; otherwise the bytes alone go on to
    // the legacy reader.
    if (json->contains("payload"))
        peek.envelope = std::move(json);
    return peek;
}

LoadStatus DocumentFile::setAside(std::error_code& error) const
{
    // The suffix is whole seconds from the injected clock, which is the system clock unless the
    // constructor was given one.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(m_clock().time_since_epoch()).count();
    error = corvel::AtomicFile::setAside(m_url, ".damaged-" + std::to_string(seconds),
                                         corvel::AtomicFile::AsideName::beforeExtension, nullptr, m_calls);
    if (!error) {
        m_store.noteCurrent(); // no file stands there now
        return LoadStatus::damaged;
    }
    // Still in place: reporting it as damaged would let the owner save over it.
    qCWarning(lcStorage, "%s is damaged and could not be set aside, so it is kept as it is: %s",
              m_url.c_str(), error.message().c_str());
    return LoadStatus::unreadable;
}

std::error_code DocumentFile::write(const Json& payload) const
{
    std::string text;
    try {
        // The keys are given in sorted order, payload before version, which is the order
        // appendStored writes them.
        text = storedText(Json{{"payload", payload}, {"version", m_version}});
    } catch (const Json::exception&) {
        return std::make_error_code(std::errc::illegal_byte_sequence);
    }
    return m_store.replace(text);
}

std::error_code DocumentFile::writeStored(std::string_view payload) const
{
    std::string text;
    text.reserve(payload.size() + 48);
    // Writes by hand the same layout that storedText would produce, so the payload must already be
    // indented for one level.
    text += "{\n  \"payload\" : ";
    text += payload;
    text += ",\n  \"version\" : ";
    text += std::to_string(m_version);
    text += "\n}";
    return m_store.replace(text);
}

void DocumentFile::backupLegacy() const
{
    std::string bytes;
    struct stat status {};
    // Makes no backup when the file cannot be read or its mode cannot be read; only the permission
    // bits are carried over to the copy.
    if (corvel::AtomicFile::read(m_url, bytes, maxBytes, m_calls) || ::stat(m_url.c_str(), &status) != 0)
        return;
    // Exclusive creation: whatever is at the backup name already is the first backup and stays.
    corvel::AtomicFile::create(sibling(".legacy.json"), bytes, status.st_mode & 0777);
}
