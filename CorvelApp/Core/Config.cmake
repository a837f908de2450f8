# The panel layout: tabs, widgets, wings and hover behaviour, kept in the user defaults.
add_library(CorvelPanelConfig STATIC
  Core/CorvelPage.h
  Core/WidgetPlacement.h Core/WidgetPlacement.cpp
  Core/CompactConfig.h Core/CompactConfig.cpp
  Core/BehaviorConfig.h
  Core/CorvelConfig.h Core/CorvelConfig.cpp
  Core/CorvelConfigStore.h Core/CorvelConfigStore.cpp
)
corvel_configure_qt_target(CorvelPanelConfig)
target_include_directories(CorvelPanelConfig PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(CorvelPanelConfig PUBLIC CorvelStorage Corvel::Core Qt6::Core)
