# The panel's closed content, side bubble and alert banner, with the activity
# layout kit they are built from, as the QML module Quelby.PanelParts (static,
# with its plugin CorvelPanelPartsplugin; users add
# Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)).
add_library(CorvelPanelParts STATIC)
qt_add_qml_module(CorvelPanelParts
  URI Quelby.PanelParts
  VERSION 1.0
  RESOURCE_PREFIX /qt/qml
  OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/qml/Quelby/PanelParts
  IMPORTS Quelby.Kit
  SOURCES
    UI/PanelParts/ActivityLayout.h UI/PanelParts/ActivityLayout.cpp
    UI/PanelParts/ActivityKit.h UI/PanelParts/ActivityKit.cpp
    UI/PanelParts/PartPiece.h
    UI/PanelParts/PartInputs.h UI/PanelParts/PartInputs.cpp
    UI/PanelParts/PartPieces.h UI/PanelParts/PartPieces.cpp
    UI/PanelParts/MonogramTile.h UI/PanelParts/MonogramTile.cpp
    UI/PanelParts/CompactRules.h UI/PanelParts/CompactRules.cpp
    UI/PanelParts/BubbleRules.h UI/PanelParts/BubbleRules.cpp
    UI/PanelParts/PanelPartModel.h UI/PanelParts/PanelPartModel.cpp
    UI/PanelParts/CompactContentModel.h UI/PanelParts/CompactContentModel.cpp
    UI/PanelParts/SideBubbleModel.h UI/PanelParts/SideBubbleModel.cpp
    UI/Alerts/AlertBannerRules.h UI/Alerts/AlertBannerRules.cpp
    UI/Alerts/AlertBannerModel.h UI/Alerts/AlertBannerModel.cpp
  QML_FILES
    UI/PanelParts/CorvelReveal.qml
    UI/PanelParts/ActivityRegions.qml
    UI/PanelParts/SwapText.qml
    UI/PanelParts/ActivityText.qml
    UI/PanelParts/CorvelCapsule.qml
    UI/PanelParts/CorvelButtonRow.qml
    UI/PanelParts/HubOpenButton.qml
    UI/PanelParts/PrivacyDots.qml
    UI/PanelParts/TimerRing.qml
    UI/PanelParts/BatteryRing.qml
    UI/PanelParts/AgentMark.qml
    UI/PanelParts/PlantStandIn.qml
    UI/PanelParts/PartPieceView.qml
    UI/PanelParts/CompactContent.qml
    UI/PanelParts/SideBubble.qml
    UI/Alerts/AlertBanner.qml
)
corvel_configure_qt_target(CorvelPanelParts)
target_include_directories(CorvelPanelParts PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/UI)
# The generated type registration names the headers without their folders.
target_include_directories(CorvelPanelParts PRIVATE UI/PanelParts UI/Alerts)
target_link_libraries(CorvelPanelParts PUBLIC
  CorvelUI CorvelPanelCore Corvel::Core Corvel::Commands Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick)
