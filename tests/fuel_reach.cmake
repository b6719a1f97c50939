# Runs one fuel-can script headless once per seed in SEEDS, each in a fresh
# data folder, and passes when at least NEEDED of them end with exit status 0.
# Prints the row of the table: which seeds reached the can.
set(passed 0)
set(row "")
foreach(seed ${SEEDS})
  set(dir ${WORK}/seed${seed})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/data)
  execute_process(COMMAND ${EXE} --headless --script ${SCRIPT} --data-dir ${dir}/data --seed ${seed}
                          --log-level warning
                  WORKING_DIRECTORY ${dir}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
  if(rc EQUAL 0)
    math(EXPR passed "${passed} + 1")
    string(APPEND row " ${seed}:yes")
  else()
    string(STRIP "${err}" err)
    string(APPEND row " ${seed}:no")
    message(STATUS "seed ${seed}: ${err}")
  endif()
endforeach()
get_filename_component(name ${SCRIPT} NAME_WE)
message(STATUS "${name}:${row} (${passed} reached the can)")
if(passed LESS NEEDED)
  message(FATAL_ERROR "${name}: only ${passed} seeds reached the can, ${NEEDED} needed")
endif()
