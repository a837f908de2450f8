# Install rules for every target, in one place; included once the targets exist.
#
# The runtime files keep the build tree's layout relative to the prefix
# (CORVEL_RUNTIME_*: bin/, libexec/quelby/, lib/quelby/, share/quelby/) whatever
# the prefix, because the app finds them relative to its own executable; so
# they do not follow GNUInstallDirs (its LIBDIR is lib/<triplet> for /usr on
# Debian). Only the files the desktop reads (entry, icon) go where
# GNUInstallDirs says. Static libraries and headers are not installed.
include(GNUInstallDirs)

# corvel_install_runtime(<BIN|LIBEXEC|LIB|SHARE> [TARGETS <target>...] [FILES <file>...])
# Installs targets or files into one of the runtime places. Installed binaries
# carry no RPATH: they link Qt and the rest from the system, and Qt's project
# setup would otherwise give them $ORIGIN entries that point at nothing.
function(corvel_install_runtime place)
  cmake_parse_arguments(ARG "" "" "TARGETS;FILES" ${ARGN})
  if(NOT DEFINED CORVEL_RUNTIME_${place})
    message(FATAL_ERROR "corvel_install_runtime: no runtime place ${place}")
  endif()
  set(destination "${CORVEL_RUNTIME_${place}}")
  if(ARG_TARGETS)
    set_target_properties(${ARG_TARGETS} PROPERTIES INSTALL_RPATH "")
    install(TARGETS ${ARG_TARGETS}
      RUNTIME DESTINATION "${destination}"
      LIBRARY DESTINATION "${destination}")
  endif()
  if(ARG_FILES)
    install(FILES ${ARG_FILES} DESTINATION "${destination}")
  endif()
endfunction()

corvel_install_runtime(LIBEXEC TARGETS corvel-hook quelby-browser-host)
corvel_install_runtime(LIB TARGETS CorvelNowPlaying)
corvel_install_runtime(SHARE FILES "${PROJECT_SOURCE_DIR}/nowplaying/nowplaying.pl")
# The browser extension, loaded unpacked from here or packed for Firefox.
install(FILES ${QUELBY_EXTENSION_FILES} DESTINATION "${CORVEL_RUNTIME_SHARE}/browser-extension")
# The integration catalog, beside which a user may put "oauth.json".
install(FILES "${PROJECT_SOURCE_DIR}/CorvelApp/Resources/integrations/catalog.json"
  DESTINATION "${CORVEL_RUNTIME_SHARE}/integrations")

if(CORVEL_BUILD_APP)
  corvel_install_runtime(BIN TARGETS quelby quelby-gallery)

  # The desktop entry and icon are named after the app id (the desktop file
  # name the app sets), so the desktop matches the running window to them.
  install(FILES "${PROJECT_SOURCE_DIR}/CorvelApp/Resources/desktop/com.ferrolin.quelby.desktop"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
  install(FILES "${PROJECT_SOURCE_DIR}/CorvelApp/Resources/desktop/com.ferrolin.quelby.svg"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps")
endif()
