#pragma once

#include <CorvelCore/Calendar.h>

#include <string>

// The name of a day everywhere in the app's documents: "%04d-%02d-%02d" of the
// moment's date in a calendar. Keys of one width sort in date order as text.
namespace DayKey {

std::string of(corvel::SysTime moment, const corvel::Calendar& calendar);

} // namespace DayKey
