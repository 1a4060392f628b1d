# zorv_source_date(VAR): the date of the sources, YEAR-MONTH-DAY in UTC, for
# the version line: SOURCE_DATE_EPOCH when the environment sets it (as
# package builds do, so that they are reproducible), else the time of the
# last commit, else the time of the top CMakeLists.txt. In a configure run a
# new commit configures again.
function(zorv_source_date out)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    # string(TIMESTAMP) reads SOURCE_DATE_EPOCH itself.
    string(TIMESTAMP date "%Y-%m-%d" UTC)
    set(${out} ${date} PARENT_SCOPE)
    return()
  endif()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE commit_time
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE git_dir
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(git_dir AND EXISTS ${git_dir}/logs/HEAD AND NOT CMAKE_SCRIPT_MODE_FILE)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
    endif()
  endif()
  if(commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
    string(TIMESTAMP date "%Y-%m-%d" UTC)
    unset(ENV{SOURCE_DATE_EPOCH})
  else()
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt date "%Y-%m-%d" UTC)
  endif()
  set(${out} ${date} PARENT_SCOPE)
endfunction()
