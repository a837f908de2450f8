# The feature states the panel model holds. Most hold their published fields
# only; each feature's behaviour comes with the feature.
add_library(CorvelFeatures STATIC
  Modules/PanelColors.h
  Modules/Published.h
  Modules/Account/AccountState.h
  Modules/Agents/AgentAlert.h
  Modules/Agents/AgentsState.h Modules/Agents/AgentsState.cpp
  Modules/Apps/AppsState.h
  Modules/Apps/PointerTracker.h
  Modules/Apps/RunningApp.h
  Modules/AppsHub/AppsHub.h
  Modules/Clipboard/ClipboardState.h
  Modules/Command/CommandState.h
  Modules/Focus/FocusSession.h
  Modules/Integrations/CalendarNext.h Modules/Integrations/CalendarNext.cpp
  Modules/LiveAlerts/LiveAlertCenter.h
  Modules/Mail/MailState.h
  Modules/Media/MediaState.h Modules/Media/MediaState.cpp
  Modules/Notes/NotesState.h
  Modules/Pemble/PembleState.h
  Modules/Planner/DailyPlanState.h
  Modules/Planner/PlannerStore.h
  Modules/Shelf/ShelfState.h
  Modules/Shield/ShieldEngine.h
  Modules/Stats/StatsState.h
  Modules/System/SystemState.h
  Modules/Tasks/TasksState.h
  Modules/Timer/TimerState.h
  Modules/Voice/VoiceState.h Modules/Voice/VoiceState.cpp
  Modules/Weather/WeatherState.h
)
corvel_configure_qt_target(CorvelFeatures)
target_include_directories(CorvelFeatures PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/Modules)
target_link_libraries(CorvelFeatures PUBLIC Corvel::Core Qt6::Core Qt6::Gui)
