/*
 * Implements DayFormat with an ICU DateFormat built once from the skeleton, the calendar's locale
 * and its time zone. The formatter sits behind a pointer, so the header needs no ICU includes.
 * Calling the object formats an instant as milliseconds since the epoch. If ICU could not build
 * the formatter, every call returns an empty string. weekdays() reads the stand-alone weekday
 * names from ICU's date symbols.
 */
#include "UI/Main/Home/DayFormat.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <chrono>

struct DayFormat::Impl {
    std::unique_ptr<icu::DateFormat> format;
};

DayFormat::DayFormat(const corvel::Calendar& calendar, const char* skeleton)
    : m_impl(std::make_unique<Impl>())
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(calendar.localeID().c_str());
    m_impl->format.reset(
        icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString::fromUTF8(skeleton), locale, status));
    // On failure the formatter is dropped rather than kept half made, so operator() finds it null
    // and returns empty.
    if (U_FAILURE(status))
        m_impl->format.reset();
    // adoptTimeZone takes ownership of the created zone, so nothing here deletes it.
    if (m_impl->format)
        m_impl->format->adoptTimeZone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZoneID())));
}

DayFormat::~DayFormat() = default;
DayFormat::DayFormat(DayFormat&&) noexcept = default;
DayFormat& DayFormat::operator=(DayFormat&&) noexcept = default;

QString DayFormat::operator()(corvel::SysTime moment) const
{
    // A moved-from DayFormat has no Impl, so it also yields an empty string.
    if (!m_impl || !m_impl->format)
        return {};
    using namespace std::chrono;
    icu::UnicodeString out;
    m_impl->format->format(double(duration_cast<milliseconds>(moment.time_since_epoch()).count()), out);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(out.getBuffer()), out.length());
}

std::vector<QString> DayFormat::weekdays(const corvel::Calendar& calendar, Width width)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(icu::Locale(calendar.localeID().c_str()), status);
    std::vector<QString> out(7);
    // When the symbols cannot load, seven empty names come back, so callers indexing 0 to 6 stay
    // in range.
    if (U_FAILURE(status))
        return out;
    const auto kind = width == Width::wide          ? icu::DateFormatSymbols::WIDE
                      : width == Width::abbreviated ? icu::DateFormatSymbols::ABBREVIATED
                                                    : icu::DateFormatSymbols::NARROW;
    int32_t count = 0;
    const icu::UnicodeString* names = symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, kind);
    // ICU's list starts with an empty entry, so Sunday is at 1.
    for (int i = 1; i < count && i <= 7; ++i)
        out[std::size_t(i - 1)] =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(names[i].getBuffer()), names[i].length());
    return out;
}
