#!/usr/bin/env bash
# Kelvora's one entry point: installs what the build needs, builds, then plays,
# tests or benchmarks.
#   ./kelvora.sh play    build and start the game
#   ./kelvora.sh test    build and run every test (headless)
#   ./kelvora.sh bench   build and print the benchmark figures (offscreen and
#                        on an Xvfb of their own)
#   ./kelvora.sh package build the Debian package (system layout) and check it
#   ./kelvora.sh screenshots
#                        play the game under Xvfb and write the pictures of its
#                        screens to docs/screenshots
#   ./kelvora.sh windows build the Windows program with mingw-w64 against a Qt
#                        for Windows built once from Debian's sources, run its
#                        tests under Wine, and make its zip and its installer
#   ./kelvora.sh windows-player
#                        build the installer as above and play the Windows
#                        program under Wine as a player would, from its
#                        installer to its uninstaller (as root: it makes the
#                        installed folder read-only); its pictures go to
#                        docs/screenshots
#   ./kelvora.sh fuzz [SECONDS]
#                        fuzz the settings and ranking readers (libFuzzer with
#                        AddressSanitizer and UBSan), SECONDS each (600)
set -euo pipefail
cd "$(dirname "$0")"

# On a Wayland desktop the program runs natively and aims its numbers at the
# compositor's frames: Wayland's client library and protocols, the
# scanner that makes the protocol's code, Qt's private platform header
# (qt6-base-private-dev) and its Wayland platform (qt6-wayland).
PACKAGES=(qt6-base-dev qt6-multimedia-dev qt6-translations-l10n cmake ninja-build g++ fonts-ipafont-gothic
  libwayland-dev wayland-protocols libwayland-bin qt6-base-private-dev qt6-wayland)

# The tests also validate the desktop entry and the metainfo, hear the cues
# on a sound server of their own (PulseAudio, recorded with parec), and
# play rounds natively on a Wayland compositor of their own (weston,
# headless). A blind player's road is walked on an X server with a window
# manager, driven by xdotool, on a D-Bus session with the accessibility
# bus (at-spi2-core, read through python3-pyatspi), with Orca itself
# speaking through speech-dispatcher and eSpeak NG; close requests are sent
# with python3-xlib.
TEST_PACKAGES=(desktop-file-utils appstream pulseaudio pulseaudio-utils weston
  xvfb openbox xdotool dbus-daemon at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng python3-xlib)
# CPack's Debian generator asks dpkg-shlibdeps for the libraries' packages
# and file(1) for which files are programs; dpkg-buildflags (dpkg-dev)
# gives Debian's build flags. lintian checks the package against Debian's
# rules, and the packaged program is run as a new player would, under Xvfb
# with a window manager and a session bus, driven by xdotool and watched by
# strace.
PACKAGE_PACKAGES=(dpkg-dev file lintian xvfb openbox xdotool x11-utils strace dbus-daemon)
# The timing benchmark also measures on an X server of its own, watched
# with the DAMAGE extension beside a bare Xlib client, and the sound
# benchmark hears the cues on a PulseAudio server of its own.
BENCH_PACKAGES=(xvfb libx11-dev libxdamage-dev libxext-dev pulseaudio pulseaudio-utils)
# The screenshots are taken from a real X server with a window manager.
SCREENSHOT_PACKAGES=(xvfb xauth openbox xdotool imagemagick x11-utils x11-xserver-utils)
# The Windows build: the cross compilers, Wine to run the build's own
# programs and the tests (its audio wants GStreamer's base plug-ins), and
# NSIS for the installer. Qt for Windows comes from
# packaging/windows/build-qt.sh, which installs what it needs itself.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 gstreamer1.0-plugins-base nsis)
# The Windows program played from outside: Wine on an X server of its own
# with a window manager, driven by xdotool, its pixels read with
# python3-xlib, its sound heard on a PulseAudio server of its own.
WINDOWS_PLAYER_PACKAGES=(xvfb openbox xdotool imagemagick pulseaudio pulseaudio-utils python3-xlib)
# Only the fuzz command needs clang and its sanitizer runtime.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

install_packages() {
  local missing=() p
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  else
    echo "Kelvora needs these Debian packages; install them and run this again:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
}

build() {
  cmake --preset default >/dev/null
  cmake --build --preset default
}

# The Windows program in build-windows/, against Qt for Windows from
# Debian's source packages, built on the first run and kept outside the
# clone (build-qt.sh prints its folder last).
build_windows() {
  local qt
  qt=$(packaging/windows/build-qt.sh | tail -n 1)
  cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=packaging/windows/mingw-toolchain.cmake -DCMAKE_PREFIX_PATH="$qt" \
    -DQT_HOST_PATH=/usr >/dev/null
  cmake --build build-windows
}

case "${1:-}" in
  play)
    install_packages; build
    exec ./build/Kelvora/kelvora ;;
  test)
    install_packages "${TEST_PACKAGES[@]}"; build
    exec ctest --preset default ;;
  package)
    install_packages "${PACKAGE_PACKAGES[@]}"
    cmake --preset package >/dev/null
    cmake --build --preset package
    rm -f build-package/kelvora_*.deb
    (cd build-package && cpack)
    deb=$(echo build-package/kelvora_*.deb)
    # Every tag lintian shows fails the command, down to the pedantic ones;
    # packaging/debian/lintian-overrides lists the few that are not so,
    # each with its reason.
    lintian --display-info --pedantic --fail-on error,warning,info,pedantic "$deb"
    tests/check_package.sh "$deb"
    # The checks of the package's layout, checked on doctored copies.
    tests/check_package_doctored.sh "$deb" build-package/Kelvora/kelvora
    tests/run_package.sh "$deb" ;;
  screenshots)
    install_packages "${SCREENSHOT_PACKAGES[@]}"; build
    exec tools/screenshots.sh build/Kelvora docs/screenshots ;;
  windows)
    install_packages "${WINDOWS_PACKAGES[@]}"
    build_windows
    # The tests, built for Windows, under Wine on the offscreen platform (the
    # windows platform under Xvfb missed a deadline check now and then).
    status=0
    ctest --test-dir build-windows --output-on-failure -j "$(nproc)" || status=1
    cmake --build build-windows --target kelvora_zip kelvora_setup || status=1
    zip=$(echo build-windows/kelvora-*-windows.zip) setup=$(echo build-windows/kelvora-*-setup.exe)
    tests/check_windows.sh "$zip" "$setup" || status=1
    # The checks of the zip and the installer, checked on doctored copies.
    tests/check_windows_doctored.sh "$zip" "$setup" build-windows/Kelvora/kelvora.exe || status=1
    # Wine's server would otherwise linger for a few seconds after the last
    # program.
    WINEPREFIX=$PWD/build-windows/wine wineserver -k 2>/dev/null || true
    [ $status -eq 0 ] && ls -l build-windows/kelvora-*-windows.zip build-windows/kelvora-*-setup.exe
    exit $status ;;
  windows-player)
    install_packages "${WINDOWS_PACKAGES[@]}" "${WINDOWS_PLAYER_PACKAGES[@]}"
    [ "$(id -u)" -eq 0 ] || { echo "$0 windows-player makes the installed folder read-only with a bind mount: run it as root" >&2; exit 1; }
    build_windows
    cmake --build build-windows --target kelvora_setup
    status=0
    # Debian's python3, which has python3-xlib, whatever python3 is first on
    # the PATH.
    /usr/bin/python3 tools/windows_player.py build-windows/kelvora-*-setup.exe docs/screenshots || status=1
    WINEPREFIX=$PWD/build-windows/wine wineserver -k 2>/dev/null || true
    exit $status ;;
  bench)
    install_packages "${BENCH_PACKAGES[@]}"; build
    # Every benchmark runs, even after one misses its budget; the command
    # fails if any did. bench_xvfb starts an Xvfb of its own and runs the
    # program there, bench_sound a sound server of its own; they all run
    # on the offscreen platform otherwise.
    status=0
    for b in build/bench/bench_*; do
      [ -f "$b" ] && [ -x "$b" ] || continue
      QT_QPA_PLATFORM=offscreen "$b" || status=1
    done
    exit $status ;;
  fuzz)
    install_packages "${FUZZ_PACKAGES[@]}"
    seconds="${2:-600}"
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz
    # Each target starts from the kept corpus and grows a working one beside
    # the build; new finds can be merged back with -merge=1.
    for target in settings ranking; do
      work="build-fuzz/corpus/$target"
      mkdir -p "$work"
      echo "fuzzing the $target reader for $seconds s"
      ./build-fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
        -print_final_stats=1 "$work" "tests/corpus/$target"
    done ;;
  *)
    echo "usage: $0 play|test|bench|package|screenshots|windows|windows-player|fuzz [seconds]" >&2; exit 2 ;;
esac
