#!/usr/bin/env bash
# Kelvora's one entry point: installs what the build needs, builds, then plays,
# tests or benchmarks.
#   ./kelvora.sh play    build and start the game
#   ./kelvora.sh test    build and run every test (headless)
#   ./kelvora.sh bench   build and print the benchmark figures
#   ./kelvora.sh fuzz [SECONDS]
#                        fuzz the settings and ranking readers (libFuzzer with
#                        AddressSanitizer and UBSan), SECONDS each (600)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(qt6-base-dev qt6-multimedia-dev qt6-translations-l10n cmake ninja-build g++ fonts-ipafont-gothic)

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

case "${1:-}" in
  play)
    install_packages; build
    exec ./build/Kelvora/kelvora ;;
  test)
    install_packages; build
    exec ctest --preset default ;;
  bench)
    install_packages; build
    # Every benchmark runs, even after one misses its budget; the command
    # fails if any did.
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
    echo "usage: $0 play|test|bench|fuzz [seconds]" >&2; exit 2 ;;
esac
