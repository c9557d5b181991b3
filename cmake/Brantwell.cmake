# Helpers that give every module the same shape:
#
#   brantwell_module(platform_gdi PUBLIC_LINK platform_kernel PUBLIC_PKG "pixman-1>=0.40"
#                    PKG "pangocairo>=1.50")
#
# in a module folder makes a static library of the folder's *.cpp files, publishes the
# folder's headers under its path from the source root (so the module above includes
# "platform/kernel/Files.h", and only when it links the module), and builds the
# folder's tests/*_test.cpp into one GoogleTest executable registered with CTest.
#
# LINK and PKG name what the module's own sources use: they stay private, so a module above
# that includes them without naming them itself fails to build. PUBLIC_LINK and PUBLIC_PKG
# name only what the module's headers include, which every user of the module needs too.
# (PRIVATE_LINK and PRIVATE_PKG are older spellings of LINK and PKG.)
#
# With SHARED the module is a shared library in the program folder instead: the platform
# layer is one, so that the program and the engines it loads share one set of handle tables,
# windows and message queues.
#
#   brantwell_engine(QM_Log PUBLIC_LINK engines_common LINK platform_kernel)
#
# EXCLUDE names files of the folder that are not part of the library (a program's main file).
#
# TEST_PROGRAM_DIR gives a module's tests a program folder of their own, for libraries that
# exist only for tests and stay out of the real program folder.
#
# does the same for an engine: a shared library named QM_Log.so in the program folder.

function(brantwell_add_modules)
  foreach(dir IN LISTS ARGN)
    if(EXISTS "${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory("${CMAKE_SOURCE_DIR}/${dir}" "${CMAKE_BINARY_DIR}/${dir}")
    endif()
  endforeach()
endfunction()

# Makes the headers of the current folder reachable as "<path from source root>/X.h"
# for the given target and those that link it.
function(_brantwell_publish_headers target)
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(root "${CMAKE_BINARY_DIR}/inc/${target}")
  get_filename_component(parent "${root}/${rel}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(NOT EXISTS "${root}/${rel}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${rel}" SYMBOLIC)
  endif()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()

# The imported target of a PKG entry ("name>=version"), found once, into `out`.
function(_brantwell_package_target package out)
  string(MAKE_C_IDENTIFIER "PKG_${package}" var)
  if(NOT TARGET PkgConfig::${var})
    pkg_check_modules(${var} REQUIRED IMPORTED_TARGET GLOBAL "${package}")
  endif()
  set(${out} PkgConfig::${var} PARENT_SCOPE)
endfunction()

# Resolves PKG entries into imported targets and links them.
function(_brantwell_link_packages target visibility)
  foreach(package IN LISTS ARGN)
    _brantwell_package_target("${package}" imported)
    target_link_libraries(${target} ${visibility} ${imported})
  endforeach()
endfunction()

# Takes only the headers (include folders and compile options) of PKG entries, for code that
# opens the libraries itself when it needs them.
function(_brantwell_package_headers target visibility)
  foreach(package IN LISTS ARGN)
    _brantwell_package_target("${package}" imported)
    target_include_directories(${target} SYSTEM ${visibility} $<TARGET_PROPERTY:${imported},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_options(${target} ${visibility} $<TARGET_PROPERTY:${imported},INTERFACE_COMPILE_OPTIONS>)
  endforeach()
endfunction()

# Build time. The tests' own code is built to run once, not to be fast or stepped through:
# without optimisation and without debug information (BRANTWELL_TEST_CODE_FLAGS), which cuts
# what its compiles cost; the code under test keeps the build type's flags. (An assertion's
# message names its file and line without debug information.)
# Standard and GoogleTest headers are precompiled with GCC: once for every test executable,
# and the standard headers once per module of six files or more. The tests' header is made by
# a target of its own that defines none of the macros that differ between test executables:
# GCC takes a precompiled header into a compile only if every macro defined when it was made
# still has the same value.
# A test program's files are compiled in unity batches (BRANTWELL_UNITY_TESTS), each batch one
# compile, so that the headers they share are read once a batch: cmake/UnityCollisions.py puts
# files that declare the same file-scope name into different batches, and the build checks the
# batches again whenever a test file changes.
option(BRANTWELL_PRECOMPILED_HEADERS "Precompile the standard and GoogleTest headers (GCC)" ON)
set(BRANTWELL_TEST_CODE_FLAGS "-O0;-g0" CACHE STRING "Compile options of the tests' own code (a list)")
# Each test's time limit in seconds; a sanitized build, several times slower, sets a longer one.
set(BRANTWELL_TEST_TIMEOUT 300 CACHE STRING "Time limit of each test, in seconds")
option(BRANTWELL_UNITY_TESTS "Compile each test program's files in unity batches" ON)
set(BRANTWELL_UNITY_BATCH_SIZE 8 CACHE STRING "Most test files in one unity batch")
if(BRANTWELL_UNITY_TESTS)
  find_package(Python3 COMPONENTS Interpreter)
  if(NOT Python3_Interpreter_FOUND)
    message(STATUS "No Python 3: the tests' files are compiled one by one")
  endif()
endif()
set(_brantwell_std_headers
  <algorithm> <array> <atomic> <chrono> <cstdint> <cstring> <functional> <map> <memory>
  <mutex> <optional> <set> <string> <string_view> <unordered_map> <utility> <vector>)
if(BRANTWELL_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_brantwell_pch ON)
else()
  set(_brantwell_pch OFF)
endif()

# What every test executable is compiled and linked with, apart from its own folder; the
# program folder it runs with is BRANTWELL_BIN_DIR in its code. (A test executable with a
# test-only program folder cannot take the shared precompiled header, which was made with the
# built one; it compiles without it.)
# Each starts with do-nothing stand-ins for the desktop's programs first on its PATH
# (platform/testing/DesktopStandIns.h), however it is run: by ctest, by hand, or by another test.
function(_brantwell_test_settings exe programDir)
  target_link_libraries(${exe} PRIVATE GTest::gtest_main GTest::gmock Threads::Threads platform_testing_desktop)
  target_compile_definitions(${exe} PRIVATE
    BRANTWELL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    BRANTWELL_BIN_DIR="${programDir}"
    BRANTWELL_TEST_BIN_DIR="${BRANTWELL_TEST_BIN_DIR}")
  # -pthread everywhere: some modules' packages bring it and some do not, and it must not
  # differ between a test executable and the precompiled header.
  target_compile_options(${exe} PRIVATE -pthread "$<$<NOT:$<CONFIG:Debug>>:${BRANTWELL_TEST_CODE_FLAGS}>")
endfunction()

if(_brantwell_pch)
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/pch/TestPch.cpp" CONTENT "int main() { return 0; }\n")
  add_executable(brantwell_test_pch "${CMAKE_BINARY_DIR}/pch/TestPch.cpp")
  _brantwell_test_settings(brantwell_test_pch "${BRANTWELL_BIN_DIR}")
  set_target_properties(brantwell_test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/pch")
  target_precompile_headers(brantwell_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <filesystem> <thread> ${_brantwell_std_headers})
endif()

function(_brantwell_use_pch target)
  if(NOT _brantwell_pch)
    return()
  endif()
  get_target_property(kind ${target} TYPE)
  get_target_property(sources ${target} SOURCES)
  list(LENGTH sources count)
  if(kind STREQUAL "EXECUTABLE")
    target_precompile_headers(${target} REUSE_FROM brantwell_test_pch)
  elseif(count GREATER_EQUAL 6)
    # Making the header costs about what four files save by using it.
    target_precompile_headers(${target} PRIVATE ${_brantwell_std_headers})
  endif()
endfunction()

# Groups the test files of test program `exe` into unity batches that cannot clash, and checks
# the batches at build time, when a file has changed since they were made.
function(_brantwell_unity_batches exe)
  if(NOT BRANTWELL_UNITY_TESTS OR NOT Python3_Interpreter_FOUND)
    return()
  endif()
  set(script "${CMAKE_SOURCE_DIR}/cmake/UnityCollisions.py")
  execute_process(
    COMMAND "${Python3_EXECUTABLE}" "${script}" --root "${CMAKE_SOURCE_DIR}" --plan ${BRANTWELL_UNITY_BATCH_SIZE} ${ARGN}
    OUTPUT_VARIABLE plan ERROR_VARIABLE error RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot group the tests of ${exe} into unity batches: ${error}")
  endif()
  string(REPLACE "\n" ";" plan "${plan}")
  set(numbers)
  foreach(line IN LISTS plan)
    if(line MATCHES "^([0-9]+) (.+)$")
      set_source_files_properties("${CMAKE_MATCH_2}" PROPERTIES UNITY_GROUP "batch${CMAKE_MATCH_1}")
      list(APPEND numbers ${CMAKE_MATCH_1})
      list(APPEND batch${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES numbers)
  set(arguments)
  foreach(number IN LISTS numbers)
    list(APPEND arguments --batch ${batch${number}})
  endforeach()
  set_target_properties(${exe} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # GCC takes the files a batch includes for headers, and a test class of one of them that
  # derives from a fixture of its anonymous namespace for a header's class that leaks it.
  target_compile_options(${exe} PRIVATE -Wno-subobject-linkage)
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${exe}_unity_batches.txt")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND "${Python3_EXECUTABLE}" "${script}" --root "${CMAKE_SOURCE_DIR}" --check "${stamp}" ${arguments}
    DEPENDS "${script}" ${ARGN}
    COMMENT "Checking the unity batches of ${exe}"
    VERBATIM)
  target_sources(${exe} PRIVATE "${stamp}")
endfunction()

# Builds <folder>/*_test.cpp (and *_helper.cpp) into "<target>_tests", linked with target;
# the folder is the module's tests/ unless FOLDER names another. The tests run with the built
# program folder as their program folder, unless PROGRAM_DIR names a test-only one; either way
# BRANTWELL_BIN_DIR in their code is the program folder they run with.
function(_brantwell_add_tests target)
  cmake_parse_arguments(T "" "FOLDER;PROGRAM_DIR" "TEST_LINK" ${ARGN})
  if(NOT T_FOLDER)
    set(T_FOLDER "${CMAKE_CURRENT_SOURCE_DIR}/tests")
  endif()
  if(NOT T_PROGRAM_DIR)
    set(T_PROGRAM_DIR "${BRANTWELL_BIN_DIR}")
  endif()
  file(GLOB tests CONFIGURE_DEPENDS "${T_FOLDER}/*_test.cpp")
  if(NOT tests)
    return()
  endif()
  file(GLOB helpers CONFIGURE_DEPENDS "${T_FOLDER}/*_helper.cpp")
  set(exe ${target}_tests)
  add_executable(${exe} ${tests} ${helpers})
  _brantwell_unity_batches(${exe} ${tests} ${helpers})
  target_link_libraries(${exe} PRIVATE ${target} ${T_TEST_LINK})
  _brantwell_test_settings(${exe} "${T_PROGRAM_DIR}")
  target_compile_definitions(${exe} PRIVATE BRANTWELL_TEST_SOURCE_DIR="${T_FOLDER}")
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${BRANTWELL_TEST_BIN_DIR}")
  if(T_PROGRAM_DIR STREQUAL BRANTWELL_BIN_DIR)
    _brantwell_use_pch(${exe})
  endif()
  # The tests' watchdogs read their time limit, to end a hung test (and its children) first.
  set(timeout ${BRANTWELL_TEST_TIMEOUT})
  # Listing the tests runs the program's static set-up, which a sanitized build on a busy
  # machine may take well over CMake's five seconds for. The checks of a suite named "...Child"
  # run only inside another test's child process (which reports them as its own): they are no
  # tests of their own, so a skip ctest shows is a real one.
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    TEST_FILTER "-*Child.*"
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
    PROPERTIES
      TIMEOUT ${timeout}
      ENVIRONMENT "BRANTWELL_PROGRAM_DIR=${T_PROGRAM_DIR};BRANTWELL_DISPLAY=headless;BRANTWELL_TEST_TIMEOUT=${timeout}")
endfunction()

function(brantwell_module target)
  cmake_parse_arguments(M "HEADER_ONLY;SHARED" "TEST_PROGRAM_DIR"
    "PUBLIC_LINK;LINK;PRIVATE_LINK;PUBLIC_PKG;PKG;PRIVATE_PKG;TEST_LINK;SOURCES;EXCLUDE" ${ARGN})
  list(APPEND M_LINK ${M_PRIVATE_LINK})
  list(APPEND M_PKG ${M_PRIVATE_PKG})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(name IN LISTS M_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${name}")
  endforeach()
  list(APPEND sources ${M_SOURCES})
  if(M_HEADER_ONLY OR NOT sources)
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${M_PUBLIC_LINK} ${M_LINK})
    _brantwell_link_packages(${target} INTERFACE ${M_PUBLIC_PKG} ${M_PKG})
  else()
    if(M_SHARED)
      add_library(${target} SHARED ${sources})
      set_target_properties(${target} PROPERTIES
        OUTPUT_NAME "brantwell_${target}"
        LIBRARY_OUTPUT_DIRECTORY "${BRANTWELL_BIN_DIR}"
        BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN")
    else()
      add_library(${target} STATIC ${sources})
    endif()
    target_link_libraries(${target} PUBLIC ${M_PUBLIC_LINK} PRIVATE ${M_LINK})
    _brantwell_use_pch(${target})
    _brantwell_link_packages(${target} PUBLIC ${M_PUBLIC_PKG})
    _brantwell_link_packages(${target} PRIVATE ${M_PKG})
  endif()
  _brantwell_publish_headers(${target})
  _brantwell_add_tests(${target} TEST_LINK ${M_TEST_LINK} PROGRAM_DIR "${M_TEST_PROGRAM_DIR}")
endfunction()

# An engine: a shared library "<name>.so" in the program folder (or a sub-folder of it,
# given as FOLDER), exporting extern "C" entry points.
function(brantwell_engine name)
  cmake_parse_arguments(E "" "FOLDER" "PUBLIC_LINK;LINK;PKG;TEST_LINK;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(APPEND sources ${E_SOURCES})
  add_library(${name} SHARED ${sources})
  target_link_libraries(${name} PUBLIC ${E_PUBLIC_LINK} PRIVATE ${E_LINK})
  _brantwell_use_pch(${name})
  _brantwell_link_packages(${name} PRIVATE ${E_PKG})
  set(out "${BRANTWELL_BIN_DIR}")
  set(runpath "$ORIGIN")
  if(E_FOLDER)
    set(out "${BRANTWELL_BIN_DIR}/${E_FOLDER}")
    set(runpath "$ORIGIN/..")
  endif()
  # Named by its file (SONAME) and finding the libraries of the program folder relative to
  # itself, so the program folder can move and LoadLibrary of an engine the program imports at
  # link time answers the copy already loaded.
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME "${name}"
    LIBRARY_OUTPUT_DIRECTORY "${out}"
    BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "${runpath}"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # An engine must not leave symbols for the program to provide. Clang links its sanitizer
  # runtimes only into executables, so a sanitized clang build (the fuzz build) cannot check.
  if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize"))
    target_link_options(${name} PRIVATE "-Wl,--no-undefined")
  endif()
  _brantwell_publish_headers(${name})
  _brantwell_add_tests(${name} TEST_LINK ${E_TEST_LINK})
endfunction()

# Compiles every file of resources/embedded/ into the executable `target` (the program, a
# tool, or a test executable that needs the program's cursors and icons), registered with
# platform::RegisterEmbeddedResource before main runs: cursors (.cur), icons (.ico) and RCDATA
# (any other file), each named by its file name without the extension.
function(brantwell_embed_resources target)
  set(folder "${CMAKE_SOURCE_DIR}/resources/embedded")
  file(GLOB files CONFIGURE_DEPENDS "${folder}/*")
  list(SORT files)
  set(output "${CMAKE_BINARY_DIR}/generated/embedded/${target}_resources.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${output}" "-DINPUTS=${files}" -P "${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake"
    DEPENDS ${files} "${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake"
    COMMENT "Compiling resources/embedded into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
  target_link_libraries(${target} PRIVATE platform_user)
endfunction()

# The targets defined in `dir` and the folders below it.
function(_brantwell_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _brantwell_targets_below("${subdir}" below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Everything built into the program folder finds the program's libraries relative to itself
# ($ORIGIN, or $ORIGIN/.. from a sub-folder) and never through the build folder, so that a
# program folder copied or moved elsewhere runs with its own libraries. Called once, after
# every target is defined; a target that already chose its run path keeps it.
function(brantwell_program_folder_runpaths)
  _brantwell_targets_below("${CMAKE_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "EXECUTABLE")
      get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
    elseif(kind STREQUAL "SHARED_LIBRARY" OR kind STREQUAL "MODULE_LIBRARY")
      get_target_property(folder ${target} LIBRARY_OUTPUT_DIRECTORY)
    else()
      continue()
    endif()
    get_target_property(chosen ${target} BUILD_WITH_INSTALL_RPATH)
    if(chosen OR NOT folder)
      continue()
    endif()
    if(folder STREQUAL BRANTWELL_BIN_DIR)
      set(runpath "$ORIGIN")
    else()
      file(RELATIVE_PATH inside "${BRANTWELL_BIN_DIR}" "${folder}")
      if(inside MATCHES "^\\.\\." OR IS_ABSOLUTE "${inside}")
        continue()
      endif()
      # One "/.." per folder level below the program folder.
      set(runpath "$ORIGIN")
      string(REPLACE "/" ";" levels "${inside}")
      foreach(level IN LISTS levels)
        string(APPEND runpath "/..")
      endforeach()
    endif()
    set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "${runpath}")
  endforeach()
endfunction()
