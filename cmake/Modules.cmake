# One static library per folder of the layout. A module's sources are the .cpp
# files of its folder (not of sub-folders, which are modules of their own), so
# adding a file needs no edit here.
#
#   kk_module(core DIR src/core DEPS platform)   ->  target kk_core
function(kk_module name)
  cmake_parse_arguments(M "" "DIR" "DEPS;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${M_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    return()  # the folder's code has not arrived yet
  endif()
  add_library(kk_${name} STATIC ${sources})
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

# One GoogleTest executable per test folder, every .cpp in it, discovered by ctest.
#
#   kk_test(core DEPS core support)   ->  executable test_core from tests/core
function(kk_test name)
  cmake_parse_arguments(T "" "DIR" "DEPS;LIBS;ENV" ${ARGN})
  if(NOT T_DIR)
    set(T_DIR tests/${name})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${T_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  foreach(dep ${T_DEPS})
    if(TARGET kk_${dep})
      target_link_libraries(test_${name} PRIVATE kk_${dep})
    endif()
  endforeach()
  target_link_libraries(test_${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # test.sh runs every test where no display or sound device exists (SDL's
  # offscreen and dummy drivers). ENV adds one more VAR=value: the discovery
  # script cannot pass a list.
  if(T_ENV)
    set(props PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
  gtest_discover_tests(test_${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60 ${props})
endfunction()
