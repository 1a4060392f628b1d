# The Win32 backend's walked entries over host symbolic links, which no
# Windows process under wine can make (wine 8 has no reparse points of its
# own): this script makes them and runs entry_links_test on them.
#   cmake -DEMULATOR=... -DPROGRAM=... -DWORK=... -DFOLDER=... -P entry_links.cmake
# WORK is the host folder, FOLDER the same folder as the program names it.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/t/sub ${WORK}/outside/sub)
file(WRITE ${WORK}/t/sub/inside.com "inside")
file(WRITE ${WORK}/outside/victim.com "outside")
file(WRITE ${WORK}/outside/sub/victim.com "outside")
file(CREATE_LINK ../outside/victim.com ${WORK}/t/link.com SYMBOLIC)
file(CREATE_LINK ../outside/sub ${WORK}/t/linked SYMBOLIC)

execute_process(COMMAND ${CMAKE_COMMAND} -E env "ZORV_LINKED_TREE=${FOLDER}" ${EMULATOR} ${PROGRAM}
  INPUT_FILE /dev/null RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "entry_links_test ended with ${code}")
endif()
