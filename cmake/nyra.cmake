# Shared build helpers. Every folder with tests calls nyra_tests() once; new test files need no CMake edit.

# Builds every tests/*_test.cpp (label unit), tests/*_dbtest.cpp (label db) and tests/*_e2etest.cpp (label e2e)
# of the calling folder as one executable each, and every tests/programs/*.cpp as a helper program that the tests
# start (target <prefix>_<name>, found by the tests through NYRA_TEST_PROGRAM_DIR).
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
    foreach(src ${sources})
      get_filename_component(name ${src} NAME_WE)
      set(target ${prefix}_${name})
      add_executable(${target} ${src})
      target_link_libraries(${target} PRIVATE ${libs} GTest::gtest_main GTest::gmock)
      target_compile_definitions(${target} PRIVATE
        NYRA_TEST_PROGRAM_DIR="${CMAKE_CURRENT_BINARY_DIR}"
        NYRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
      if(program_targets)
        add_dependencies(${target} ${program_targets})
      endif()
      gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES LABELS ${label} TIMEOUT 300)
    endforeach()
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
