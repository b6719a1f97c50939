# Builds each tier case alone: it must fail, on its header and nothing else.
# Then the allowed includes must build.
list(LENGTH TARGETS n)
math(EXPR last "${n} - 1")
set(faults "")
foreach(i RANGE ${last})
  list(GET TARGETS ${i} target)
  list(GET HEADERS ${i} header)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${target} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REPLACE "." "\\." pattern "${header}")
  # gcc: "fatal error: a/b.h: No such file or directory"; clang: "fatal error: 'a/b.h' file not found".
  if(rc EQUAL 0)
    list(APPEND faults "${target} built: ${header} is reachable from it")
  elseif(NOT out MATCHES "fatal error: '?${pattern}'?:? (No such file or directory|file not found)")
    list(APPEND faults "${target} failed for another reason than ${header}:\n${out}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target tier_allowed RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  list(APPEND faults "the allowed includes did not build:\n${out}")
endif()
if(faults)
  string(JOIN "\n" text ${faults})
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "${n} includes across the tiers fail to build, the allowed ones build")
