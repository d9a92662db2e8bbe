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

# The posix-thread mingw runtime, where the compiler finds it: the
# Windows program carries it, and Wine finds it there for the build's own
# programs and the tests.
set(KELVORA_RUNTIME_DLLS "")
set(KELVORA_RUNTIME_DIRS "")
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE found
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
    message(FATAL_ERROR "the compiler knows no ${dll}, which the Windows program needs beside it")
  endif()
  get_filename_component(found "${found}" REALPATH)
  list(APPEND KELVORA_RUNTIME_DLLS ${found})
  get_filename_component(dir "${found}" DIRECTORY)
  list(APPEND KELVORA_RUNTIME_DIRS ${dir})
endforeach()
list(REMOVE_DUPLICATES KELVORA_RUNTIME_DIRS)

# The sources', the build's and the Qt's folders are this machine's; what
# __FILE__ and the debug information keep of them is written relative, so
# that no file a player gets names them.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=
  -ffile-prefix-map=${KELVORA_QT_WINDOWS}/=qt/)

# A Wine prefix of the build's own, beside the build.
set(KELVORA_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
