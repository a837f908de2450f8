# The panel's views as the QML module Quelby.Panel (static, with its plugin
# CorvelPanelViewsplugin; users add Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)):
# the outline and black layer, the root view, the open pages' frame, header
# and switcher. The closed content, side bubble and alert banner come from
# Quelby.PanelParts, looked up by name when they are made.
find_package(Qt6 REQUIRED COMPONENTS Qml Quick)

add_library(CorvelPanelViews STATIC)
qt_add_qml_module(CorvelPanelViews
  URI Quelby.Panel
  VERSION 1.0
  RESOURCE_PREFIX /qt/qml
  OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/qml/Quelby/Panel
  DEPENDENCIES Quelby.Kit
  SOURCES
    UI/Panel/CorvelShape.h UI/Panel/CorvelShape.cpp
    UI/Panel/Metaball.h UI/Panel/Metaball.cpp
    UI/Panel/SplitBox.h UI/Panel/SplitBox.cpp
    UI/Panel/CorvelBlackLayer.h UI/Panel/CorvelBlackLayer.cpp
    UI/Panel/PanelShape.h UI/Panel/PanelShape.cpp
    UI/Panel/PanelRules.h UI/Panel/PanelRules.cpp
    UI/Panel/PanelViews.h UI/Panel/PanelViews.cpp
    UI/Panel/HubSignals.h UI/Panel/HubSignals.cpp
    UI/Panel/CorvelViewState.h UI/Panel/CorvelViewState.cpp
  QML_FILES
    UI/Panel/CorvelRootView.qml
    UI/Panel/PanelPart.qml
    UI/Panel/ExpandedPages.qml
    UI/Panel/PageFrame.qml
    UI/Panel/HubHeader.qml
    UI/Panel/HubSwitcher.qml
    UI/Panel/HubTab.qml
    UI/Panel/PageIcon.qml
    UI/Panel/FadeValue.qml
)
corvel_configure_qt_target(CorvelPanelViews)
target_include_directories(CorvelPanelViews PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/UI/Panel)
# The generated type registration names the headers without their folders.
target_include_directories(CorvelPanelViews PRIVATE UI/Panel UI/Tokens)
target_link_libraries(CorvelPanelViews PUBLIC
  CorvelPanelParts CorvelPanelPartsplugin CorvelUI CorvelUIplugin CorvelPanelCore
  Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick)
