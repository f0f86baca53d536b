# Run by cpack after the package's files are installed into its staging
# tree and before the package is made (CPACK_PRE_BUILD_SCRIPTS): what
# Debian's policy asks of the files themselves.
#   - Programs stripped of their symbols and of the .comment and .note
#     sections (the compiler's and the C library's version strings), as
#     dh_strip does; any other file in bin/ (a script) is left alone.
#   - Manual pages and the changelog compressed with gzip -9n: the greatest
#     compression, and no file name or time stamp in the header, so the
#     same page gives the same bytes.

set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${root}/bin")
  message(FATAL_ERROR "no staged programs in ${root}/bin")
endif()

file(GLOB programs "${root}/bin/*")
foreach(program IN LISTS programs)
  file(READ "${program}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(
      COMMAND "${CPACK_WINDOW_RANKS_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "strip failed on ${program}")
    endif()
  endif()
endforeach()

file(GLOB_RECURSE compress "${root}/share/man/*" "${root}/share/doc/*/changelog")
list(FILTER compress EXCLUDE REGEX "\\.gz$")
foreach(file IN LISTS compress)
  execute_process(COMMAND gzip -9n "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${file}")
  endif()
endforeach()
