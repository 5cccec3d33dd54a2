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
    nyra_test_pch(${target})
    if(program_targets)
      add_dependencies(${target} ${program_targets})
    endif()
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES LABELS ${label} TIMEOUT 300)
  endforeach()
endfunction()

# Builds every bench/*_bench.cpp of the calling folder with Google Benchmark into one program, <prefix>_benchmarks
# (one benchmark of it: --benchmark_filter); benchmarks are run by hand (in a Release build). The sanitizer builds
# only show that they still compile and link: there the program is compiled without instrumentation and debug
# information, which costs a fraction of the instrumented compile, and one link per folder is all it takes. A file
# that brings its own main (set-up and clean-up around the run) is a folder's only one; the others take Google
# Benchmark's.
function(nyra_benchmarks prefix)
  if(NOT benchmark_FOUND)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*_bench.cpp)
  if(NOT sources)
    return()
  endif()
  set(target ${prefix}_benchmarks)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARGN} benchmark::benchmark benchmark::benchmark_main)
  # Each file names its own constants and helpers file-locally: no unit of several files.
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  if(NYRA_SANITIZE OR NYRA_TSAN)
    target_compile_options(${target} PRIVATE -fno-sanitize=all -g0)
  endif()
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

# What nearly every test file includes from outside the project, compiled once per test program (clang only: GCC's headers are large and the
# compiler cache handles them poorly). Saves parsing GoogleTest in every unit of the program.
function(nyra_test_pch target)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  # Only outside headers: a project header here would lend its names to every test file, also to those that declare
  # the same names for themselves.
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <cstring>
                            <filesystem> <fstream> <thread> <optional> <algorithm> <memory> <map> <chrono>)
  # Without the header's time stamp the compiler cache can hash and reuse the precompiled header.
  target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
endfunction()

# The unity build (CMAKE_UNITY_BUILD, the asan preset): every target's C++ files are compiled in units of about
# NYRA_UNITY_SIZE files. A file's unit follows from a hash of its path, not from its place in the list, so a new
# file joins one unit and leaves the others as they were (their cached objects too, and no old pair of files meets
# by chance); the units are counted anew only when a target's file count crosses a multiple of the size.
# Files whose file-local names collide with another file's either rename the helper or are listed in
# NYRA_UNITY_SKIP (CMakeLists.txt); they, and files with a using-directive at file scope, are compiled on their own.
function(nyra_unity_groups target)
  get_target_property(unity ${target} UNITY_BUILD)
  get_target_property(type ${target} TYPE)
  if(NOT unity OR NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  # The units are counted with the skipped files, so that skipping one leaves the other files where they were.
  set(files)
  set(count 0)
  foreach(src ${sources})
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    # A file the build writes (a registration list) is compiled on its own.
    get_source_file_property(generated ${src} TARGET_DIRECTORY ${target} GENERATED)
    if(generated)
      continue()
    endif()
    math(EXPR count "${count} + 1")
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${path})
    # A using-directive at file scope would reach the files after it in its unit.
    file(STRINGS ${path} directives REGEX "^using namespace ")
    if(rel IN_LIST NYRA_UNITY_SKIP OR directives)
      set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    else()
      list(APPEND files ${path})
    endif()
  endforeach()
  math(EXPR groups "(${count} + ${NYRA_UNITY_SIZE} - 1) / ${NYRA_UNITY_SIZE}")
  if(groups LESS 2)
    set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 0)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
  foreach(path ${files})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${path})
    string(MD5 hash ${rel})
    string(SUBSTRING ${hash} 0 6 hash)
    math(EXPR group "0x${hash} % ${groups}")
    set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${target}_${group})
  endforeach()
endfunction()

# Groups the units of every target of the calling folder and its subfolders.
function(nyra_unity_folder dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    nyra_unity_groups(${target})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    nyra_unity_folder(${sub})
  endforeach()
endfunction()
