# zorv_gzip(FILE): a build rule for FILE.gz, made from FILE with gzip -9n,
# which writes neither the name nor the time of FILE into the header, so
# that the same FILE always gives the same bytes. The installed manual
# pages, change log and samples' archive are compressed so.
find_program(ZORV_GZIP gzip REQUIRED)
function(zorv_gzip file)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND ${ZORV_GZIP} -9nkf ${file}
    DEPENDS ${file}
    VERBATIM)
endfunction()
