# The design kit every view draws with: tokens, glyphs, widgets and page
# building blocks, as the QML module Quelby.Kit (static, with its plugin
# CorvelUIplugin; users add Q_IMPORT_QML_PLUGIN(Quelby_KitPlugin)).
find_package(Qt6 REQUIRED COMPONENTS Qml Quick Svg DBus)
include(Resources/icons/Icons.cmake)

add_library(CorvelUI STATIC)
qt_add_qml_module(CorvelUI
  URI Quelby.Kit
  VERSION 1.0
  RESOURCE_PREFIX /qt/qml
  OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/qml/Quelby/Kit
  SOURCES
    UI/Kit.h UI/Kit.cpp
    UI/Tokens/Palette.h UI/Tokens/Palette.cpp
    UI/Tokens/Typo.h UI/Tokens/Typo.cpp
    UI/Tokens/MotionRules.h UI/Tokens/MotionRules.cpp
    UI/Tokens/MotionCurve.h UI/Tokens/MotionCurve.cpp
    UI/Tokens/Motion.h UI/Tokens/Motion.cpp
    UI/Tokens/A11yState.h UI/Tokens/A11yState.cpp
    UI/Tokens/AccessibilitySettings.h UI/Tokens/AccessibilitySettings.cpp
    UI/Tokens/ElapsedText.h UI/Tokens/ElapsedText.cpp
    UI/Tokens/CorvelMetrics.h
    UI/Glyphs/GlyphTable.h UI/Glyphs/GlyphTable.cpp
    UI/Glyphs/GlyphImageProvider.h UI/Glyphs/GlyphImageProvider.cpp
    UI/Glyphs/IconBitmap.h UI/Glyphs/IconBitmap.cpp
    UI/Widgets/WidgetRules.h UI/Widgets/WidgetRules.cpp
    UI/Widgets/RoundedImage.h UI/Widgets/RoundedImage.cpp
    UI/Widgets/MarqueeStrip.h UI/Widgets/MarqueeStrip.cpp
    UI/Gallery/OffscreenRender.h UI/Gallery/OffscreenRender.cpp
  QML_FILES
    UI/Components/MotionAnimation.qml
    UI/Components/MotionColorAnimation.qml
    UI/Components/BlurScale.qml
    UI/Components/SlideFade.qml
    UI/Components/ContentPresence.qml
    UI/Components/PressStyle.qml
    UI/Components/CorvelGlass.qml
    UI/Components/GlassPill.qml
    UI/Components/TapCounter.qml
    UI/Components/SystemGlyph.qml
    UI/Components/BluetoothShape.qml
    UI/Components/SymbolBounce.qml
    UI/Components/SymbolPulse.qml
    UI/Components/SymbolBreathe.qml
    UI/Components/SymbolWiggle.qml
    UI/Components/SymbolReplace.qml
    UI/Components/SymbolVariableColor.qml
    UI/Widgets/Artwork.qml
    UI/Widgets/Waveform.qml
    UI/Widgets/StatusBadge.qml
    UI/Widgets/AppIconView.qml
    UI/Widgets/AgentElapsed.qml
    UI/Widgets/MarqueeText.qml
    UI/Widgets/LogoDisc.qml
    UI/Widgets/CompactCountdown.qml
    UI/Widgets/MeetingCountdown.qml
    UI/Widgets/ZoomedPlant.qml
    UI/Widgets/FocusTreeGlyph.qml
    UI/HubParts/HubGroup.qml
    UI/HubParts/HubField.qml
    UI/HubParts/HubChip.qml
    UI/HubParts/HubSegments.qml
    UI/HubParts/HubEmpty.qml
    UI/Gallery/Gallery.qml
)
list(TRANSFORM CORVEL_ICON_FILES PREPEND Resources/icons/)
qt_add_resources(CorvelUI kit_icons PREFIX /icons BASE Resources/icons FILES ${CORVEL_ICON_FILES})
corvel_configure_qt_target(CorvelUI)
target_include_directories(CorvelUI PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/UI)
# The generated type registration names the headers without their folders.
target_include_directories(CorvelUI PRIVATE UI/Tokens UI/Glyphs UI/Widgets)
target_link_libraries(CorvelUI PUBLIC
  CorvelPanelCore CorvelStorage Corvel::Core Corvel::Commands Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick Qt6::DBus PRIVATE Qt6::Svg)

# The development gallery and screenshot tool.
add_executable(quelby-gallery UI/Gallery/GalleryMain.cpp)
corvel_configure_qt_target(quelby-gallery)
target_link_libraries(quelby-gallery PRIVATE CorvelLaunch CorvelUI CorvelUIplugin)
set_target_properties(quelby-gallery PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CORVEL_BIN_DIR}")
