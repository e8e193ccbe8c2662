# What every unit test runs with (test properties). In the sanitizer build,
# LeakSanitizer reads cmake/lsan.supp, and unwinds malloc stacks the slow way
# so that a leak reached through code without frame pointers (an ODBC driver)
# still shows the loaded frames that the suppressions name.
set(OXA_TEST_PROPERTIES ENVIRONMENT "OXA_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
if(OXA_SANITIZE)
  list(APPEND OXA_TEST_PROPERTIES ENVIRONMENT_MODIFICATION
       "LSAN_OPTIONS=set:suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0:fast_unwind_on_malloc=0")
endif()

# oxa_add_unit_tests(<dir> LIBS <targets...> [DEPENDS <targets...>]
#                    [DEFINITIONS <definitions...>])
# One test program per <dir>/*_test.cpp, so that a test file that fails to
# build or crashes does not take the others with it. DEPENDS: what the tests
# need built first (test modules); DEFINITIONS: compile definitions for them.
# A program whose cases run on a PostgreSQL server gets one more test,
# <program>.PostgreSQL, that runs all those cases in one process.
function(oxa_add_unit_tests dir)
  if(NOT OXA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;DEPENDS;DEFINITIONS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(src IN LISTS test_sources)
    get_filename_component(name ${src} NAME_WE)
    set(target ${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    if(ARG_DEPENDS)
      add_dependencies(${target} ${ARG_DEPENDS})
    endif()
    if(ARG_DEFINITIONS)
      target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
    endif()
    # Cases on a PostgreSQL server (named ".../PostgreSQL") run together in
    # one test, so that the program starts its server once, not per case.
    file(STRINGS ${src} postgresql_cases REGEX "PostgreSQL|ON_EACH_DATABASE" LIMIT_COUNT 1)
    if(postgresql_cases)
      gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_FILTER "-*/PostgreSQL"
                           PROPERTIES ${OXA_TEST_PROPERTIES})
      add_test(NAME ${target}.PostgreSQL COMMAND ${target} --gtest_filter=*/PostgreSQL)
      set_tests_properties(${target}.PostgreSQL PROPERTIES ${OXA_TEST_PROPERTIES})
    else()
      gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
                           PROPERTIES ${OXA_TEST_PROPERTIES})
    endif()
  endforeach()
endfunction()

# oxa_add_tag_module(<name> SOURCES <files...> [PAGEPARTS] [LIBS <targets...>]
#                    [OUTPUT_DIRECTORY <dir>])
# A tag module: a loadable <name>.so with its own static copy of the foundation,
# the module glue and the module skeleton (oxa-modules/skeleton, whose
# OXAModuleProcessRequest the module's entry hands every message to), and of
# oxa_pageparts with PAGEPARTS, built with hidden visibility and
# exporting ProcessOXARequest only, so that nothing of it binds to the host's
# copy (Apache loads mod_oxa with global symbols) and nothing of the host binds
# to it. It must resolve everything it uses itself: it imports nothing from the
# host. With tests on, a test checks the exports.
function(oxa_add_tag_module name)
  cmake_parse_arguments(ARG "PAGEPARTS" "OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "oxa_add_tag_module(${name}): no SOURCES")
  endif()
  set(export_map ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/OXATagModule.map)
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${export_map})
  if(ARG_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY})
  endif()
  set(libs ${ARG_LIBS})
  if(ARG_PAGEPARTS)
    list(APPEND libs oxa_pageparts)
  endif()
  target_link_libraries(${name} PRIVATE ${libs} oxa_module_skeleton oxa_glue foundation)
  target_link_options(${name} PRIVATE "LINKER:--version-script=${export_map}" "LINKER:--no-undefined")
  if(OXA_BUILD_TESTS)
    add_test(NAME ${name}_exports
             COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DMODULE=$<TARGET_FILE:${name}>
                     -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/OXACheckModuleExports.cmake)
  endif()
endfunction()

# oxa_add_module_tests(<dir> MODULE <tag module target> [LIBS <targets...>])
# The unit tests of a tag module: one program per <dir>/*_test.cpp, linked
# with the module test host (oxa-foundation/tests/support/OXAModuleTestHost.h)
# and built after the module, whose file it names as OXA_MODULE_UNDER_TEST:
#     OXAModuleTestHost host;
#     ASSERT_TRUE(host.Install(OXA_MODULE_UNDER_TEST));
# LIBS: more libraries for the tests (the module's own sources, say).
function(oxa_add_module_tests dir)
  if(NOT OXA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "MODULE" "LIBS" ${ARGN})
  if(NOT ARG_MODULE)
    message(FATAL_ERROR "oxa_add_module_tests(${dir}): no MODULE")
  endif()
  oxa_add_unit_tests(${dir} LIBS oxa_module_test_host ${ARG_LIBS} DEPENDS ${ARG_MODULE}
                     DEFINITIONS OXA_MODULE_UNDER_TEST="$<TARGET_FILE:${ARG_MODULE}>")
endfunction()

# oxa_add_e2e_test(<name> SCRIPT <file.py> [MODULES <tag module targets...>]
#                  [SPARE_MODULES <tag module targets...>])
# An end-to-end test: the Python script (standard library only) imports the
# harness tests/e2e/oxa_e2e.py, which runs a private Apache with the mod_oxa
# that ships and the given tag modules installed, on 127.0.0.1. Spare
# modules are built and named to the test (OXA_E2E_SPARE_MODULES) but not
# installed. What the test keeps (screenshots) goes to OXA_E2E_OUTPUT, the
# folder <name>-output beside the test in the build tree.
function(oxa_add_e2e_test name)
  if(NOT OXA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SCRIPT" "MODULES;SPARE_MODULES" ${ARGN})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(module_files "")
  foreach(module IN LISTS ARG_MODULES)
    list(APPEND module_files "$<TARGET_FILE:${module}>")
    # Files a module reads from the Modules folder (OXA_MODULE_DATA_FILES)
    # go there with it; the harness skips the empty entries of the others.
    list(APPEND module_files "$<JOIN:$<TARGET_PROPERTY:${module},OXA_MODULE_DATA_FILES>,:>")
  endforeach()
  string(REPLACE ";" ":" module_files "${module_files}")
  set(spare_files "")
  foreach(module IN LISTS ARG_SPARE_MODULES)
    list(APPEND spare_files "$<TARGET_FILE:${module}>")
  endforeach()
  string(REPLACE ";" ":" spare_files "${spare_files}")
  set(preload "")
  if(OXA_SANITIZE)
    # Apache itself is not instrumented: the sanitizer runtimes go first.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE asan OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
                    OUTPUT_VARIABLE ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(preload "${asan}:${ubsan}")
  endif()
  add_test(NAME ${name} COMMAND ${Python3_EXECUTABLE} ${ARG_SCRIPT})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT 600
    ENVIRONMENT "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/e2e;OXA_E2E_APACHE=${OXA_APACHE_BINARY};OXA_E2E_APACHE_MODULES=${OXA_APACHE_MODULES_DIR};OXA_E2E_MOD_OXA=$<TARGET_FILE:mod_oxa>;OXA_E2E_TAG_MODULES=${module_files};OXA_E2E_SPARE_MODULES=${spare_files};OXA_E2E_PRELOAD=${preload};OXA_E2E_OUTPUT=${CMAKE_CURRENT_BINARY_DIR}/${name}-output")
endfunction()
