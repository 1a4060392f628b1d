# The version resource of the Windows programs, which Explorer's properties
# and version queries show: the project's version as the file and product
# version, the program's name and what it does.
enable_language(RC)

# The version as the resource's four numbers (MAJOR,MINOR,PATCH,0): "00"
# becomes 0.
set(ZORV_VERSION_NUMBERS "")
foreach(part MAJOR MINOR PATCH)
  math(EXPR number "${PROJECT_VERSION_${part}}")
  string(APPEND ZORV_VERSION_NUMBERS "${number},")
endforeach()
string(APPEND ZORV_VERSION_NUMBERS 0)

# zorv_version_resource(TARGET DESCRIPTION): links the version resource into
# the program TARGET, with DESCRIPTION and its file name (OUTPUT_NAME and
# SUFFIX, set before).
function(zorv_version_resource target description)
  get_target_property(name ${target} OUTPUT_NAME)
  get_target_property(suffix ${target} SUFFIX)
  set(ZORV_FILE_NAME ${name}${suffix})
  set(ZORV_FILE_DESCRIPTION ${description})
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/version.rc.in ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
endfunction()
