# Run as a test: cmake -DNM=<nm> -DMODULE=<built module> -P ModuleExports.cmake
#
# The module's dynamic symbol table defines GetActorInfo and nothing else:
# the host looks up that one name, and every other symbol stays the
# module's own.
execute_process(COMMAND ${NM} -D --defined-only ${MODULE}
                OUTPUT_VARIABLE listing ERROR_VARIABLE problem RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}: ${problem}")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(defined)
foreach(line IN LISTS lines)
  # "<address> <kind> <name>"
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^ ]+)$")
    list(APPEND defined ${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT defined STREQUAL "GetActorInfo")
  list(LENGTH defined count)
  message(FATAL_ERROR "${MODULE} defines ${count} dynamic symbols, not GetActorInfo alone: ${defined}")
endif()
