# oxa_add_unit_tests(<dir> LIBS <targets...>)
# One test program per <dir>/*_test.cpp, so that a test file that fails to
# build or crashes does not take the others with it.
function(oxa_add_unit_tests dir)
  if(NOT OXA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(src IN LISTS test_sources)
    get_filename_component(name ${src} NAME_WE)
    set(target ${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
                         PROPERTIES ENVIRONMENT "OXA_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endforeach()
endfunction()
