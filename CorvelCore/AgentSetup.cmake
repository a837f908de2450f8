# Agent detection and the hook installers.
add_library(CorvelAgentSetup STATIC
  include/CorvelCore/AgentDetector.h src/AgentDetector.cpp
  include/CorvelCore/AgentEnvironment.h src/AgentEnvironment.cpp
  include/CorvelCore/AgentHooks.h src/AgentHooks.cpp
  include/CorvelCore/HookInstaller.h src/HookInstaller.cpp
)
corvel_configure_target(CorvelAgentSetup)
set_target_properties(CorvelAgentSetup PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(CorvelAgentSetup PUBLIC Corvel::Core)
add_library(Corvel::AgentSetup ALIAS CorvelAgentSetup)
