# Typed user defaults, versioned documents, the secret vault and task references.
add_library(CorvelStorage STATIC
  Modules/Storage/Defaults.h Modules/Storage/Defaults.cpp
  Modules/Storage/LossyList.h
  Modules/Storage/VersionedFile.h Modules/Storage/VersionedFile.cpp
  Modules/Storage/SecretVault.h Modules/Storage/SecretVault.cpp
  Modules/Tasks/TaskRef.h Modules/Tasks/TaskRef.cpp
)
corvel_configure_qt_target(CorvelStorage)
target_include_directories(CorvelStorage PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(CorvelStorage PUBLIC Corvel::Core Qt6::Core PRIVATE OpenSSL::Crypto)
