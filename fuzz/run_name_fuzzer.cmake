# Writes each line of SEEDS as a seed file into CORPUS, then runs FUZZER on
# CORPUS for a minute; the bytes no line can hold (overlong forms, lone
# surrogates) are the fuzzer's to find.
file(MAKE_DIRECTORY ${CORPUS})
file(STRINGS ${SEEDS} lines ENCODING UTF-8)
set(number 0)
foreach(line IN LISTS lines)
  file(WRITE ${CORPUS}/seed-${number} "${line}")
  math(EXPR number "${number} + 1")
endforeach()
execute_process(COMMAND ${FUZZER} -max_total_time=60 -print_final_stats=1 -artifact_prefix=${CORPUS}/../names-
                        ${CORPUS} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "fuzz-names failed (${result})")
endif()
