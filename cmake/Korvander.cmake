# One static library per source folder: src/<dir>/*.cpp becomes korv_<name>,
# linking exactly the libraries named in DEPS, so that the direction of the
# dependencies between subsystems is the link graph. tests/<dir>/*.cpp becomes
# the GoogleTest program korv_test_<name>. With RECURSE the library and its
# tests also take the sub-folders (a subsystem split into folders by stage).

# Sources that include JUCE's GUI headers spend seconds each parsing them:
# the libraries and tests made with GUI are unity builds, this many sources
# to one compiled file (0: no unity build). A library whose sources clash
# when compiled together (names in anonymous namespaces, macros) takes
# NO_UNITY.
set(KORV_GUI_UNITY_BATCH 12 CACHE STRING "Sources per unity file of the GUI libraries and their tests (0: off)")

function(korv_gui_unity target)
  if(KORV_GUI_UNITY_BATCH GREATER 0)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                          UNITY_BUILD_BATCH_SIZE ${KORV_GUI_UNITY_BATCH})
  endif()
endfunction()

# korv_pch(<target> <source count> [TEST]): with KORV_PCH, the target's
# sources read JUCE's headless headers (and GoogleTest's for a test program)
# from a precompiled header; a target of one source would gain nothing.
function(korv_pch target count)
  if(NOT KORV_PCH OR count LESS 2)
    return()
  endif()
  set(headers <juce_core/juce_core.h> <juce_events/juce_events.h> <juce_data_structures/juce_data_structures.h>)
  if(ARGN STREQUAL "TEST")
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  # C sources, were there any, read no C++ headers.
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.c$")
  if(sources)
    set_source_files_properties(${sources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

set(KORV_ALL_LIBS "" CACHE INTERNAL "")
set(KORV_HEADLESS_LIBS "" CACHE INTERNAL "")

function(korv_library name)
  cmake_parse_arguments(K "GUI;RECURSE;NO_UNITY" "DIR" "DEPS" ${ARGN})
  if(NOT K_DIR)
    set(K_DIR ${name})
  endif()
  set(glob GLOB)
  if(K_RECURSE)
    set(glob GLOB_RECURSE)
  endif()
  file(${glob} sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/src/${K_DIR}/*.cpp"
    "${PROJECT_SOURCE_DIR}/src/${K_DIR}/*.c")
  set(target korv_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_compile_options(${target} PRIVATE ${KORV_WARNINGS})
    list(LENGTH sources count)
    korv_pch(${target} ${count})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    set(scope INTERFACE)
  endif()
  if(K_GUI)
    target_link_libraries(${target} ${scope} korv_juce_gui)
    if(sources AND NOT K_NO_UNITY)
      korv_gui_unity(${target})
    endif()
  else()
    target_link_libraries(${target} ${scope} korv_juce_headless)
    set(KORV_HEADLESS_LIBS ${KORV_HEADLESS_LIBS} ${target} CACHE INTERNAL "")
  endif()
  foreach(dep IN LISTS K_DEPS)
    target_link_libraries(${target} ${scope} ${dep})
  endforeach()
  set(KORV_ALL_LIBS ${KORV_ALL_LIBS} ${target} CACHE INTERNAL "")

  # The tests of this folder.
  file(${glob} test_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${K_DIR}/*.cpp")
  if(test_sources)
    set(test_target korv_test_${name})
    add_executable(${test_target} ${test_sources})
    set(test_main korv_testmain)
    if(K_GUI)
      set(test_main korv_guitestmain)
    endif()
    target_link_libraries(${test_target} PRIVATE ${target} ${test_main} GTest::gtest GTest::gmock)
    target_compile_options(${test_target} PRIVATE ${KORV_WARNINGS})
    list(LENGTH test_sources count)
    korv_pch(${test_target} ${count} TEST)
    if(K_GUI)
      if(NOT K_NO_UNITY)
        korv_gui_unity(${test_target})
      endif()
      # GUI tests need a display; the test script runs them under Xvfb.
      gtest_discover_tests(${test_target} DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
        PROPERTIES LABELS gui ENVIRONMENT "KORV_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
    else()
      gtest_discover_tests(${test_target} DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
        PROPERTIES LABELS headless ENVIRONMENT "KORV_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
    endif()
  endif()
endfunction()

# A test program of headless code that is checked against JUCE's GUI modules
# (for example JUCE constants the code writes out): korv_test_<name> from the
# given SOURCES, linking DEPS and korv_juce_gui. Skipped when the GUI modules
# cannot be built here.
function(korv_gui_test name)
  cmake_parse_arguments(K "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT TARGET korv_juce_gui)
    message(WARNING "korv_test_${name} is not built: JUCE's GUI modules are not available")
    return()
  endif()
  set(test_target korv_test_${name})
  add_executable(${test_target} ${K_SOURCES})
  target_link_libraries(${test_target} PRIVATE ${K_DEPS} korv_juce_gui korv_guitestmain GTest::gtest)
  target_compile_options(${test_target} PRIVATE ${KORV_WARNINGS})
  gtest_discover_tests(${test_target} DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
    PROPERTIES LABELS gui ENVIRONMENT "KORV_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()
