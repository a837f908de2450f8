# Command palette and voice parsers: timers, levels, clock texts, arithmetic,
# fuzzy names, spoken intents, the wake phrase and pronunciations of new names.
add_library(CorvelCommands STATIC
  include/CorvelCore/CommandParser.h src/CommandParser.cpp
  include/CorvelCore/Calculator.h src/Calculator.cpp
  include/CorvelCore/Fuzzy.h src/Fuzzy.cpp
  include/CorvelCore/VoiceIntent.h src/VoiceIntent.cpp
  include/CorvelCore/WakeWord.h src/WakeWord.cpp
  include/CorvelCore/Phonemes.h src/Phonemes.cpp
  src/CommandText.h
)
corvel_configure_target(CorvelCommands)
set_target_properties(CorvelCommands PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(CorvelCommands PUBLIC Corvel::Core PRIVATE ICU::uc ICU::i18n)
add_library(Corvel::Commands ALIAS CorvelCommands)
