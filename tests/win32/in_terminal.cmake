# Runs a Win32 program under wine in a pseudo-terminal (script), where
# wine's own console works, and shows its log, also when it fails. The log
# is a file the program is given as its argument (a program whose standard
# output is the console it checks), or with OUTPUT_LOG the program's own
# output.
#   cmake -DEMULATOR=... -DPROGRAM=... -DLOG=... [-DOUTPUT_LOG=ON] -P in_terminal.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE ${LOG})
list(JOIN EMULATOR " " emulator)
if(OUTPUT_LOG)
  set(command "${emulator} '${PROGRAM}' > '${LOG}' 2>&1")
else()
  set(command "${emulator} '${PROGRAM}' '${LOG}'")
endif()
execute_process(COMMAND script -qec "${command}" /dev/null
  INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE code)
set(log "(no log)")
if(EXISTS ${LOG})
  file(READ ${LOG} log)
endif()
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${code}:\n${log}")
endif()
message(STATUS "${log}")
