# The permission centre and the desktop probe behind it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CorvelPermissionsXcb REQUIRED IMPORTED_TARGET xcb)

add_library(CorvelPermissions STATIC
  Modules/Permissions/AutomationTarget.h Modules/Permissions/AutomationTarget.cpp
  Modules/Permissions/PermissionCenter.h Modules/Permissions/PermissionCenter.cpp
  Platform/PermissionProbe.h Platform/PermissionProbe.cpp
)
corvel_configure_qt_target(CorvelPermissions)
target_include_directories(CorvelPermissions PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(CorvelPermissions
  PUBLIC CorvelStorage Corvel::Core Qt6::Core Qt6::Gui Qt6::DBus QCoro6::Core QCoro6::DBus
  PRIVATE ICU::uc ICU::i18n PkgConfig::CorvelPermissionsXcb)
