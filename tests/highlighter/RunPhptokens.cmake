# Runs phptokens on INPUT and compares its standard output with EXPECTED.
execute_process(COMMAND ${TOOL} ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "phptokens exited with ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${EXPECTED} RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
    message(FATAL_ERROR "phptokens output ${OUTPUT} differs from ${EXPECTED}")
endif()
