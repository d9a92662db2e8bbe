#!/usr/bin/env bash
# Checks tests/check_package.sh itself: it must pass the package as built
# and fail each copy of it doctored in one way, naming what is wrong. A
# check that a loosened pattern lets through (a "stripped" that also
# matches "not stripped") fails here.
# Usage: tests/check_package_doctored.sh PACKAGE.deb UNSTRIPPED-PROGRAM
#   UNSTRIPPED-PROGRAM  the program as the build left it, before stripping
#                       (build-package/Kelvora/kelvora)
set -euo pipefail
deb=$(realpath "${1:?usage: $0 PACKAGE.deb UNSTRIPPED-PROGRAM}")
unstripped=$(realpath "${2:?usage: $0 PACKAGE.deb UNSTRIPPED-PROGRAM}")
check=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/check_package.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each doctoring works on the unpacked package in $tree.
doctor_as_built() { :; }
doctor_unstripped() { cp "$unstripped" "$tree/usr/bin/kelvora"; }
doctor_compiler_notes() {
  echo "GCC: (Debian) 12" > "$work/notes"
  objcopy --add-section .comment="$work/notes" "$tree/usr/bin/kelvora"
}
doctor_dependency_missing() { sed -i 's/^\(Depends: .*\)fonts-ipafont-gothic, /\1/' "$tree/DEBIAN/control"; }
doctor_stray_folder() { mkdir "$tree/usr/share/kelvora/DATA"; }
doctor_file_moved() { mv "$tree/usr/share/doc/kelvora/READ ME.txt" "$tree/usr/share/kelvora/"; }

# case | what check_package.sh says ("" for a package it must pass)
cases=(
  "as_built|"
  "unstripped|usr/bin/kelvora is not a stripped program"
  "compiler_notes|usr/bin/kelvora keeps the compiler's notes"
  "dependency_missing|Depends lacks fonts-ipafont-gothic"
  "stray_folder|> ./usr/share/kelvora/DATA/"
  "file_moved|> ./usr/share/kelvora/READ ME.txt"
)

failed=0
for entry in "${cases[@]}"; do
  name=${entry%%|*} says=${entry#*|}
  tree=$work/$name
  dpkg-deb -R "$deb" "$tree"
  "doctor_$name"
  dpkg-deb --root-owner-group -b "$tree" "$work/$name.deb" >/dev/null
  status=0
  output=$("$check" "$work/$name.deb" 2>&1) || status=$?
  if [ -z "$says" ]; then
    [ $status -eq 0 ] || { echo "check_package_doctored: $name: the package as built fails:" >&2; echo "$output" >&2; failed=1; }
  elif [ $status -eq 0 ]; then
    echo "check_package_doctored: $name: passed, but should have failed with '$says'" >&2
    failed=1
  elif ! grep -qF -- "$says" <<<"$output"; then
    echo "check_package_doctored: $name: failed without saying '$says':" >&2
    echo "$output" >&2
    failed=1
  fi
  rm -rf "$tree" "$work/$name.deb"
done
[ $failed -eq 0 ] && echo "check_package_doctored: check_package.sh passes the package as built and fails each of $((${#cases[@]} - 1)) doctored copies"
exit $failed
