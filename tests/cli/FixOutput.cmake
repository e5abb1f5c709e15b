# Runs `cuewright fix INPUT OPTIONS...` (through EMULATOR, when given) and
# compares what it prints with EXPECTED; fails on any difference or when
# the exit status is not STATUS.
#   cmake -DTOOL=... [-DEMULATOR=...] -DINPUT=... -DEXPECTED=... -DSTATUS=0 [-DOPTIONS=a;b] -DOUTPUT=... -P FixOutput.cmake
execute_process(COMMAND ${EMULATOR} ${TOOL} fix ${INPUT} ${OPTIONS}
                OUTPUT_FILE ${OUTPUT} ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "cuewright fix exited ${status}, not ${STATUS}: ${errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${EXPECTED} RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "cuewright fix printed other bytes than ${EXPECTED}; see ${OUTPUT}")
endif()
