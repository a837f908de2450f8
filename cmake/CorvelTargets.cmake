# Shared settings for every target of the project.

function(corvel_configure_target target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  # Qt's project setup turns moc on for every target; only Qt targets need it.
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF AUTOMOC OFF)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror=return-type)
  if(CORVEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(CORVEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# corvel_unity(<target>): with CORVEL_UNITY, the target's sources of one folder
# are compiled together, so the headers they share are parsed once: for
# targets of many sources that include much (the larger app layers, the
# tests). A folder is one feature, whose file-local names are kept apart;
# sources made at build time are compiled alone.
function(corvel_unity target)
  if(NOT CORVEL_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$" OR source MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${folder}")
    # Prefix tests, not patterns: a checkout's path may hold "+" or ".".
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE in_sources)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE generated)
    if(NOT in_sources OR generated)
      continue()
    endif()
    get_filename_component(directory "${path}" DIRECTORY)
    file(RELATIVE_PATH group "${PROJECT_SOURCE_DIR}" "${directory}")
    string(MAKE_C_IDENTIFIER "${group}" group)
    set_source_files_properties("${path}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # In a group every source but the first is an included file to the
  # compiler, which then warns of any type it sees using an anonymous namespace.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# Qt targets get the strict Qt defines on top.
function(corvel_configure_qt_target target)
  corvel_configure_target(${target})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  corvel_qt_definitions(${target})
  corvel_precompile(${target})
endfunction()

function(corvel_qt_definitions target)
  target_compile_definitions(${target} PRIVATE
    QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_USE_QSTRINGBUILDER)
endfunction()

# corvel_precompile(<target>): with CORVEL_PCH, the Qt and standard headers
# nearly every source of a Qt target includes, parsed once per target (Qt
# Quick's too when the target links it, directly or through a layer).
function(corvel_precompile target)
  if(NOT CORVEL_PCH)
    return()
  endif()
  # A precompiled header is large (about 150 MB in a debug build): programs
  # (tests, benchmarks, the app) and the object files they share use one,
  # libraries keep their own.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE" OR type STREQUAL "OBJECT_LIBRARY")
    corvel_shared_pch_target()
    target_precompile_headers(${target} REUSE_FROM corvel_shared_pch)
    return()
  endif()
  corvel_pch_headers(${target})
endfunction()

function(corvel_pch_headers target)
  target_precompile_headers(${target} PRIVATE
    <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QVariant>
    <QtCore/QHash> <QtCore/QDateTime> <QtCore/QTimer> <QtCore/QPointer> <QtCore/QUrl>
    <functional> <memory> <optional> <vector> <string> <chrono> <map> <algorithm>)
endfunction()

# The target whose precompiled header the programs share: the Qt targets'
# defines and the same headers, made once.
function(corvel_shared_pch_target)
  if(TARGET corvel_shared_pch)
    return()
  endif()
  set(source "${CMAKE_BINARY_DIR}/corvel_shared_pch.cpp")
  if(NOT EXISTS "${source}")
    file(WRITE "${source}" "// The shared precompiled header's own translation unit.\n")
  endif()
  add_library(corvel_shared_pch OBJECT "${source}")
  target_link_libraries(corvel_shared_pch PRIVATE Qt6::Core)
  corvel_configure_target(corvel_shared_pch)
  corvel_qt_definitions(corvel_shared_pch)
  corvel_pch_headers(corvel_shared_pch)
endfunction()

# corvel_precompile_quick(<target>): the Qt Quick headers on top, for targets
# that link Qt Quick.
function(corvel_precompile_quick target)
  if(NOT CORVEL_PCH)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE
    <QtGui/QColor> <QtQml/QQmlEngine> <QtQml/qqmlregistration.h> <QtQuick/QQuickItem>)
endfunction()

# corvel_add_test(<name> [QT] SOURCES ... [LIBS ...] [ENV ...] [LABELS ...])
# One GoogleTest executable registered with CTest; QT adds the strict Qt defines.
function(corvel_add_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_QT)
    corvel_configure_qt_target(${name})
  else()
    corvel_configure_target(${name})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  corvel_unity(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set(env "")
  if(CORVEL_SANITIZE)
    list(APPEND env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0" "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env};${ARG_ENV}" TIMEOUT 300)
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# corvel_app_layer(<target> <folder>): <target> is the one target of the app's
# layer folder <folder> (relative to CorvelApp/). Headers are included from the
# single root CorvelApp/ as "<folder>/File.h", but each target exposes only its
# own folder under that root: a layer sees itself and what it links (the layers
# below it), so an include that runs up a layer does not compile.
function(corvel_app_layer target folder)
  string(REPLACE "/" "_" slot "${folder}")
  set(root "${CMAKE_BINARY_DIR}/layers/${slot}")
  get_filename_component(parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/CorvelApp/${folder}" "${root}/${folder}" SYMBOLIC)
  target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${root}>")
endfunction()
