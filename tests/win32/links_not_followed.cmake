# ZORVCL.EXE under wine with host symbolic links where the walk, the report
# and the base loader meet names: a link to a file below the target, a link
# to a folder below it, a report.txt and a "$zorv$.$$$" that lead out of the
# run's folder. Deleting everything the scan finds ("E" and "DS") must
# delete the run's own infected file and nothing that a link leads to, also
# when the link is the target itself, and neither the report nor the loader
# may write through a link.
#   cmake -DEMULATOR=... -DZORVCL=... -DEICAR=... -DBASE_DIR=... -DWORK=...
#         -DTARGET=... -P links_not_followed.cmake
# WORK is the host folder of the run, TARGET its "run\\t" as the program
# names it.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/run/t ${WORK}/outside/sub)
foreach(copy run/t/own.com outside/victim.com outside/sub/victim.com)
  configure_file(${EICAR} ${WORK}/${copy} COPYONLY)
endforeach()
file(WRITE ${WORK}/outside/report.txt "kept")
file(WRITE ${WORK}/outside/decoded.bin "kept")
file(CREATE_LINK ../../outside/victim.com ${WORK}/run/t/link.com SYMBOLIC)
file(CREATE_LINK ../../outside/sub ${WORK}/run/t/linked SYMBOLIC)
file(COPY ${BASE_DIR}/zorv.avb ${BASE_DIR}/zorv.klb DESTINATION ${WORK}/run)

function(run_scanner)
  execute_process(COMMAND ${EMULATOR} ${ZORVCL} ${ARGN}
    WORKING_DIRECTORY ${WORK}/run INPUT_FILE /dev/null
    OUTPUT_VARIABLE console ERROR_QUIET RESULT_VARIABLE code)
  set(console "${console}" PARENT_SCOPE)
  set(code "${code}" PARENT_SCOPE)
endfunction()

set(failures "")
# Records `text` as a failure unless the condition (the other arguments)
# holds.
function(expect text)
  if(NOT (${ARGN}))
    set(failures "${failures}\n  ${text}" PARENT_SCOPE)
  endif()
endfunction()

run_scanner(${TARGET} E DS)
expect("the scan ended with ${code}, not 0" code EQUAL 0)
if(NOT EXISTS ${WORK}/run/t/own.com)
  set(ownGone TRUE)
endif()
expect("the run's own infected file was not deleted" ownGone)
foreach(kept outside/victim.com outside/sub/victim.com)
  if(EXISTS ${WORK}/${kept})
    set(keptThere TRUE)
  else()
    set(keptThere FALSE)
  endif()
  expect("${kept}, reached only through a link, was deleted" keptThere)
endforeach()
if(IS_SYMLINK ${WORK}/run/t/link.com AND IS_SYMLINK ${WORK}/run/t/linked)
  set(linksThere TRUE)
endif()
expect("a link below the target was removed" linksThere)
string(FIND "${console}" "victim" victimShown)
expect("a file behind a link was scanned:\n${console}" victimShown EQUAL -1)

# A link named as the target is scanned through, but what it leads to is
# not deleted through it: the deletion fails and says so.
run_scanner("${TARGET}\\link.com" E)
expect("a named link's target was deleted" EXISTS ${WORK}/outside/victim.com)
string(TOUPPER "${console}" shown)  # the target is shown upper-cased
string(FIND "${shown}" "LINK.COM : DELETE I/O ERROR" refused)
expect("the named link's deletion did not fail:\n${console}" NOT refused EQUAL -1)
string(FIND "${shown}" "INFECTED" scanned)
expect("the named link's target was not scanned:\n${console}" NOT scanned EQUAL -1)

# The report and the loader's temporary file as links out of the folder:
# what each leads to must still hold "kept" after a run.
function(still_kept var file)
  set(contents "")
  if(EXISTS ${file})
    file(READ ${file} contents)
  endif()
  string(COMPARE EQUAL "${contents}" "kept" kept)
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

file(CREATE_LINK ../outside/report.txt ${WORK}/run/report.txt SYMBOLIC)
run_scanner(${TARGET} /r)
still_kept(reportKept ${WORK}/outside/report.txt)
expect("the report was written through a link" reportKept)
file(REMOVE ${WORK}/run/report.txt)
# A leftover link at the temporary file's name goes, as a link, and the base
# loads; a folder of that name is a run-time error (ERROR_FILE_EXISTS).
foreach(leftover ../outside/decoded.bin ../outside/absent.bin)
  file(CREATE_LINK ${leftover} "${WORK}/run/$zorv$.$$$" SYMBOLIC)
  run_scanner(${TARGET})
  still_kept(decodedKept ${WORK}/outside/decoded.bin)
  expect("the base loader wrote or deleted through its temporary file's link" decodedKept)
  expect("a leftover link to ${leftover} stopped the run with ${code}" code EQUAL 0)
  string(FIND "${console}" "Virus: " loaded)
  expect("a leftover link to ${leftover} kept the base from loading:\n${console}" NOT loaded EQUAL -1)
  if(IS_SYMLINK "${WORK}/run/$zorv$.$$$" OR EXISTS "${WORK}/run/$zorv$.$$$")
    set(leftoverGone FALSE)
  else()
    set(leftoverGone TRUE)
  endif()
  expect("the leftover link to ${leftover} is still there" leftoverGone)
  expect("the run made ${WORK}/outside/absent.bin" NOT EXISTS ${WORK}/outside/absent.bin)
  file(REMOVE "${WORK}/run/$zorv$.$$$")
endforeach()
file(MAKE_DIRECTORY "${WORK}/run/$zorv$.$$$")
run_scanner(${TARGET})
expect("a folder at the temporary file's name gave ${code}, not 80" code EQUAL 80)
expect("the folder at the temporary file's name went" IS_DIRECTORY "${WORK}/run/$zorv$.$$$")
file(REMOVE_RECURSE "${WORK}/run/$zorv$.$$$")

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
