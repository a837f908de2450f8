# The today page of the open panel: its rules and view model, the page, its
# task row, progress ring and weather chip. Included by the module's list.
target_sources(QuelbyPanelParts PRIVATE
  Today/TodayRules.h Today/TodayRules.cpp
  Today/TodayPageModel.h Today/TodayPageModel.cpp)
qt_target_qml_sources(QuelbyPanelParts ${CORVEL_QML_BUILD_OPTIONS}
  QML_FILES
    Today/ProgressRing.qml
    Today/TodayWeatherChip.qml
    Today/TodayTaskRow.qml
    Today/TodayPage.qml)
target_include_directories(QuelbyPanelParts PRIVATE Today)
target_link_libraries(QuelbyPanelParts PRIVATE ICU::i18n ICU::uc)
