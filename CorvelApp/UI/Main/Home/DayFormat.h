#pragma once

#include <CorvelCore/Calendar.h>

#include <QString>

#include <memory>
#include <vector>

// Dates as the garden and analytics cards show them: the fields named by an
// ICU skeleton ("EEEdMMM": abbreviated weekday, day, abbreviated month) in the
// calendar's locale and zone, in the locale's own order. Made once per draw.
class DayFormat {
public:
    DayFormat(const corvel::Calendar& calendar, const char* skeleton);
    ~DayFormat();
    DayFormat(DayFormat&&) noexcept;
    DayFormat& operator=(DayFormat&&) noexcept;

    QString operator()(corvel::SysTime moment) const;

    // The locale's weekday names, index 0 = Sunday: wide stand-alone
    // ("Monday"), abbreviated ("Mon") or narrow ("M").
    enum class Width { wide, abbreviated, narrow };
    static std::vector<QString> weekdays(const corvel::Calendar& calendar, Width width);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
