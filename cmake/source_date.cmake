# zorv_source_epoch(VAR): the time of the sources, in seconds since 1970:
# SOURCE_DATE_EPOCH when the environment sets it (as package builds do, so
# that they are reproducible), else the time of the last commit, else the
# time of the top CMakeLists.txt. In a configure run a new commit configures
# again.
function(zorv_source_epoch out)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(${out} $ENV{SOURCE_DATE_EPOCH} PARENT_SCOPE)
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
    set(${out} ${commit_time} PARENT_SCOPE)
  else()
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt file_time "%s" UTC)
    set(${out} ${file_time} PARENT_SCOPE)
  endif()
endfunction()

# zorv_source_time(VAR FORMAT): the time of the sources in UTC, written with
# the FORMAT of string(TIMESTAMP): "%Y-%m-%d" for the version line, the
# RFC 2822 form for the package's change log.
function(zorv_source_time out format)
  zorv_source_epoch(epoch)
  set(given_epoch "$ENV{SOURCE_DATE_EPOCH}")
  # string(TIMESTAMP) gives the time of SOURCE_DATE_EPOCH when it is set.
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  string(TIMESTAMP time "${format}" UTC)
  if(given_epoch STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
  else()
    set(ENV{SOURCE_DATE_EPOCH} "${given_epoch}")
  endif()
  set(${out} "${time}" PARENT_SCOPE)
endfunction()
