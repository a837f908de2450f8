# Whether a camera or the microphone is in use, and the platform probes behind it.
add_library(CorvelPrivacy STATIC
  Modules/Privacy/PrivacyState.h Modules/Privacy/PrivacyState.cpp
  Platform/CaptureDevices.h
  Platform/LinuxCaptureDevices.h Platform/LinuxCaptureDevices.cpp
  Platform/DemoCaptureDevices.h Platform/DemoCaptureDevices.cpp
)
corvel_configure_qt_target(CorvelPrivacy)
target_include_directories(CorvelPrivacy PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(CorvelPrivacy PUBLIC Corvel::Core Qt6::Core)
