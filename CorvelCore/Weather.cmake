# Open-Meteo request building and answer decoding; the app does the HTTP.
add_library(CorvelWeather STATIC
  include/CorvelCore/OpenMeteo.h src/OpenMeteo.cpp
)
corvel_configure_target(CorvelWeather)
set_target_properties(CorvelWeather PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(CorvelWeather PUBLIC Corvel::Core)
add_library(Corvel::Weather ALIAS CorvelWeather)
