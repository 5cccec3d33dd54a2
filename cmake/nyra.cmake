# Shared build helpers. Every folder with tests calls nyra_tests() once; new test files need no CMake edit.

# Builds the tests of the calling folder as one program per kind, so a build links a few programs instead of one
# per test file: tests/*_test.cpp into <prefix>_tests (label unit), tests/*_dbtest.cpp into <prefix>_dbtests
# (label db), tests/*_e2etest.cpp into <prefix>_e2etests (label e2e). Every tests/programs/*.cpp is a helper program
# that the tests start (target <prefix>_<name>), found by the tests beside themselves (common/tests/TestPaths.h).
function(nyra_tests prefix)
  set(libs ${ARGN})
  file(GLOB programs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/programs/*.cpp)
  set(program_targets)
  foreach(src ${programs})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${prefix}_${name} ${src})
    target_link_libraries(${prefix}_${name} PRIVATE ${libs})
    list(APPEND program_targets ${prefix}_${name})
  endforeach()
  foreach(kind test dbtest e2etest)
    if(kind STREQUAL "test")
      set(label unit)
    elseif(kind STREQUAL "dbtest")
      set(label db)
    else()
      set(label e2e)
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_${kind}.cpp)
    if(NOT sources)
      continue()
    endif()
    set(target ${prefix}_${kind}s)
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${libs} GTest::gtest_main GTest::gmock)
    if(program_targets)
      add_dependencies(${target} ${program_targets})
    endif()
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES LABELS ${label} TIMEOUT 300)
  endforeach()
endfunction()

# Builds every bench/*_bench.cpp of the calling folder with Google Benchmark; benchmarks are run by hand.
function(nyra_benchmarks prefix)
  if(NOT benchmark_FOUND)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*_bench.cpp)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${prefix}_${name} ${src})
    target_link_libraries(${prefix}_${name} PRIVATE ${ARGN} benchmark::benchmark)
  endforeach()
endfunction()

# Adds every immediate subfolder of the calling folder that has a CMakeLists.txt.
function(nyra_add_subfolders)
  file(GLOB entries RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT entries)
  foreach(entry ${entries})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()
