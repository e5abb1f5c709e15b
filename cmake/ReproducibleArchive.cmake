# Run by CPack after it made the archive, before it copies it out: makes it
# again from the same staged files so that it depends on the commit alone,
# whoever built it where and when. Every file gets one time,
# SOURCE_DATE_EPOCH (cmake/PackageTime.cmake); the
# entries go in sorted order, without folders of their own (unpacking makes
# them); the gzip header carries no time, and the zip no owner or access
# times (CPack's own zip carries the staged files' access and change times).
#
# Reads CPACK_PACKAGE_FILES, CPACK_TOPLEVEL_DIRECTORY, CPACK_GENERATOR and
# the project's CPACK_CUEWRIGHT_ZIP.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not set (cmake/PackageTime.cmake sets it)")
endif()
# string(TIMESTAMP) reads SOURCE_DATE_EPOCH.
string(TIMESTAMP touch_time "%Y%m%d%H%M.%S" UTC)
string(TIMESTAMP tar_time "%Y-%m-%d %H:%M:%S UTC" UTC)

list(LENGTH CPACK_PACKAGE_FILES count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one archive, CPack made: ${CPACK_PACKAGE_FILES}")
endif()
set(archive ${CPACK_PACKAGE_FILES})
get_filename_component(top ${archive} NAME)
string(REGEX REPLACE "\\.(zip|tar\\.gz)$" "" top ${top})

# The staged files, by their names in the archive.
file(GLOB_RECURSE files RELATIVE ${CPACK_TOPLEVEL_DIRECTORY} "${CPACK_TOPLEVEL_DIRECTORY}/${top}/*")
list(SORT files)
list(JOIN files "\n" listing)
set(list_file ${CPACK_TOPLEVEL_DIRECTORY}/${top}.files)
file(WRITE ${list_file} "${listing}\n")

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TZ=UTC touch -t ${touch_time} ${files}
  WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not set the staged files' times")
endif()

file(REMOVE ${archive})
if(CPACK_GENERATOR STREQUAL "TGZ")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E tar czf ${archive} --format=paxr "--mtime=${tar_time}" --files-from=${list_file}
    WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY} RESULT_VARIABLE status)
elseif(CPACK_GENERATOR STREQUAL "ZIP" AND CPACK_CUEWRIGHT_ZIP)
  # -X: no owner and no times beyond the modification time, which a zip
  # keeps in local time (hence TZ); -D: no folder entries; names from the list.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${CPACK_CUEWRIGHT_ZIP} -X -D -q -9 ${archive} -@
    INPUT_FILE ${list_file}
    WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY} RESULT_VARIABLE status)
else()
  message(FATAL_ERROR "no way to make a reproducible ${CPACK_GENERATOR} archive (a zip needs the zip program)")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not make ${archive}")
endif()
