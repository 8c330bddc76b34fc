# Debian's build flags for a package build (VORLIN_PACKAGE_BUILD): every program and library of
# our own is compiled and linked as Debian builds its packages, with all of its hardening:
# stack protector, fortified libc calls, format checks, read-only relocations bound at start-up,
# position-independent code. dpkg-buildflags of Debian 12 leaves out stack-clash and
# control-flow protection (later releases add them), so they are added here on the machines
# that have them.
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)

function(vorlin_debian_flags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

vorlin_debian_flags(CPPFLAGS cppflags)
vorlin_debian_flags(CFLAGS cflags)
vorlin_debian_flags(CXXFLAGS cxxflags)
vorlin_debian_flags(LDFLAGS ldflags)

set(extra)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(FIND " ${cxxflags} " " ${flag} " given)
  if(given EQUAL -1 AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
    string(APPEND extra " ${flag}")
  endif()
endforeach()

set(CMAKE_C_FLAGS "${CMAKE_C_FLAGS} ${cppflags} ${cflags}${extra}")
set(CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS} ${cppflags} ${cxxflags}${extra}")
set(CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS} ${ldflags}")
set(CMAKE_SHARED_LINKER_FLAGS "${CMAKE_SHARED_LINKER_FLAGS} ${ldflags}")
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
message(STATUS "Debian's build flags: ${CMAKE_CXX_FLAGS} | ${CMAKE_EXE_LINKER_FLAGS}")
