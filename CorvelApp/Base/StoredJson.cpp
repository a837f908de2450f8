/*
 * Writes JSON text straight into a std::string in the app's stored layout, so a caller does not
 * have to build a value first. The two appendString overloads quote and escape text: one validates
 * UTF-8 with sequence() and the other encodes UTF-16. Writer keeps a stack of open containers, and
 * element() uses it to put the comma, newline and indent before each value or key. A key sets
 * m_afterKey so that its value stays on the same line. Bad UTF-8 only clears m_ok and writing goes
 * on, so callers check ok() before using the text.
 */
#include "Base/StoredJson.h"

#include "Base/DocumentDate.h"

#include <cstdio>

namespace StoredJson {

namespace {

// Length of the UTF-8 sequence at `i`, 0 when it is not a valid one.
std::size_t sequence(std::string_view text, std::size_t i)
{
    // Reads bytes as unsigned, so the comparisons against 0x80 and higher hold even where char is
    // signed.
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char c = byte(i);
    if (c < 0x80)
        return 1;
    // Checks the bounds, so a sequence cut short at the end of the text returns 0 instead of
    // reading past it.
    const auto continuation = [&](std::size_t at) { return at < text.size() && (byte(at) & 0xC0) == 0x80; };
    // Lead bytes 0xC0 and 0xC1 are left out because they could only encode values below 0x80,
    // which are overlong forms.
    if (c >= 0xC2 && c <= 0xDF)
        return continuation(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!continuation(i + 1) || !continuation(i + 2))
            return 0;
        const unsigned char d = byte(i + 1);
        // For example, E0 9F 80 is rejected because after E0 the second byte must be at least
        // 0xA0, and ED A0 80 is rejected because it would encode a surrogate.
        if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F))
            return 0; // overlong, or a surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3))
            return 0;
        const unsigned char d = byte(i + 1);
        // After F0 the second byte must be at least 0x90 to avoid overlong forms, and after F4 it
        // must be at most 0x8F so the value stays at or below U+10FFFF.
        if ((c == 0xF0 && d < 0x90) || (c == 0xF4 && d > 0x8F))
            return 0;
        return 4;
    }
    // Covers a stray continuation byte (0x80 to 0xC1) and lead bytes from F5 up.
    return 0;
}

} // namespace

bool appendString(std::string& out, std::string_view utf8)
{
    // Marks where the quoted string starts, so a failure can cut `out` back to exactly what the
    // caller had.
    const std::size_t start = out.size();
    out.reserve(out.size() + utf8.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < utf8.size();) {
        const char c = utf8[i];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            const std::size_t n = sequence(utf8, i);
            // The rollback also removes the opening quote already written, so a false return
            // leaves `out` unchanged.
            if (n == 0) {
                out.resize(start);
                return false;
            }
            // Valid multibyte sequences are copied as they are; only ASCII bytes are ever escaped.
            out.append(utf8.substr(i, n));
            i += n;
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        // Every "/" is escaped, which the stored form requires.
        case '/':
            out += "\\/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(u));
                out += escape;
            } else {
                out += c;
            }
        }
        ++i;
    }
    out += '"';
    return true;
}

// Never fails: UTF-16 input cannot be invalid here, because a lone surrogate is replaced rather
// than rejected.
void appendString(std::string& out, QStringView text)
{
    out.reserve(out.size() + std::size_t(text.size()) + 2);
    out += '"';
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        // ASCII code units get the same escaping as the UTF-8 overload; each branch uses continue
        // so it skips the encoding below.
        if (c < 0x80) {
            switch (c) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '/':
                out += "\\/";
                continue;
            case '\b':
                out += "\\b";
                continue;
            case '\f':
                out += "\\f";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                if (c < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(c));
                    out += escape;
                } else {
                    out += char(c);
                }
                continue;
            }
        }
        // A high surrogate followed by a low one is combined into one code point; for example,
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is then written as four
        // bytes.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(p[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out += '?'; // as Qt's own conversion writes it
            continue;
        }
        // For example, U+00E9 takes the two-byte branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
        if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    out += '"';
}

void Writer::indent(int level)
{
    // Two spaces per level, the same indent that appendStored in VersionedFile.cpp writes.
    m_out.append(static_cast<std::size_t>(level) * 2, ' ');
}

// Runs before every key and value, and writes the separator that comes before it.
void Writer::element()
{
    // A value that follows a key stays on the key's line, right after " : ".
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // A top-level value gets no newline or indent; it starts wherever `out` already ends.
    if (m_levels.empty())
        return;
    Level& level = m_levels.back();
    // The first item of a container gets only a newline and later ones get ",\n"; inside one
    // object with m_depth 1, each item is indented by (1 + 1) * 2 = 4 spaces.
    m_out += level.count++ ? ",\n" : "\n";
    indent(m_depth + int(m_levels.size()));
}

void Writer::beginObject()
{
    element();
    m_out += '{';
    m_levels.push_back({true, 0});
}

void Writer::beginArray()
{
    element();
    m_out += '[';
    m_levels.push_back({false, 0});
}

void Writer::endObject()
{
    // Copied before pop_back so the count is still readable after the level is gone.
    const Level level = m_levels.back();
    m_levels.pop_back();
    // An empty container closes on its own line, giving "{}" as the generic writer does.
    if (level.count == 0) {
        m_out += '}';
        return;
    }
    m_out += '\n';
    // The closing brace goes at the parent's indent, one level less than the members.
    indent(m_depth + int(m_levels.size()));
    m_out += '}';
}

void Writer::endArray()
{
    const Level level = m_levels.back();
    m_levels.pop_back();
    if (level.count == 0) {
        m_out += ']';
        return;
    }
    m_out += '\n';
    indent(m_depth + int(m_levels.size()));
    m_out += ']';
}

void Writer::key(std::string_view name)
{
    element();
    // On invalid UTF-8 no name is appended, yet " : " still follows; ok() then reports the text as
    // unusable.
    if (!appendString(m_out, name))
        m_ok = false;
    m_out += " : ";
    m_afterKey = true;
}

void Writer::string(std::string_view utf8)
{
    element();
    if (!appendString(m_out, utf8)) {
        m_ok = false;
        // An empty string takes the bad value's place, so the rest of the writing carries on
        // normally.
        m_out += "\"\"";
    }
}

void Writer::string(QStringView text)
{
    element();
    appendString(m_out, text);
}

void Writer::uuid(const QUuid& id)
{
    element();
    static constexpr char digits[] = "0123456789ABCDEF";
    // The RFC 4122 form gives the 16 bytes in text order; dashes before bytes 4, 6, 8 and 10 give
    // the 8-4-4-4-12 grouping, and the buffer holds 2 quotes, 32 digits and 4 dashes, which is 38
    // characters.
    const QByteArray bytes = id.toRfc4122();
    char text[38];
    std::size_t at = 0;
    text[at++] = '"';
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[at++] = '-';
        const auto b = static_cast<unsigned char>(bytes[i]);
        text[at++] = digits[b >> 4];
        text[at++] = digits[b & 0xF];
    }
    text[at++] = '"';
    m_out.append(text, at);
}

void Writer::integer(std::int64_t value)
{
    element();
    m_out += std::to_string(value);
}

void Writer::boolean(bool value)
{
    element();
    m_out += value ? "true" : "false";
}

void Writer::date(std::chrono::system_clock::time_point time)
{
    element();
    // DocumentDate's form, without building a string per date: the civil
    // date of the day count (Hinnant's algorithm), then the time of day.
    using namespace std::chrono;
    const std::int64_t seconds = floor<std::chrono::seconds>(time.time_since_epoch()).count();
    // Rounds toward negative infinity: seconds = -1 gives days = -1 and rest = 86399, which is
    // 23:59:59 on the day before the epoch.
    std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    std::int64_t rest = seconds - days * 86400;
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2);
    // The fixed four-digit year below cannot hold these years, so DocumentDate writes them
    // instead.
    if (year < 0 || year > 9999) {
        appendString(m_out, DocumentDate::format(time));
        return;
    }
    const int hour = int(rest / 3600);
    rest %= 3600;
    // 22 characters plus the terminator; the digits are overwritten at fixed offsets after the
    // opening quote.
    char text[23] = "\"0000-00-00T00:00:00Z\"";
    // Fills `width` digits from right to left, so a small value keeps its leading zeros; for
    // example, 7 at width 2 becomes "07".
    const auto put = [&](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    put(1, int(year), 4);
    put(6, month, 2);
    put(9, day, 2);
    put(12, hour, 2);
    put(15, int(rest / 60), 2);
    put(18, int(rest % 60), 2);
    m_out.append(text, 22);
}

} // namespace StoredJson
