# Runs one scenario script headless in a fresh data folder and checks its exit
# status against the "# exit: N" header (0 when absent) and, for failing
# scripts, the "# stderr: TEXT" header against what it printed. "# args: ..."
# adds command-line options. The script runs from a copy in the work folder so
# the files it writes (screenshots, dumps) land there, not in the sources.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data)
get_filename_component(name ${SCRIPT} NAME)
file(COPY ${SCRIPT} DESTINATION ${WORK})
file(STRINGS ${SCRIPT} header LIMIT_COUNT 4)
set(expected 0)
set(expected_err "")
set(extra "")
foreach(line ${header})
  if(line MATCHES "^# exit: ([0-9]+)")
    set(expected ${CMAKE_MATCH_1})
  elseif(line MATCHES "^# stderr: (.*)$")
    set(expected_err "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^# args: (.*)$")
    separate_arguments(extra UNIX_COMMAND "${CMAKE_MATCH_1}")
  endif()
endforeach()
execute_process(COMMAND ${EXE} --headless --script ${WORK}/${name} --data-dir ${WORK}/data --seed 7
                        --log-level warning ${extra}
                WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 900)
if(NOT rc EQUAL expected)
  message(FATAL_ERROR "exit status ${rc}, expected ${expected}\n--- stdout\n${out}\n--- stderr\n${err}")
endif()
if(expected_err AND NOT err MATCHES "${expected_err}")
  message(FATAL_ERROR "stderr does not match \"${expected_err}\":\n${err}")
endif()
message(STATUS "ok (exit ${rc})\n${err}")
