# volantrix_library(<name> [DEPS <targets>...])
# One static library per source folder, from every .cpp in it (subfolders
# included). Tests, benchmarks and fuzz targets find new files the same way.
function(volantrix_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# volantrix_tests(<subsystem> <libraries>...): tests/<subsystem>/*_test.cpp
# become one GoogleTest executable, run headless through CTest.
function(volantrix_tests subsystem)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${subsystem}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(exe test_${subsystem})
  add_executable(${exe} ${sources})
  target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${exe} PRIVATE ${ARGN} vx_test_main GTest::gtest GTest::gmock)
  target_compile_definitions(${exe} PRIVATE
    VOLANTRIX_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    VOLANTRIX_CONTENT_DIR="${VOLANTRIX_CONTENT_DIR}"
    VOLANTRIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600)
endfunction()

# volantrix_generated_content(<outputs>...): files a tools/ generator writes
# into the content folder (its add_custom_command names them as OUTPUT).
# A custom command's outputs can only be depended on from its own directory,
# so each call also makes a target there that the content target waits for.
function(volantrix_generated_content)
  set_property(GLOBAL APPEND PROPERTY VOLANTRIX_CONTENT_OUTPUTS ${ARGN})
  get_filename_component(dir ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(name content_${dir})
  set(n 1)
  while(TARGET ${name})
    math(EXPR n "${n} + 1")
    set(name content_${dir}_${n})
  endwhile()
  add_custom_target(${name} DEPENDS ${ARGN})
  set_property(GLOBAL APPEND PROPERTY VOLANTRIX_CONTENT_TARGETS ${name})
endfunction()
