# cmake -DNM=<nm> -DMODULE=<file> [-DEXPORT=<symbol>] -P OXACheckModuleExports.cmake
# Fails unless the module's dynamic symbol table defines nothing but EXPORT
# (ProcessOXARequest when not given; a module without it may define nothing).
if(NOT EXPORT)
  set(EXPORT ProcessOXARequest)
endif()
execute_process(COMMAND ${NM} -D --defined-only ${MODULE}
                OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}: ${errors}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(unexpected "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] +([^ ]+)$")
    if(NOT CMAKE_MATCH_1 STREQUAL EXPORT)
      list(APPEND unexpected ${CMAKE_MATCH_1})
    endif()
  endif()
endforeach()
if(unexpected)
  message(FATAL_ERROR "${MODULE} exports more than ${EXPORT}: ${unexpected}")
endif()
