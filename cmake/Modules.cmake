# One static library per folder of the layout. A module's sources are the .cpp
# files of its folder and its sub-folders, except sub-folders that are modules
# of their own (declared before it), so adding a file needs no edit here.
#
#   kk_module(core DIR src/core DEPS platform)   ->  target kk_core
function(kk_module name)
  cmake_parse_arguments(M "" "DIR" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${M_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  get_property(module_dirs GLOBAL PROPERTY KK_MODULE_DIRS)
  foreach(dir ${module_dirs})
    string(FIND "${dir}" "${M_DIR}/" inside)
    if(inside EQUAL 0)
      list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${dir}/")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KK_MODULE_DIRS ${M_DIR})
  if(NOT sources)
    return()  # the folder's code has not arrived yet
  endif()
  add_library(kk_${name} STATIC ${sources})
  kk_batch_library(kk_${name})
  target_include_directories(kk_${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
  foreach(dep ${M_DEPS})
    if(TARGET kk_${dep})  # a module whose code has not arrived yet is skipped
      target_link_libraries(kk_${name} PUBLIC kk_${dep})
    endif()
  endforeach()
  if(M_LIBS)
    target_link_libraries(kk_${name} PUBLIC ${M_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY KK_MODULES kk_${name})
endfunction()

# One GoogleTest executable per test folder, every .cpp in it and in its
# sub-folders (which mirror the module's), discovered by ctest. Fixtures shared
# by the sub-folders sit at the folder's top and are included by name.
#
#   kk_test(core DEPS core support)   ->  executable test_core from tests/core
# Files compiled in batches of <size>: each batch is a file of #include lines
# that name the files from the source tree's top. (CMake's own batches name
# them by absolute path, so a clone in another folder never found them in the
# compiler cache.) A file marked SKIP_UNITY_BUILD_INCLUSION, given options of
# its own, or outside the source tree is compiled alone, and so is a batch of
# one. Sets <out> to the units. <heading> is the batch files' first line.
#
# With SCAN, a file with a `using` directive or declaration, or a namespace
# alias, at file scope (a line that starts with one) would change name lookup
# in the files after it: it goes last in a batch, where nothing follows it,
# one such file a batch; the rest are compiled alone. The scan runs when the
# build is configured. Macros a file defines are #undef'd at its end. Files
# whose file-local names repeat a neighbour's are listed in BatchAlone.cmake
# and compiled alone.
include(BatchAlone)

function(kk_batches target out size heading)
  cmake_parse_arguments(B "SCAN" "" "" ${ARGN})
  set(units "")
  set(plain "")
  set(last "")
  foreach(src ${B_UNPARSED_ARGUMENTS})
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(options ${src} COMPILE_OPTIONS)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    if(skip OR options OR rel MATCHES "^\\.\\./" OR (B_SCAN AND rel IN_LIST KK_BATCH_ALONE))
      list(APPEND units ${src})
      continue()
    endif()
    set(leaks "")
    if(B_SCAN)
      file(STRINGS ${src} leaks LIMIT_COUNT 1
           REGEX "^(using namespace |using [A-Za-z_0-9:]+::[A-Za-z_0-9]+;|namespace [A-Za-z_0-9]+ *= )")
    endif()
    if(leaks)
      list(APPEND last ${src})
    else()
      list(APPEND plain ${src})
    endif()
  endforeach()
  set(index 0)
  while(plain)
    set(batch_sources "")
    foreach(i RANGE 1 ${size})
      if(NOT plain)
        break()
      endif()
      list(POP_FRONT plain src)
      list(APPEND batch_sources ${src})
    endforeach()
    if(last)
      list(POP_FRONT last src)
      list(APPEND batch_sources ${src})
    endif()
    list(LENGTH batch_sources count)
    if(count EQUAL 1)
      list(APPEND units ${batch_sources})
      continue()
    endif()
    set(content "")
    foreach(src ${batch_sources})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
      string(APPEND content "#include \"${rel}\"\n")
    endforeach()
    kk_write_batch(${target} ${index} "${heading}" "${content}" batch)
    list(APPEND units ${batch})
    math(EXPR index "${index} + 1")
  endwhile()
  list(APPEND units ${last})
  # Batches a smaller target wrote before would confuse a reader of them.
  file(GLOB written ${CMAKE_CURRENT_BINARY_DIR}/batches/${target}_*.cpp)
  list(FILTER written INCLUDE REGEX "/${target}_[0-9]+\\.cpp$")
  foreach(file ${written})
    if(NOT file IN_LIST units)
      file(REMOVE ${file})
    endif()
  endforeach()
  set(${out} ${units} PARENT_SCOPE)
endfunction()

# Writes a batch file only when its text changes, so that configuring again
# rebuilds nothing.
function(kk_write_batch target index heading content out)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/batches/${target}_${index}.cpp)
  set(text "// ${heading}\n${content}")
  set(old "")
  if(EXISTS ${file})
    file(READ ${file} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${file} "${text}")
  endif()
  set(${out} ${file} PARENT_SCOPE)
endfunction()

# A library's files compiled in batches of KK_LIBRARY_BATCH (see kk_batches),
# when KK_UNITY_LIBRARIES is on: the headers they share are read once a batch.
# The batches name their files from the source tree's top.
function(kk_batch_library target)
  if(NOT KK_UNITY_LIBRARIES)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(absolute "")
  foreach(src ${sources})
    get_filename_component(src ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND absolute ${src})
  endforeach()
  kk_batches(${target} units ${KK_LIBRARY_BATCH} "Written by kk_batch_library: library files compiled as one unit." SCAN
             ${absolute})
  set_property(TARGET ${target} PROPERTY SOURCES ${units})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

function(kk_test name)
  cmake_parse_arguments(T "ALONE" "DIR" "DEPS;LIBS;ENV" ${ARGN})
  if(NOT T_DIR)
    set(T_DIR tests/${name})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${T_DIR}/*.cpp)
  # A sub-folder that is a test program of its own (made first) is left out.
  get_property(test_dirs GLOBAL PROPERTY KK_TEST_DIRS)
  foreach(dir ${test_dirs})
    string(FIND "${dir}" "${T_DIR}/" inside)
    if(inside EQUAL 0)
      list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${dir}/")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KK_TEST_DIRS ${T_DIR})
  if(NOT sources)
    return()
  endif()
  # Test files share most of their headers: compiled in batches (one unit
  # per KK_UNITY_BATCH files), each header is read once a batch. A file
  # whose file-local names clash with a neighbour's stays out of the batches
  # (SKIP_UNITY_BUILD_INCLUSION, set in tests/CMakeLists.txt); ALONE keeps
  # every file of the program out.
  set(units ${sources})
  if(KK_UNITY_TESTS AND NOT T_ALONE)
    kk_batches(test_${name} units ${KK_UNITY_BATCH} "Written by kk_test: test files compiled as one unit." ${sources})
  endif()
  add_executable(test_${name} ${units})
  # A fuzzing build's coverage instrumentation serves the fuzz targets only.
  set_target_properties(test_${name} PROPERTIES KK_NO_COVERAGE ON)
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/${T_DIR} ${PROJECT_SOURCE_DIR})
  # GoogleTest's header is most of what a small test file costs to compile,
  # several times over with the sanitizers: it is compiled once per binary.
  # Not under clang: its units name the precompiled header by absolute path,
  # behind -Xclang where the compiler cache cannot make it relative, so a clone
  # in another folder would compile every test unit again.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_precompile_headers(test_${name} PRIVATE <gtest/gtest.h> <string> <vector> <cstring> <cstdint>)
  endif()
  foreach(dep ${T_DEPS})
    if(TARGET kk_${dep})
      target_link_libraries(test_${name} PRIVATE kk_${dep})
    endif()
  endforeach()
  target_link_libraries(test_${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # One ctest entry per test suite (cmake/TestSuites.cmake), listed when the
  # binary is linked. test.sh runs every test where no display or sound device
  # exists (SDL's offscreen and dummy drivers); ENV adds one more VAR=value.
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_suites.cmake)
  add_custom_command(TARGET test_${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:test_${name}> -D MODULE=${name} -D OUT=${suites_file}
            -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR} "-D ENV=${T_ENV}" -P ${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake
    BYPRODUCTS ${suites_file} VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS \"${suites_file}\")\n  include(\"${suites_file}\")\n"
    "else()\n  add_test(test_${name}_NOT_BUILT test_${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Folders and programs a test or benchmark program reads, fixed when the build
# is configured:
#
#   kk_paths(test_game KK_CONTENT_DIR ${PROJECT_SOURCE_DIR}/content ...)
#
# Each NAME becomes a macro that names a string of one generated unit of the
# program. As -DNAME="/abs/path" on every unit's command line, the clone's own
# folder would be in every unit's hash, and a clone in another folder would
# miss the compiler cache for all of them; this way only the one small unit
# that holds the strings misses. Values may hold generator expressions.
function(kk_paths target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/paths)
  set(header "// Written by kk_paths: the paths of ${target}, defined in ${target}_paths.cpp.\n#pragma once\n")
  set(source "#include \"${target}_paths.h\"\n")
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args name value)
    string(REGEX REPLACE "^KK_" "" symbol ${name})
    string(TOLOWER "kk_path_${symbol}" symbol)
    string(APPEND header "extern const char ${symbol}[];\n")
    string(APPEND source "const char ${symbol}[] = \"${value}\";\n")
    target_compile_definitions(${target} PRIVATE ${name}=${symbol})
  endwhile()
  set(old "")
  if(EXISTS ${dir}/${target}_paths.h)
    file(READ ${dir}/${target}_paths.h old)
  endif()
  if(NOT old STREQUAL header)
    file(WRITE ${dir}/${target}_paths.h "${header}")
  endif()
  file(GENERATE OUTPUT ${dir}/${target}_paths.cpp CONTENT "${source}")
  target_sources(${target} PRIVATE ${dir}/${target}_paths.cpp)
  # The declarations reach every unit. A program with a precompiled header
  # takes them into it (a header forced in ahead of it would make GCC refuse
  # the precompiled one).
  get_target_property(pch ${target} PRECOMPILE_HEADERS)
  if(pch)
    # Named from an include folder, not by its path, so that the precompiled
    # header's own text is the same in every clone.
    target_include_directories(${target} PRIVATE ${dir})
    target_precompile_headers(${target} PRIVATE "\"${target}_paths.h\"")
  else()
    target_compile_options(${target} PRIVATE -include ${dir}/${target}_paths.h)
  endif()
endfunction()
