# Quick add: task lines in plain words.
add_library(CorvelQuickAdd STATIC
  include/CorvelCore/QuickAdd.h src/QuickAdd.cpp
)
add_library(Corvel::QuickAdd ALIAS CorvelQuickAdd)
corvel_configure_target(CorvelQuickAdd)
target_link_libraries(CorvelQuickAdd
  PUBLIC Corvel::Core
  PRIVATE ICU::uc ICU::i18n)
