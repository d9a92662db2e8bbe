#!/usr/bin/env bash
# Checks tests/check_windows.sh itself: it must pass the zip and the
# installer as built and fail each copy of the zip doctored in one way,
# naming what is wrong.
# Usage: tests/check_windows_doctored.sh ZIP SETUP UNSTRIPPED-PROGRAM
#   UNSTRIPPED-PROGRAM  kelvora.exe as the build left it, before stripping
#                       (build-windows/Kelvora/kelvora.exe)
set -euo pipefail
usage="usage: $0 ZIP SETUP UNSTRIPPED-PROGRAM"
zip=$(realpath "${1:?$usage}")
setup=$(realpath "${2:?$usage}")
unstripped=$(realpath "${3:?$usage}")
check=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/check_windows.sh
version=$(basename "$zip" | sed -n 's/^kelvora-\(.*\)-windows\.zip$/\1/p')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each doctoring works on the unpacked folder in $tree/Kelvora; the zip and
# the installer are then named $zip_name and $setup_name.
doctor_as_built() { :; }
doctor_unstripped() { cp "$unstripped" "$tree/Kelvora/kelvora.exe"; }
doctor_stray_folder() { mkdir "$tree/Kelvora/plugins"; }
doctor_readme_without_mark() { tail -c +4 "$tree/Kelvora/READ ME.txt" > "$work/text" && mv "$work/text" "$tree/Kelvora/READ ME.txt"; }
doctor_readme_with_lf() { tr -d '\r' < "$tree/Kelvora/READ ME.txt" > "$work/text" && mv "$work/text" "$tree/Kelvora/READ ME.txt"; }
# As Qt's libraries carried the folder they were built in.
doctor_build_path() { printf '%s/qtbase/src/widgets/qwidget.cpp\0' "$(dirname "$zip")" >> "$tree/Kelvora/Qt6Widgets.dll"; }
doctor_other_version() { zip_name=kelvora-9.99.99-windows.zip setup_name=kelvora-9.99.99-setup.exe; }

# case | what check_windows.sh says ("" for files it must pass)
cases=(
  "as_built|"
  "unstripped|kelvora.exe is not stripped"
  "stray_folder|> ./Kelvora/plugins/"
  "readme_without_mark|READ ME.txt has no UTF-8 byte-order mark"
  "readme_with_lf|READ ME.txt has lines that do not end in CR LF"
  "build_path|Kelvora/Qt6Widgets.dll names the build machine's folders"
  "other_version|kelvora.exe's version is '$version', not 9.99.99"
)

failed=0
for entry in "${cases[@]}"; do
  name=${entry%%|*} says=${entry#*|}
  tree=$work/$name
  zip_name=$(basename "$zip") setup_name=$(basename "$setup")
  mkdir -p "$tree"
  (cd "$tree" && cmake -E tar xf "$zip")
  "doctor_$name"
  # Beside the original, as the build lays them out.
  out=$(dirname "$zip")/doctored-$name
  mkdir -p "$out"
  (cd "$tree" && cmake -E tar cf "$out/$zip_name" --format=zip Kelvora)
  cp "$setup" "$out/$setup_name"
  status=0
  output=$("$check" "$out/$zip_name" "$out/$setup_name" 2>&1) || status=$?
  rm -rf "$tree" "$out"
  if [ -z "$says" ]; then
    [ $status -eq 0 ] || { echo "check_windows_doctored: $name: the files as built fail:" >&2; echo "$output" >&2; failed=1; }
  elif [ $status -eq 0 ]; then
    echo "check_windows_doctored: $name: passed, but should have failed with '$says'" >&2
    failed=1
  elif ! grep -qF -- "$says" <<<"$output"; then
    echo "check_windows_doctored: $name: failed without saying '$says':" >&2
    echo "$output" >&2
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "check_windows_doctored: check_windows.sh passes the files as built and fails each of $((${#cases[@]} - 1)) doctored copies"
exit $failed
