# The panel's core: the model, its rules (live activities, presentation,
# layout), the alert queue, the notch geometry and the panel window.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CorvelPanelXcb REQUIRED IMPORTED_TARGET xcb)
add_library(CorvelPanelCore STATIC
  Core/AlertQueue.h Core/AlertQueue.cpp
  Core/AudioMoment.h
  Core/CompactActivity.h Core/CompactActivity.cpp
  Core/CorvelAlert.h Core/CorvelAlert.cpp
  Core/CorvelLayout.h Core/CorvelLayout.cpp
  Core/CorvelModel.h Core/CorvelModel.cpp
  Core/CorvelPanel.h Core/CorvelPanel.cpp
  Core/LiveActivities.h Core/LiveActivities.cpp
  Core/MotionFactor.h Core/MotionFactor.cpp
  Core/NotchGeometry.h Core/NotchGeometry.cpp
  Core/PanelText.h Core/PanelText.cpp
  Core/PanelTools.h
  Core/Presentation.h Core/Presentation.cpp
  Core/ScreenSpace.h Core/ScreenSpace.cpp
)
corvel_configure_qt_target(CorvelPanelCore)
target_include_directories(CorvelPanelCore PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/Core)
target_link_libraries(CorvelPanelCore
  PUBLIC CorvelLaunch CorvelFeatures CorvelPanelConfig CorvelPrivacy CorvelSound CorvelStorage Corvel::Core
         Qt6::Core Qt6::Gui Qt6::Quick
  PRIVATE PkgConfig::CorvelPanelXcb)
