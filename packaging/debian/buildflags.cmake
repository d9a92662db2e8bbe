# The flags Debian builds its own packages with, as dpkg-buildflags gives
# them, with every hardening feature on (DEB_BUILD_MAINT_OPTIONS
# hardening=+all): _FORTIFY_SOURCE, the stack protector, read-only
# relocations bound at start (relro, bind-now), and the source folder's
# path mapped to "." so that the build machine's paths stay out of the
# program. Added before the build type's own flags, which come after them
# on the command line. Included by CMakeLists.txt for the system layout.
find_program(KELVORA_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT KELVORA_DPKG_BUILDFLAGS)
  message(FATAL_ERROR "the system layout is built with Debian's flags, and dpkg-buildflags (dpkg-dev) is missing")
endif()
foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${KELVORA_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE KELVORA_DEB_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
endforeach()
string(APPEND CMAKE_CXX_FLAGS " ${KELVORA_DEB_CPPFLAGS} ${KELVORA_DEB_CXXFLAGS}")
# C sources, where the project has any, get Debian's C flags.
string(APPEND CMAKE_C_FLAGS " ${KELVORA_DEB_CPPFLAGS} ${KELVORA_DEB_CFLAGS}")
foreach(kind EXE SHARED MODULE)
  string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${KELVORA_DEB_LDFLAGS}")
endforeach()
