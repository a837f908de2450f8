# The day clock, the power gate and the timer trace, with the desktop sources
# they follow (logind, the screensaver, timedate1, power-profiles-daemon).
add_library(CorvelClocks STATIC
  Core/DayClock.h Core/DayClock.cpp
  Core/PowerGate.h Core/PowerGate.cpp
  Core/TimerTrace.h Core/TimerTrace.cpp
  Platform/ClockEvents.h Platform/ClockEvents.cpp
  Platform/DisplayPower.h Platform/DisplayPower.cpp
  Platform/PowerProfile.h Platform/PowerProfile.cpp
  Platform/SessionEvents.h Platform/SessionEvents.cpp
)
corvel_configure_qt_target(CorvelClocks)
target_include_directories(CorvelClocks PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(CorvelClocks
  PUBLIC Corvel::Core Qt6::Core Qt6::DBus
  PRIVATE ICU::uc ICU::i18n)
