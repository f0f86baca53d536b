# Debian's hardening flags on every build: the compile and link flags that
# `dpkg-buildflags` adds for hardening=+all (on Debian 12: -D_FORTIFY_SOURCE=2,
# -fstack-protector-strong, -Wformat -Werror=format-security, -z relro,
# -z now), and position-independent executables. The flags are taken from
# dpkg-buildflags itself, so they follow the distribution that builds: the
# difference between its answers with hardening=+all and hardening=-all,
# whatever else it adds (optimisation, debug information, file prefix maps)
# being left to the build type. A DEB_BUILD_MAINT_OPTIONS in the environment
# is applied after hardening=+all, so a packager can still turn a feature
# off (hardening=-bindnow, say).
#
# _FORTIFY_SOURCE is left out where it cannot work or hides faults: in a
# build that does not optimise (Debug, -O0), where glibc's checked functions
# are not used and every file warns, and in a sanitizer build, whose
# AddressSanitizer checks every access itself but does not intercept
# glibc's checked functions (__memcpy_chk, __read_chk), so fortifying would
# hide from it the reads those calls make.
#
# Include before the first target (the options reach only targets defined
# after them) and after the sanitizer option: a project that sanitizes sets
# WINDOW_RANKS_SANITIZE first. WINDOW_RANKS_FORTIFIED tells afterwards
# whether the build fortifies, for tests/hardening_check.sh.
# -DWINDOW_RANKS_HARDENING=OFF builds without these flags, on a system
# without dpkg-buildflags (Debian's dpkg-dev, which tools/install-deps
# installs).

option(WINDOW_RANKS_HARDENING "Compile and link with Debian's hardening flags (from dpkg-buildflags)" ON)

# hardening_flags(FEATURES PREFIX): PREFIX_CPPFLAGS, PREFIX_CXXFLAGS and
# PREFIX_LDFLAGS as lists, as dpkg-buildflags gives them with the hardening
# FEATURES.
function(hardening_flags features prefix)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${features}"
            ${DPKG_BUILDFLAGS} --export=make
    OUTPUT_VARIABLE out RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags failed (${status}): ${err}")
  endif()
  foreach(var CPPFLAGS CXXFLAGS LDFLAGS)
    set(value "")
    if(out MATCHES "export ${var} := ([^\n]*)")
      separate_arguments(value UNIX_COMMAND "${CMAKE_MATCH_1}")
    endif()
    set(${prefix}_${var} "${value}" PARENT_SCOPE)
  endforeach()
endfunction()

# Adds the flags to the directory's compile and link options (so to every
# target defined after it) and turns on position-independent code; sets
# WINDOW_RANKS_FORTIFIED to whether _FORTIFY_SOURCE is among them.
function(add_hardening)
  set(WINDOW_RANKS_FORTIFIED OFF PARENT_SCOPE)
  if(NOT WINDOW_RANKS_HARDENING)
    return()
  endif()
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "the hardening flags come from dpkg-buildflags (Debian package dpkg-dev, "
      "installed by tools/install-deps); configure with -DWINDOW_RANKS_HARDENING=OFF to build without them")
  endif()
  hardening_flags("hardening=+all $ENV{DEB_BUILD_MAINT_OPTIONS}" with)
  hardening_flags("hardening=-all" without)

  # Fortify where the build optimises and nothing sanitizes.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  string(REGEX MATCHALL "-O[^ ]*" levels "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")
  list(POP_BACK levels level)
  set(fortify OFF)
  if(level AND NOT level STREQUAL "-O0" AND NOT WINDOW_RANKS_SANITIZE)
    set(fortify ON)
  endif()

  set(compile "")
  foreach(flag IN LISTS with_CPPFLAGS with_CXXFLAGS)
    if(NOT flag IN_LIST without_CPPFLAGS AND NOT flag IN_LIST without_CXXFLAGS)
      if(NOT flag MATCHES "_FORTIFY_SOURCE")
        list(APPEND compile "${flag}")
      elseif(fortify)
        list(APPEND compile "${flag}")
        set(WINDOW_RANKS_FORTIFIED ON PARENT_SCOPE)
      endif()
    endif()
  endforeach()
  set(link "")
  foreach(flag IN LISTS with_LDFLAGS)
    if(NOT flag IN_LIST without_LDFLAGS)
      list(APPEND link "${flag}")
    endif()
  endforeach()
  add_compile_options(${compile})
  add_link_options(${link})

  # Position-independent code in every object and -pie on every program,
  # whatever the compiler's default.
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON PARENT_SCOPE)

  list(JOIN compile " " compile)
  list(JOIN link " " link)
  message(STATUS "Hardening: ${compile} ${link} -fPIE -pie")
endfunction()

add_hardening()
