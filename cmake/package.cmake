# The Debian package. In a build directory configured with
# -DWINDOW_RANKS_PACKAGE=ON, `cpack -G DEB` writes window-ranks_VERSION_ARCH.deb:
# the programs in /usr/bin (stripped), the manual pages in /usr/share/man
# (compressed), the copyright file and the changelog (cmake/debian/) in
# /usr/share/doc/window-ranks, and an empty table directory (the build-time
# one, under /var/lib/window-ranks) that fulltable writes into unless
# RANKS_ALL_DIR names another.
#
# An ordinary build has its table directory in the build tree (or wherever
# FULLTABLE_OUTPUT_DIR put it) and no package creates it, so cpack refuses
# such a build with a message.

set(WINDOW_RANKS_MAINTAINER "window-ranks maintainers <maintainers@users.noreply.c-seed-d5681812.example>"
    CACHE STRING "The Maintainer line of the Debian package")

if(WINDOW_RANKS_PACKAGE)
  if(NOT IS_ABSOLUTE "${FULLTABLE_OUTPUT_DIR}")
    message(FATAL_ERROR "a packaged build needs an absolute FULLTABLE_OUTPUT_DIR")
  endif()
  # The table directory, created empty by the package.
  install(DIRECTORY DESTINATION "${FULLTABLE_OUTPUT_DIR}")

  # The copyright file in Debian's machine-readable form, with the text of
  # LICENSE as the licence (each line indented, a blank line as " ."), and
  # the changelog.
  file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" license_lines)
  set(license_text "")
  foreach(line IN LISTS license_lines)
    if(line STREQUAL "")
      set(line ".")
    endif()
    string(APPEND license_text " ${line}\n")
  endforeach()
  string(REGEX REPLACE "\n$" "" license_text "${license_text}")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in" debian/copyright @ONLY)
  set(doc_dir "${CMAKE_INSTALL_DATAROOTDIR}/doc/window-ranks")
  install(FILES "${CMAKE_CURRENT_BINARY_DIR}/debian/copyright" "${CMAKE_CURRENT_LIST_DIR}/debian/changelog"
          DESTINATION "${doc_dir}")

  # Stripping and compression in the staging tree, before the package is
  # made (CPACK_PRE_BUILD_SCRIPTS needs CMake 3.19).
  if(CMAKE_VERSION VERSION_LESS 3.19)
    message(FATAL_ERROR "the Debian package needs CMake 3.19 or later")
  endif()
  set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/debian/finish.cmake")
  set(CPACK_WINDOW_RANKS_STRIP "${CMAKE_STRIP}")
else()
  set(refusal "${CMAKE_BINARY_DIR}/CPackRefusal.cmake")
  file(WRITE "${refusal}"
    "message(FATAL_ERROR \"the Debian package is made from a build directory configured \"\n"
    "  \"with -DWINDOW_RANKS_PACKAGE=ON (prefix /usr, table directory under /var/lib)\")\n")
  set(CPACK_PROJECT_CONFIG_FILE "${refusal}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME window-ranks)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rank multi-day temperature periods against the record since 1895")
# Debian wraps the long description in lines that begin with a blank.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Command-line programs that read a region's daily TMAX and TMIN series and\n"
  "rank each multi-day period (a start day of the year and a duration)\n"
  "against the same period of every year since 1895: the status of the\n"
  "periods ending on a date (nowreport, datereport, spanreport, highreport,\n"
  "lowreport, elemreport), the table of every window of the year (fulltable)\n"
  "and the ten warmest and coldest periods of a duration (topten); the import\n"
  "of GHCN-Daily station files (ghcnimport) and a region's series built from\n"
  "its stations (regionseries); pictures of a year's ranks in every window\n"
  "and of one window's years (rankmap, rankchart).")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${WINDOW_RANKS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# and the font the pictures are drawn with, which no library link names.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")

include(CPack)
