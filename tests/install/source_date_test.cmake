# The source date of the version line, in UTC whatever the local zone:
# SOURCE_DATE_EPOCH when set, else the day of the last commit.
#   cmake -DPROJECT_SOURCE_DIR=SOURCE_DIR -P source_date_test.cmake
include(${PROJECT_SOURCE_DIR}/cmake/source_date.cmake)
set(ENV{TZ} XYZ-14)

function(expect_date epoch expected)
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  zorv_source_date(date)
  if(NOT date STREQUAL expected)
    message(FATAL_ERROR "SOURCE_DATE_EPOCH=${epoch} gave ${date}, not ${expected}")
  endif()
endfunction()
expect_date(0 1970-01-01)
expect_date(86399 1970-01-01)
expect_date(1000000000 2001-09-09)
expect_date(1798329600 2026-12-27)

unset(ENV{SOURCE_DATE_EPOCH})
zorv_source_date(date)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  message(FATAL_ERROR "SOURCE_DATE_EPOCH left set")
endif()
find_package(Git QUIET)
if(GIT_FOUND)
  set(ENV{TZ} UTC)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --date=format-local:%Y-%m-%d --format=%cd
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE commit_day
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(status EQUAL 0 AND NOT date STREQUAL commit_day)
    message(FATAL_ERROR "without SOURCE_DATE_EPOCH: ${date}, the last commit is of ${commit_day}")
  endif()
endif()
if(NOT date MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  message(FATAL_ERROR "no date: ${date}")
endif()
