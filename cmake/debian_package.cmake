# The Debian package of a POSIX build: "cmake --build B --target package"
# gives B/zorv_VERSION-REVISION_ARCH.deb, the install under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorv)
set(CPACK_PACKAGE_CONTACT "${ZORV_AUTHOR} <dev@zorv.invalid>")
# The revision of the package of one version of the sources: a new package
# of the same version counts it up (with an entry in the change log,
# packaging/changelog.Debian.in), a new version starts again at 1.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# The extended description: lines of at most 80 characters, as Debian wants.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Zorv scans a drive, a directory, a file or a file mask against a"
  "signature base, with heuristics for VBS, mIRC and batch scripts and for"
  "COM infectors. It prints a verdict line for every file, can delete what"
  "it finds, appends a report of the run on request and ends with a"
  "statistics block."
  ""
  "The package holds the scanner zorvcl, the front command zorv, which runs"
  "it from any folder with a per-user copy of the installed base, the base"
  "builder zorvbase, the shipped base and harmless samples to try it on.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Nothing beyond the C and C++ run-time libraries (the front command's
# flock(1) and coreutils are essential packages).
find_program(ZORV_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZORV_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()

# Every file and folder of the package, and the archive members, carry the
# time of the sources, so that two builds of one commit give the same
# package byte for byte. CPack takes the time from SOURCE_DATE_EPOCH; when
# the package run's environment does not set it, this file, which CPack
# reads first, sets it to the time the configure run found.
zorv_source_epoch(ZORV_SOURCE_EPOCH)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package_source_time.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} @ONLY CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} @ZORV_SOURCE_EPOCH@)
endif()
]])
