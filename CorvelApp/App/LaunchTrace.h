#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// Start-up timing marks on standard error and a main-thread stall watchdog,
// both only once enabled (the launch option "--launch-trace").
namespace LaunchTrace {

// Turns the marks on for the rest of the process.
void enable();
bool enabled();

// The kernel's start time of this process, or the time of first use when unknown.
std::chrono::system_clock::time_point processStart();

// Writes "TRACE <ms> ms  <label>" when enabled; safe from any thread.
void mark(std::string_view label);

// The formatted trace line for a label `elapsedMs` after the start.
std::string line(double elapsedMs, std::string_view label);

// The watchdog's label for a ping that took `ms`; nothing at 50 ms or less.
std::optional<std::string> stallLabel(double ms);

// Starts the watchdog thread; needs the application object to exist.
void watchMainThread();

// The start time of the process whose /proc/<pid>/stat reads `selfStat`:
// `now` less the time since the start, which is `sinceBoot` (CLOCK_BOOTTIME,
// read together with `now`) less the start tick (field 22, clock ticks after
// boot). Nothing for an unreadable line or a start after `sinceBoot`.
std::optional<std::chrono::system_clock::time_point> startTimeFromProc(std::string_view selfStat,
                                                                       std::chrono::nanoseconds sinceBoot,
                                                                       long ticksPerSecond,
                                                                       std::chrono::system_clock::time_point now);

} // namespace LaunchTrace
