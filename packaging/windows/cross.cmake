# The Windows build, cross-compiled on Linux with mingw-w64 against the Qt
# that build-qt.sh made (./kelvora.sh windows). Included before any target
# is made: the programs the build runs itself (the picture baker, the cue
# and icon makers) and the tests are Windows programs, run under Wine by the
# wrapper configured here.

get_target_property(KELVORA_QT_CORE_DLL Qt6::Core LOCATION)
get_filename_component(KELVORA_QT_WINDOWS_BIN "${KELVORA_QT_CORE_DLL}" DIRECTORY)
get_filename_component(KELVORA_QT_WINDOWS "${KELVORA_QT_WINDOWS_BIN}" DIRECTORY)

# The Japanese faces the program carries on Windows, which has neither the
# IPA fonts nor, unless it is a Japanese Windows, the MS gothics.
set(KELVORA_WINDOWS_FONTS /usr/share/fonts/opentype/ipafont-gothic)
foreach(font ipagp.ttf ipag.ttf)
  if(NOT EXISTS ${KELVORA_WINDOWS_FONTS}/${font})
    message(FATAL_ERROR "${KELVORA_WINDOWS_FONTS}/${font} is missing: the Windows program carries it (fonts-ipafont-gothic)")
  endif()
endforeach()

# A Wine prefix of the build's own, beside the build.
set(KELVORA_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
