# The Windows package of the cross build: "cmake --build B --target package"
# gives a ZIP with ZORVCL.EXE, ZORVBASE.EXE (both stripped), the shipped
# base (zorv.avb, zorv.klb) and README.TXT side by side at its top. The base
# comes from the Linux build folder ZORV_LINUX_BUILD_DIR when one is given
# (its zorvbase built it; the one ZORVBASE.EXE builds under wine must be the
# same, which a test checks), else from this build. The samples stay out:
# other scanners would quarantine a package with the EICAR file in it.
install(TARGETS zorvcl zorvbase RUNTIME DESTINATION .)
if(ZORV_LINUX_BUILD_DIR)
  set(zorv_package_base ${ZORV_LINUX_BUILD_DIR})
else()
  set(zorv_package_base ${CMAKE_BINARY_DIR})
endif()
install(FILES ${zorv_package_base}/zorv.avb ${zorv_package_base}/zorv.klb DESTINATION .)
configure_file(${PROJECT_SOURCE_DIR}/packaging/README-Windows.txt.in
  ${CMAKE_BINARY_DIR}/README.TXT @ONLY NEWLINE_STYLE WIN32)
install(FILES ${CMAKE_BINARY_DIR}/README.TXT DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_NAME zorv)
set(CPACK_PACKAGE_FILE_NAME zorv-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
