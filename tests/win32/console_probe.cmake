# Runs console_probe.exe under wine in a pseudo-terminal (script), where
# wine's own console works, and shows the probe's log when a check fails.
#   cmake -DEMULATOR=... -DPROBE=... -DLOG=... -P console_probe.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE ${LOG})
list(JOIN EMULATOR " " emulator)
execute_process(COMMAND script -qec "${emulator} '${PROBE}' '${LOG}'" /dev/null
  INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE code)
set(log "(no log)")
if(EXISTS ${LOG})
  file(READ ${LOG} log)
endif()
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the console probe ended with ${code}:\n${log}")
endif()
message(STATUS "${log}")
