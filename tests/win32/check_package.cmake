# Builds the Windows package with CPack into a scratch folder and checks
# that the ZIP holds exactly the programs, the base and README.TXT at its
# top, and no sample; that the programs carry no symbols and a version
# resource of VERSION, and README.TXT names VERSION; and that the unpacked
# ZORVCL.EXE, run under wine in its folder, finds the EICAR file with the
# base beside it.
#   cmake -DCONFIG=CPackConfig.cmake -DWORK=... -DOBJDUMP=... -DEMULATOR=...
#         -DEICAR=... -DVERSION=MAJOR.MINOR.PATCH -P check_package.cmake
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

set(unpacked ${WORK}/unpacked)
file(ARCHIVE_EXTRACT INPUT ${zips} DESTINATION ${unpacked})
foreach(program ZORVCL.EXE ZORVBASE.EXE)
  execute_process(COMMAND ${OBJDUMP} -f ${unpacked}/${program} OUTPUT_VARIABLE header)
  if(NOT header MATCHES "architecture: i386" OR header MATCHES "HAS_SYMS")
    message(FATAL_ERROR "${program} in the package is no stripped i386 program:\n${header}")
  endif()
endforeach()

# The version resource, as it lies in the file: the fixed part's signature
# FEEF04BD and layout version 1.0, then the file and the product version,
# each as the words MINOR, MAJOR, 0, PATCH (little-endian), and the version
# text in UTF-16.
function(hex_word number out)
  math(EXPR word "${number}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "000" word "${word}")
  string(REGEX REPLACE "^.*(..)(..)$" "\\2\\1" word "${word}")
  string(TOLOWER "${word}" word)
  set(${out} ${word} PARENT_SCOPE)
endfunction()
string(REPLACE "." ";" version_numbers "${VERSION}")
list(GET version_numbers 0 major)
list(GET version_numbers 1 minor)
list(GET version_numbers 2 patch)
hex_word(${major} major)
hex_word(${minor} minor)
hex_word(${patch} patch)
set(version_words ${minor}${major}0000${patch})
set(fixed_info bd04effe00000100${version_words}${version_words})
string(HEX "${VERSION}" version_text)
string(REGEX REPLACE "(..)" "\\100" version_text "${version_text}")
foreach(program ZORVCL.EXE ZORVBASE.EXE)
  file(READ ${unpacked}/${program} bytes HEX)
  foreach(expected fixed_info version_text)
    string(FIND "${bytes}" "${${expected}}" at)
    math(EXPR odd "${at} % 2")
    if(at EQUAL -1 OR odd)
      message(FATAL_ERROR "${program} in the package lacks the ${expected} of version ${VERSION}: ${${expected}}")
    endif()
  endforeach()
endforeach()
file(READ ${unpacked}/README.TXT readme)
string(FIND "${readme}" " ${VERSION} " at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.TXT in the package does not name version ${VERSION}")
endif()

configure_file(${EICAR} ${unpacked}/eicar.com COPYONLY)
execute_process(COMMAND ${EMULATOR} ${unpacked}/ZORVCL.EXE eicar.com
  WORKING_DIRECTORY ${unpacked} INPUT_FILE /dev/null
  OUTPUT_VARIABLE console ERROR_QUIET RESULT_VARIABLE code)
if(NOT code EQUAL 0 OR NOT console MATCHES "\neicar.com : infected EICAR-Test-File\r?\n")
  message(FATAL_ERROR "the packaged ZORVCL.EXE ended with ${code}:\n${console}")
endif()
message(STATUS "${zips}: ${entries}")
