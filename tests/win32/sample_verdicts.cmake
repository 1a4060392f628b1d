# ZORVCL.EXE over a copy of the shipped samples with the shipped base, under
# wine: the exit code, the report's verdict lines and the counts of the
# statistics must be those the Linux build gives (the expected file of the
# acceptance suite's report-only run), with the samples' folder named the
# way this platform names it.
#   cmake -DEMULATOR=... -DZORVCL=... -DSAMPLES=... -DBASE_DIR=... -DWORK=...
#         -DTARGET=... -DEXPECTED=... -P sample_verdicts.cmake
# WORK is the host folder of the run, TARGET the same folder's samples
# copy as the program names it (the work drive's letter and "\\").
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SAMPLES}/ DESTINATION ${WORK}/samples)
file(COPY ${BASE_DIR}/zorv.avb ${BASE_DIR}/zorv.klb DESTINATION ${WORK})

execute_process(COMMAND ${EMULATOR} ${ZORVCL} ${TARGET} /r
  WORKING_DIRECTORY ${WORK}
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE console
  ERROR_QUIET
  RESULT_VARIABLE code)

# The lines of a text, CR LF or LF ended, as a list (";" kept out).
function(text_lines var text)
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# The verdict lines of the report and the count lines of the statistics.
function(verdicts_and_counts var samples report console)
  set(found "")
  text_lines(lines "${report}")
  foreach(line IN LISTS lines)
    string(FIND "${line}" " ${samples}" at)
    if(at EQUAL 0)
      string(LENGTH " ${samples}" skip)
      string(SUBSTRING "${line}" ${skip} -1 rest)
      list(APPEND found "verdict ${rest}")
    endif()
  endforeach()
  text_lines(lines "${console}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(Scanned files|Total scan|Infected files|Suspicious files)")
      list(APPEND found "count ${line}")
    endif()
  endforeach()
  set(${var} "${found}" PARENT_SCOPE)
endfunction()

file(READ ${EXPECTED} expected)
string(FIND "${expected}" "--- report.txt" reportAt)
string(SUBSTRING "${expected}" ${reportAt} -1 expectedReport)
string(SUBSTRING "${expected}" 0 ${reportAt} expectedConsole)
verdicts_and_counts(want "<SAMPLES>/" "${expectedReport}" "${expectedConsole}")

set(report "")
if(EXISTS ${WORK}/report.txt)
  file(READ ${WORK}/report.txt report)
endif()
# The walk upper-cases the target and names the entries below it after "\".
string(TOUPPER "${TARGET}\\" samples)
verdicts_and_counts(got "${samples}" "${report}" "${console}")

if(NOT code EQUAL 0)
  message(FATAL_ERROR "exit code ${code}, expected 0\n${console}")
endif()
if(NOT want)
  message(FATAL_ERROR "no verdicts in ${EXPECTED}")
endif()
if(NOT got STREQUAL want)
  list(JOIN want "\n" wantText)
  list(JOIN got "\n" gotText)
  message(FATAL_ERROR "expected:\n${wantText}\n\ngot:\n${gotText}")
endif()
list(LENGTH got count)
message(STATUS "${count} verdict and count lines as on Linux")
