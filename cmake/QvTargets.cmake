# One static library per subsystem folder, named after its path (engine/core -> engine_core),
# and one GoogleTest executable per library from the mirrored folder under tests/.

set(QV_WARNINGS -Wall -Wextra -Werror)

# qv_library(<name> [DEPS <targets>...] [SYSTEM_INCLUDES <dirs>...] [EXCLUDE <regex>...]
#            [TEST_LABELS <labels>...] [TEST_DEPS <targets>...])
# Sources are the .cpp files of the calling folder (and its subfolders).
function(qv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SYSTEM_INCLUDES;EXCLUDE;TEST_LABELS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  if(NOT sources)
    # A folder whose code has not arrived yet: others may already link it.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_SYSTEM_INCLUDES)
    target_include_directories(${name} SYSTEM PUBLIC ${ARG_SYSTEM_INCLUDES})
  endif()
  target_compile_options(${name} PRIVATE ${QV_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  qv_tests(${name} LABELS ${ARG_TEST_LABELS} DEPS ${ARG_TEST_DEPS})
endfunction()

# Builds <name>_tests from tests/<path of the library>/ when that folder has sources.
# LABELS (display, audio, network) mark every test of the executable, so tests that need a
# display or a sound device live in an executable of their own.
function(qv_tests name)
  cmake_parse_arguments(ARG "" "" "LABELS;DEPS" ${ARGN})
  if(NOT QV_BUILD_TESTS)
    return()
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(dir ${PROJECT_SOURCE_DIR}/tests/${rel})
  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT test_sources)
    return()
  endif()
  add_executable(${name}_tests ${test_sources} ${PROJECT_SOURCE_DIR}/tests/support/KeepGraphicsDrivers.cpp)
  target_compile_options(${name}_tests PRIVATE ${QV_WARNINGS})
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  # Tests read the demo data (engine scripts) from the source tree.
  target_compile_definitions(${name}_tests PRIVATE QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name}_tests PRIVATE ${name} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads
                        ${CMAKE_DL_LIBS} ${ARG_DEPS})
  set(props TIMEOUT 300)
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name}_tests
    TEST_PREFIX "${name}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()
