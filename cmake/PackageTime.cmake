# Read by CPack before it installs anything (CPACK_PROJECT_CONFIG_FILE):
# the time the archive is made at, SOURCE_DATE_EPOCH, unless the caller set
# it, is the time of the commit built. Everything CPack runs from here on
# sees it: strip (which writes it into a PE image's header in place of the
# present time), the gzip filter (which then writes no time) and
# cmake/ReproducibleArchive.cmake (which gives it to every file).
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(
    COMMAND git -C ${CPACK_CUEWRIGHT_SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR commit_time STREQUAL "")
    message(FATAL_ERROR "the source folder is no git checkout: set SOURCE_DATE_EPOCH to the time the archive's files get")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
endif()
