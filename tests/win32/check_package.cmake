# Builds the Windows package with CPack into a scratch folder and checks
# that the ZIP holds exactly the programs, the base and README.TXT at its
# top, and no sample.
#   cmake -DCONFIG=CPackConfig.cmake -DWORK=... -P check_package.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config ${CONFIG} -B ${WORK}
  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
file(GLOB zips ${WORK}/*.zip)
list(LENGTH zips count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one ZIP in ${WORK}, found ${count}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zips}
  OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot list ${zips}")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" entries "${listing}")
list(SORT entries)
set(expected README.TXT ZORVBASE.EXE ZORVCL.EXE zorv.avb zorv.klb)
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "the package holds\n  ${entries}\nnot\n  ${expected}")
endif()
message(STATUS "${zips}: ${entries}")
