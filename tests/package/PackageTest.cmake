# The release archive as a user gets it: made by CPack from this build into
# a temporary folder, unpacked, its files where INSTALL.txt says, its tool
# run on its example (under the emulator when cross-built, so the Windows
# tool runs under wine), loading the unpacked plug-ins; with EXPORTS, each
# plug-in exports GetActorInfo and nothing else.
#
#   cmake -DBUILD_DIR=... -DWORK=... -DARCHIVE=<file name> -DVERSION=...
#         -DTOOL=<path in the archive> -DPLUGINS=<paths in the archive>
#         -DFILES=<more paths in the archive> [-DEMULATOR=...]
#         [-DEXPORTS=<nm|objdump|nm-macho> -DBINUTIL=<program>]
#         -P PackageTest.cmake
cmake_minimum_required(VERSION 3.25)

function(fail text)
  message(FATAL_ERROR "${text}")
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/out ${WORK}/unpacked)
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK}/out
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  fail("cpack failed:\n${output}")
endif()
# Its name carries the project's version.
if(NOT EXISTS ${WORK}/out/${ARCHIVE})
  file(GLOB made RELATIVE ${WORK}/out ${WORK}/out/*)
  fail("expected ${ARCHIVE}, CPack made: ${made}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${WORK}/out/${ARCHIVE}
                WORKING_DIRECTORY ${WORK}/unpacked RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("cannot unpack ${ARCHIVE}")
endif()
string(REGEX REPLACE "\\.(zip|tar\\.gz)$" "" top ${ARCHIVE})
set(root ${WORK}/unpacked/${top})
foreach(file IN LISTS TOOL PLUGINS FILES)
  if(NOT EXISTS ${root}/${file})
    fail("${ARCHIVE} lacks ${top}/${file}")
  endif()
endforeach()

# The tool, from the unpacked folder: its version, then the example through
# each plug-in (it finds them beside itself or in ../plugins; nothing of
# the build tree is on its way).
function(run_tool expected_status expected_text)
  execute_process(COMMAND ${EMULATOR} ${root}/${TOOL} ${ARGN}
                  WORKING_DIRECTORY ${root} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${out}" "${expected_text}" at)
  if(NOT status EQUAL expected_status OR at EQUAL -1)
    fail("cuewright ${ARGN}: exit ${status} (expected ${expected_status}), expected \"${expected_text}\" in:\n${out}\n${err}")
  endif()
endfunction()
run_tool(0 "cuewright ${VERSION}" --version)
run_tool(0 "text   Not I." play examples/rehearsal.srt)
run_tool(0 "Then we are not alone." cue examples/rehearsal.srt 5)
# The example's overlap, on purpose: check finds it and exits 1.
run_tool(1 "overlap" check examples/rehearsal.srt)

if(NOT EXPORTS)
  return()
endif()
foreach(plugin IN LISTS PLUGINS)
  if(EXPORTS STREQUAL "objdump")
    execute_process(COMMAND ${BINUTIL} -p ${root}/${plugin} OUTPUT_VARIABLE table RESULT_VARIABLE status)
    # The names of the export table, "\t[   0] GetActorInfo" after its
    # title, and as many entries in its address table (none by ordinal alone).
    string(REGEX MATCHALL "Export RVA" addresses "${table}")
    string(REGEX REPLACE ".*\n\\[Ordinal/Name Pointer\\] Table\n" "" table "${table}")
    string(REGEX REPLACE "\n\n.*" "" table "\n${table}")
    string(REGEX MATCHALL "\n\t\\[ *[0-9]+\\] [^\n]*" lines "${table}")
    set(names "")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^\n\t\\[ *[0-9]+\\] " "" name "${line}")
      list(APPEND names ${name})
    endforeach()
    list(LENGTH addresses address_count)
    list(LENGTH names name_count)
    if(NOT address_count EQUAL name_count)
      fail("${plugin} exports ${address_count} addresses for ${name_count} names")
    endif()
  else()
    if(EXPORTS STREQUAL "nm-macho")
      execute_process(COMMAND ${BINUTIL} -gU ${root}/${plugin} OUTPUT_VARIABLE table RESULT_VARIABLE status)
    else()
      execute_process(COMMAND ${BINUTIL} -D --defined-only ${root}/${plugin} OUTPUT_VARIABLE table RESULT_VARIABLE status)
    endif()
    string(REGEX REPLACE "[^\n]* " "" names "${table}")
    string(STRIP "${names}" names)
    string(REPLACE "\n" ";" names "${names}")
    # Mach-O names carry a leading underscore.
    if(EXPORTS STREQUAL "nm-macho")
      list(TRANSFORM names REPLACE "^_" "")
    endif()
  endif()
  if(NOT status EQUAL 0 OR NOT names STREQUAL "GetActorInfo")
    list(JOIN names " " names)
    fail("${plugin} exports: ${names} (exit ${status}); expected GetActorInfo alone")
  endif()
endforeach()
