# One static library per source folder: src/<dir>/*.cpp becomes korv_<name>,
# linking exactly the libraries named in DEPS, so that the direction of the
# dependencies between subsystems is the link graph. tests/<dir>/*.cpp becomes
# the GoogleTest program korv_test_<name>. With RECURSE the library and its
# tests also take the sub-folders (a subsystem split into folders by stage),
# but for those named in EXCLUDE (sub-folders that are libraries of their own).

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

# With KORV_TESTS_O0 the test programs' own sources are compiled without
# optimisation (the libraries they test keep the build type's): under the
# sanitizers, optimising the test code costs most of its compile time and
# little of its run time.
option(KORV_TESTS_O0 "Compile the test programs' own sources with -O0" OFF)

# Test sources whose own code computes much (reference paths, checks of
# every step of generated programs) run several times slower without
# optimisation: they keep the build type's (and compile without the shared
# precompiled header, which is compiled with -O0).
set(KORV_OPTIMISED_TEST_SOURCES
  tests/motion/kin/MotionLimitsPropertyTest.cpp
  tests/motion/kin/MotionLimitsSlowAxesTest.cpp
  tests/motion/kin/MotorBacklashTest.cpp
  tests/motion/kin/MotorPlayoutTest.cpp
  tests/interpreter/exec/MotionOutputTest.cpp
  tests/interpreter/LineListThreadsTest.cpp)

# With KORV_FUZZ every source is compiled with libFuzzer's coverage
# instrumentation; no fuzz target links the test programs or the GUI
# libraries, so they are compiled without it.
set(KORV_NO_FUZZ_COVERAGE)
if(KORV_FUZZ)
  set(KORV_NO_FUZZ_COVERAGE -fno-sanitize=fuzzer-no-link)
endif()

# korv_test_options(<target>): the compile options of a test program.
function(korv_test_options target)
  target_compile_options(${target} PRIVATE ${KORV_WARNINGS} ${KORV_NO_FUZZ_COVERAGE})
  if(NOT KORV_TESTS_O0)
    return()
  endif()
  target_compile_options(${target} PRIVATE -O0)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
    if(relative IN_LIST KORV_OPTIMISED_TEST_SOURCES)
      string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
      separate_arguments(optimised UNIX_COMMAND "${CMAKE_CXX_FLAGS_${type}}")
      list(FILTER optimised INCLUDE REGEX "^-O")
      set_source_files_properties("${source}" PROPERTIES COMPILE_OPTIONS "${optimised}"
                                  SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# korv_pch(<target> [TEST|EXE] [GUI]): with KORV_PCH, the target's sources
# read JUCE's headers (the GUI modules' too for GUI code, GoogleTest's for a
# test program) from a precompiled header. Compiling that header costs as
# much as several sources, so the targets share a few of them (headless or
# GUI; library, test program or other program), each compiled once in a host
# target of its own. A target whose own definitions or options differ from
# its host's (a test told a program's path, say) cannot read the shared one
# and compiles its own: decided at the end of the configuration, when every
# target has its definitions.
function(korv_pch target)
  if(NOT KORV_PCH)
    return()
  endif()
  cmake_parse_arguments(P "TEST;EXE;GUI" "" "" ${ARGN})
  set(kind lib)
  if(P_TEST)
    set(kind test)
  elseif(P_EXE)
    set(kind exe)
  endif()
  if(P_GUI)
    string(APPEND kind _gui)
  endif()
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL korv_pch_apply [[${target}]] [[${kind}]])")
endfunction()

function(korv_pch_headers kind out)
  set(headers <juce_core/juce_core.h> <juce_events/juce_events.h> <juce_data_structures/juce_data_structures.h>)
  if(kind MATCHES "_gui$")
    list(APPEND headers <juce_graphics/juce_graphics.h> <juce_gui_basics/juce_gui_basics.h>
         <juce_gui_extra/juce_gui_extra.h>)
  endif()
  if(kind MATCHES "^test")
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# The host of one shared precompiled header: a target with nothing but an
# empty source, compiled with the options of the targets that read it.
function(korv_pch_host kind)
  set(host korv_pch_${kind})
  if(TARGET ${host})
    return()
  endif()
  set(source "${PROJECT_BINARY_DIR}/korv_pch/${kind}.cpp")
  if(kind MATCHES "^(test|exe)")
    file(WRITE "${source}.new" "// Host of the programs' precompiled header.\nint main() { return 0; }\n")
  else()
    file(WRITE "${source}.new" "// Host of the libraries' precompiled header.\n")
  endif()
  file(COPY_FILE "${source}.new" "${source}" ONLY_IF_DIFFERENT)
  if(kind MATCHES "^test")
    add_executable(${host} "${source}")
    korv_test_options(${host})
    target_link_libraries(${host} PRIVATE GTest::gtest GTest::gmock)
  elseif(kind MATCHES "^exe")
    add_executable(${host} "${source}")
    target_compile_options(${host} PRIVATE ${KORV_WARNINGS})
  else()
    add_library(${host} STATIC "${source}")
    target_compile_options(${host} PRIVATE ${KORV_WARNINGS})
    if(kind MATCHES "_gui$")
      target_compile_options(${host} PRIVATE ${KORV_NO_FUZZ_COVERAGE})
    endif()
  endif()
  if(kind MATCHES "_gui$")
    target_link_libraries(${host} PRIVATE korv_juce_gui)
  else()
    target_link_libraries(${host} PRIVATE korv_juce_headless)
  endif()
  korv_pch_headers(${kind} headers)
  target_precompile_headers(${host} PRIVATE ${headers})
endfunction()

function(korv_pch_apply target kind)
  korv_pch_headers(${kind} headers)
  get_target_property(definitions ${target} COMPILE_DEFINITIONS)
  get_target_property(options ${target} COMPILE_OPTIONS)
  korv_pch_host(${kind})
  get_target_property(host_options korv_pch_${kind} COMPILE_OPTIONS)
  if(definitions OR NOT options STREQUAL host_options)
    target_precompile_headers(${target} PRIVATE ${headers})
  else()
    target_precompile_headers(${target} REUSE_FROM korv_pch_${kind})
  endif()
  # C sources, were there any, read no C++ headers.
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.c$")
  if(sources)
    set_source_files_properties(${sources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# Each test case of a GoogleTest program is a ctest test of its own (so
# that -R picks single cases), run in a process of its own. Under the
# sanitizers starting a test program costs about half a second, more than
# most cases take: with KORV_PROGRAM_TESTS each program is also one ctest test
# "program.<target>" running all its cases in one process (labels program
# and gui or headless), and its cases are labelled gui_case or headless_case:
# `ctest -LE _case` runs every test once, in few processes (the tools' and
# fuzz corpora's tests too), `ctest -LE program` the cases one by one.
option(KORV_PROGRAM_TESTS "Also register each test program as one ctest test (label program)" OFF)

# Programs whose cases cannot share one process run case by case there too
# (none now: a GUI case that leaves a modal window open fails by itself).
set(KORV_CASE_BY_CASE "")

# korv_add_gtests(<target> <label> [NO_TEST_DATA]): the program's cases as
# ctest tests with the given label (gui: run under Xvfb) and KORV_TEST_DATA
# naming tests/data, and with KORV_PROGRAM_TESTS the whole program as one.
function(korv_add_gtests target label)
  set(environment)
  if(NOT ARGN STREQUAL "NO_TEST_DATA")
    set(environment ENVIRONMENT "KORV_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
  endif()
  if(NOT KORV_PROGRAM_TESTS OR target IN_LIST KORV_CASE_BY_CASE)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
      PROPERTIES LABELS ${label} ${environment})
    return()
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
    PROPERTIES LABELS ${label}_case ${environment})
  add_test(NAME program.${target} COMMAND ${target})
  # The programs of many sources first, so that the longest do not end the
  # run alone (ctest starts the costlier tests first).
  get_target_property(sources ${target} SOURCES)
  list(LENGTH sources cost)
  set_tests_properties(program.${target} PROPERTIES LABELS "program;${label}" TIMEOUT 1800
                       COST ${cost} ${environment})
endfunction()

set(KORV_ALL_LIBS "" CACHE INTERNAL "")
set(KORV_HEADLESS_LIBS "" CACHE INTERNAL "")

# korv_exclude_folders(<list> <base> <sub-folder>...): drops from the list the
# files under the named sub-folders of base.
function(korv_exclude_folders list base)
  set(kept)
  foreach(file IN LISTS ${list})
    set(keep ON)
    foreach(folder IN LISTS ARGN)
      string(FIND "${file}" "${base}/${folder}/" at)
      if(at EQUAL 0)
        set(keep OFF)
      endif()
    endforeach()
    if(keep)
      list(APPEND kept "${file}")
    endif()
  endforeach()
  set(${list} ${kept} PARENT_SCOPE)
endfunction()

function(korv_library name)
  cmake_parse_arguments(K "GUI;RECURSE;NO_UNITY" "DIR" "DEPS;EXCLUDE" ${ARGN})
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
  korv_exclude_folders(sources "${PROJECT_SOURCE_DIR}/src/${K_DIR}" ${K_EXCLUDE})
  set(target korv_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_compile_options(${target} PRIVATE ${KORV_WARNINGS})
    if(K_GUI)
      target_compile_options(${target} PRIVATE ${KORV_NO_FUZZ_COVERAGE})
      korv_pch(${target} GUI)
    else()
      korv_pch(${target})
    endif()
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
  korv_exclude_folders(test_sources "${PROJECT_SOURCE_DIR}/tests/${K_DIR}" ${K_EXCLUDE})
  if(test_sources)
    set(test_target korv_test_${name})
    add_executable(${test_target} ${test_sources})
    set(test_main korv_testmain)
    if(K_GUI)
      set(test_main korv_guitestmain)
    endif()
    target_link_libraries(${test_target} PRIVATE ${target} ${test_main} GTest::gtest GTest::gmock)
    korv_test_options(${test_target})
    if(K_GUI)
      korv_pch(${test_target} TEST GUI)
    else()
      korv_pch(${test_target} TEST)
    endif()
    if(K_GUI)
      if(NOT K_NO_UNITY)
        korv_gui_unity(${test_target})
      endif()
      # GUI tests need a display; the test script runs them under Xvfb.
      korv_add_gtests(${test_target} gui)
    else()
      korv_add_gtests(${test_target} headless)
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
  korv_test_options(${test_target})
  korv_pch(${test_target} TEST GUI)
  korv_add_gtests(${test_target} gui)
endfunction()
