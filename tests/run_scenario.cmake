# Runs one scenario script headless in a fresh data folder and checks its exit
# status against the "# exit: N" header (0 when absent) and, for failing
# scripts, the "# stderr: TEXT" header against what it printed.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(STRINGS ${SCRIPT} header LIMIT_COUNT 3)
set(expected 0)
set(expected_err "")
foreach(line ${header})
  if(line MATCHES "^# exit: ([0-9]+)")
    set(expected ${CMAKE_MATCH_1})
  elseif(line MATCHES "^# stderr: (.*)$")
    set(expected_err "${CMAKE_MATCH_1}")
  endif()
endforeach()
execute_process(COMMAND ${EXE} --headless --script ${SCRIPT} --data-dir ${WORK} --seed 7 --log-level warning
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
if(NOT rc EQUAL expected)
  message(FATAL_ERROR "exit status ${rc}, expected ${expected}\n--- stdout\n${out}\n--- stderr\n${err}")
endif()
if(expected_err AND NOT err MATCHES "${expected_err}")
  message(FATAL_ERROR "stderr does not match \"${expected_err}\":\n${err}")
endif()
message(STATUS "ok (exit ${rc})\n${err}")
