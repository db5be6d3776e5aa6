# JUCE module sources from Debian (juce-modules-source-data), compiled once into
# two static library sets. Headless code links only korv_juce_headless.

set(JUCE_MODULES_DIR "/usr/share/juce/modules" CACHE PATH "Folder of the JUCE module sources")
if(NOT EXISTS "${JUCE_MODULES_DIR}/juce_core/juce_core.cpp")
  message(FATAL_ERROR "JUCE modules not found in ${JUCE_MODULES_DIR}; run scripts/setup")
endif()

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)

set(KORV_JUCE_DEFINITIONS
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_USE_CURL=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_CAMERA=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_INCLUDE_ZLIB_CODE=0
  JUCE_INCLUDE_PNGLIB_CODE=0
  JUCE_INCLUDE_JPEGLIB_CODE=0
  JUCE_USE_XINERAMA=1
  JUCE_USE_XSHM=1
  JUCE_USE_XRENDER=0
  JUCE_USE_XCURSOR=1
  JUCE_CHECK_MEMORY_LEAKS=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_MODULE_AVAILABLE_juce_core=1
  JUCE_MODULE_AVAILABLE_juce_events=1
  JUCE_MODULE_AVAILABLE_juce_data_structures=1
)

function(korv_juce_module_library target)
  set(sources)
  foreach(module IN LISTS ARGN)
    list(APPEND sources "${JUCE_MODULES_DIR}/${module}/${module}.cpp")
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} SYSTEM PUBLIC "${JUCE_MODULES_DIR}")
  target_compile_definitions(${target} PUBLIC ${KORV_JUCE_DEFINITIONS}
    $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>)
  # JUCE's own sources are not ours to warn about.
  target_compile_options(${target} PRIVATE -w)
  # Nor to check with AddressSanitizer and UndefinedBehaviorSanitizer: our
  # code is, JUCE's modules are compiled (much faster) without them.
  # ThreadSanitizer must see every access, JUCE's too, so it stays on there.
  if(KORV_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=address,undefined)
  endif()
  if(KORV_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON UNITY_BUILD OFF)
endfunction()

korv_juce_module_library(korv_juce_headless juce_core juce_events juce_data_structures)
target_link_libraries(korv_juce_headless PUBLIC Threads::Threads ZLIB::ZLIB ${CMAKE_DL_LIBS} rt)

# The GUI set is built only when a target links it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FREETYPE2 QUIET IMPORTED_TARGET freetype2)
find_package(PNG QUIET)
find_package(JPEG QUIET)
find_package(OpenGL QUIET)
if(FREETYPE2_FOUND AND PNG_FOUND AND JPEG_FOUND AND OpenGL_FOUND)
  korv_juce_module_library(korv_juce_gui juce_graphics juce_gui_basics juce_gui_extra juce_opengl)
  set_target_properties(korv_juce_gui PROPERTIES EXCLUDE_FROM_ALL ON)
  target_compile_definitions(korv_juce_gui PUBLIC
    JUCE_MODULE_AVAILABLE_juce_graphics=1
    JUCE_MODULE_AVAILABLE_juce_gui_basics=1
    JUCE_MODULE_AVAILABLE_juce_gui_extra=1
    JUCE_MODULE_AVAILABLE_juce_opengl=1)
  target_link_libraries(korv_juce_gui PUBLIC korv_juce_headless PkgConfig::FREETYPE2
    PNG::PNG JPEG::JPEG OpenGL::GL)
endif()
