# Interface sound cues, synthesised into WAV files and played with QtMultimedia.
add_library(CorvelSound STATIC
  Modules/SoundKit.h Modules/SoundKit.cpp
  Platform/SoundPlayer.h
  Platform/QtSoundPlayer.h Platform/QtSoundPlayer.cpp
  Platform/SilentSoundPlayer.h Platform/SilentSoundPlayer.cpp
)
corvel_configure_qt_target(CorvelSound)
target_include_directories(CorvelSound PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(CorvelSound PUBLIC Corvel::Core Qt6::Core Qt6::Multimedia)
