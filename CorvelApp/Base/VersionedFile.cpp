#include "Base/VersionedFile.h"

#include "Base/Logging.h"
#include "Base/StoredJson.h"

#include <CorvelCore/PrivateFiles.h>

#include <cstdio>
#include <limits>
#include <sys/stat.h>

using corvel::Json;

namespace DocumentDate {

namespace {

std::optional<int> digits(std::string_view text, std::size_t position, std::size_t count)
{
    int value = 0;
    for (std::size_t i = position; i < position + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

std::string format(Time time)
{
    using namespace std::chrono;
    const auto whole = floor<seconds>(time);
    const auto day = floor<days>(whole);
    const year_month_day date{day};
    const hh_mm_ss clock{whole - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::optional<Time> parse(std::string_view text)
{
    using namespace std::chrono;
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    const auto yearValue = digits(text, 0, 4), monthValue = digits(text, 5, 2), dayValue = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (!yearValue || !monthValue || !dayValue || !hour || !minute || !second || *hour > 23 || *minute > 59 ||
        *second > 59)
        return std::nullopt;
    const year_month_day date{year{*yearValue}, month{static_cast<unsigned>(*monthValue)},
                              day{static_cast<unsigned>(*dayValue)}};
    if (!date.ok())
        return std::nullopt;

    const std::string_view zone = text.substr(19);
    seconds offset{0};
    if (zone != "Z") {
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':')
            return std::nullopt;
        const auto zoneHours = digits(zone, 1, 2), zoneMinutes = digits(zone, 4, 2);
        if (!zoneHours || !zoneMinutes || *zoneHours > 23 || *zoneMinutes > 59)
            return std::nullopt;
        offset = hours{*zoneHours} + minutes{*zoneMinutes};
        if (zone[0] == '-')
            offset = -offset;
    }
    const sys_seconds moment = sys_days{date} + hours{*hour} + minutes{*minute} + seconds{*second} - offset;
    // The clock's own range is narrower than four-digit years.
    if (moment < floor<seconds>(Time::min()) + seconds{1} || moment > floor<seconds>(Time::max()))
        return std::nullopt;
    return time_point_cast<Time::duration>(moment);
}

Json toJson(Time time)
{
    return format(time);
}

Time fromJson(const Json& value)
{
    if (!value.is_string())
        throw Json::type_error::create(302, "type must be string, but is " + std::string(value.type_name()),
                                       &value);
    if (auto time = parse(value.get_ref<const std::string&>()))
        return *time;
    throw Json::other_error::create(501, "Expected date string to be ISO8601-formatted.", &value);
}

} // namespace DocumentDate

namespace {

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
    : m_url(std::move(url)), m_version(version), m_clock(std::move(clock)), m_calls(calls)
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
    if (const std::error_code error = corvel::AtomicFile::read(m_url, peek.bytes, maxBytes, m_calls)) {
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
    if (!json)
        return peek;
    const auto version = json->find("version");
    if (version == json->end() || !version->is_number_integer())
        return peek;
    if (version->is_number_unsigned() &&
        version->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return peek;
    if (version->get<std::int64_t>() > m_version) {
        peek.verdict = LoadStatus::newer;
        return peek;
    }
    if (json->contains("payload"))
        peek.envelope = std::move(json);
    return peek;
}

LoadStatus DocumentFile::setAside(std::error_code& error) const
{
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(m_clock().time_since_epoch()).count();
    error = corvel::AtomicFile::setAside(m_url, ".damaged-" + std::to_string(seconds),
                                         corvel::AtomicFile::AsideName::beforeExtension, nullptr, m_calls);
    if (!error)
        return LoadStatus::damaged;
    // Still in place: reporting it as damaged would let the owner save over it.
    qCWarning(lcStorage, "%s is damaged and could not be set aside, so it is kept as it is: %s",
              m_url.c_str(), error.message().c_str());
    return LoadStatus::unreadable;
}

std::error_code DocumentFile::write(const Json& payload) const
{
    std::string text;
    try {
        text = storedText(Json{{"payload", payload}, {"version", m_version}});
    } catch (const Json::exception&) {
        return std::make_error_code(std::errc::illegal_byte_sequence);
    }
    std::error_code error = corvel::PrivateFiles::makeFolder(m_url.parent_path());
    if (!error)
        error = corvel::AtomicFile::write(m_url, text, 0600, m_calls);
    if (error)
        qCWarning(lcStorage, "%s could not be saved: %s", m_url.c_str(), error.message().c_str());
    return error;
}

std::error_code DocumentFile::writeStored(std::string_view payload) const
{
    std::string text;
    text.reserve(payload.size() + 48);
    text += "{\n  \"payload\" : ";
    text += payload;
    text += ",\n  \"version\" : ";
    text += std::to_string(m_version);
    text += "\n}";
    std::error_code error = corvel::PrivateFiles::makeFolder(m_url.parent_path());
    if (!error)
        error = corvel::AtomicFile::write(m_url, text, 0600, m_calls);
    if (error)
        qCWarning(lcStorage, "%s could not be saved: %s", m_url.c_str(), error.message().c_str());
    return error;
}

void DocumentFile::backupLegacy() const
{
    std::string bytes;
    struct stat status {};
    if (corvel::AtomicFile::read(m_url, bytes, maxBytes, m_calls) || ::stat(m_url.c_str(), &status) != 0)
        return;
    // Exclusive creation: whatever is at the backup name already is the first backup and stays.
    corvel::AtomicFile::create(sibling(".legacy.json"), bytes, status.st_mode & 0777);
}
