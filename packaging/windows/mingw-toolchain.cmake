# Cross compiling for 64-bit Windows with Debian's mingw-w64, used twice:
# packaging/windows/build-qt.sh builds Qt for Windows with it, and Kelvora's
# Windows build uses it against that Qt:
#
#   cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE=packaging/windows/mingw-toolchain.cmake \
#         -DCMAKE_PREFIX_PATH="$(packaging/windows/build-qt.sh)" -DQT_HOST_PATH=/usr ...
#
# The Qt for Windows may be named as KELVORA_QT_WINDOWS instead of (or as
# well as) CMAKE_PREFIX_PATH.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELVORA_MINGW_TRIPLET x86_64-w64-mingw32)
set(KELVORA_MINGW_SYSROOT /usr/${KELVORA_MINGW_TRIPLET})

# The -posix compilers, not the -win32 ones: only the posix thread model
# gives std::thread, std::mutex and std::condition_variable, which Qt and
# Kelvora both use. Their runtime (libwinpthread-1.dll, libstdc++-6.dll,
# libgcc_s_seh-1.dll) has to travel with the program.
set(CMAKE_C_COMPILER ${KELVORA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVORA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVORA_MINGW_TRIPLET}-windres)
# CMake would guess the plain names from the compiler's; say them so that a
# stray host tool is never taken.
set(CMAKE_AR ${KELVORA_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${KELVORA_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${KELVORA_MINGW_TRIPLET}-strip CACHE FILEPATH "")

# The Qt for Windows that build-qt.sh made.
set(KELVORA_QT_WINDOWS "" CACHE PATH "Prefix of the Qt built for Windows (packaging/windows/build-qt.sh prints it)")

# Headers, libraries and CMake packages come only from the mingw sysroot and
# the Qt for Windows: Linux's /usr/include and /usr/lib must never leak into
# a Windows program. The prefixes in CMAKE_PREFIX_PATH become roots as well,
# since with the ONLY modes below CMake would otherwise look for them under
# the sysroot (/usr/x86_64-w64-mingw32/<prefix>) and find nothing.
set(CMAKE_FIND_ROOT_PATH ${KELVORA_MINGW_SYSROOT})
if(KELVORA_QT_WINDOWS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${KELVORA_QT_WINDOWS})
  list(APPEND CMAKE_PREFIX_PATH ${KELVORA_QT_WINDOWS})
endif()
foreach(kelvora_prefix IN LISTS CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH ${kelvora_prefix})
endforeach()
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)

# Programs (moc, rcc, uic, qsb, windres...) are the build machine's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's host tools are Debian's own Qt 6.4.2 in /usr. Debian installs its
# CMake packages under the multiarch folder, where Qt's default guess
# (${QT_HOST_PATH}/lib/cmake) does not look.
if(NOT DEFINED QT_HOST_PATH)
  set(QT_HOST_PATH /usr CACHE PATH "Qt for the build machine, whose tools a cross build runs")
endif()
if(NOT DEFINED QT_HOST_PATH_CMAKE_DIR AND QT_HOST_PATH STREQUAL "/usr")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "CMake packages of the host Qt")
endif()
