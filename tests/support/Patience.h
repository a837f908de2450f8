#pragma once

#include <chrono>

namespace corvel::test {

// How long a test waits for what another process, the X server, the window
// manager or a bus does. A wait ends as soon as its condition holds, so this
// costs nothing on an idle machine; it is long enough for one where two cores
// are shared by the test, the app and their servers, and other tests besides.
inline constexpr std::chrono::milliseconds patience{30'000};
// The same as a plain count of milliseconds, for Qt's waits.
inline constexpr int patienceMs = int(patience.count());

} // namespace corvel::test
