#!/usr/bin/env bash
# Checks the Windows program's zip and installer: the portable folder's
# files and folders, as windeployqt would lay them out and nothing else; the
# program's manifest (run as the player, asInvoker) and version, the
# version the two files are named with; stripped programs; the texts as
# Windows editors read them (UTF-8 with a byte-order mark, CR LF); no path
# of the machine that built them in any file; and an installer of the same
# version. tests/check_windows_doctored.sh checks this check.
# Usage: tests/check_windows.sh kelvora-<version>-windows.zip kelvora-<version>-setup.exe
set -euo pipefail
zip=$(realpath "${1:?usage: $0 ZIP SETUP}")
setup=${2:?usage: $0 ZIP SETUP}
failed=0
fail() { echo "check_windows: $*" >&2; failed=1; }

# The version is the build's, as it named both files.
version=$(basename "$zip" | sed -n 's/^kelvora-\(.*\)-windows\.zip$/\1/p')
[ -n "$version" ] || { echo "check_windows: '$(basename "$zip")' is not named kelvora-<version>-windows.zip" >&2; exit 1; }
[ "$(basename "$setup")" = "kelvora-$version-setup.exe" ] ||
  fail "the installer '$(basename "$setup")' is not named for the zip's version $version"
version_pattern=${version//./\\.}

# The folders of the machine that built the files: the source tree, the
# build folder, the cache the Qt for Windows was built in, and the home
# folder, each as Linux and as Windows (Wine's Z:) writes it.
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
machine_paths=("$source_dir" "$(dirname "$zip")" "${KELVORA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvora}")
[ "${HOME:-/}" != / ] && machine_paths+=("$HOME/")
patterns=()
for path in "${machine_paths[@]}"; do
  patterns+=(-e "$path" -e "${path//\//\\}")
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$zip")
listing=$(cd "$work" && find . -mindepth 1 \( -type d -printf '%p/\n' -o -printf '%p\n' \) | sort)
expected=$(sort <<'EOT'
./Kelvora/
./Kelvora/DATA/
./Kelvora/READ ME.txt
./Kelvora/SE/
./Kelvora/SE/clock.wav
./Kelvora/SE/hit.wav
./Kelvora/SE/miss.wav
./Kelvora/Qt6Core.dll
./Kelvora/Qt6Gui.dll
./Kelvora/Qt6Multimedia.dll
./Kelvora/Qt6Network.dll
./Kelvora/Qt6Widgets.dll
./Kelvora/fonts/
./Kelvora/fonts/IPA_Font_License.txt
./Kelvora/fonts/ipag.ttf
./Kelvora/fonts/ipagp.ttf
./Kelvora/kelvora-audio.dll
./Kelvora/kelvora.exe
./Kelvora/libgcc_s_seh-1.dll
./Kelvora/libstdc++-6.dll
./Kelvora/libwinpthread-1.dll
./Kelvora/platforms/
./Kelvora/platforms/qwindows.dll
./Kelvora/qt.conf
./Kelvora/translations/
./Kelvora/translations/qtbase_ja.qm
EOT
)
if [ "$listing" != "$expected" ]; then
  fail "the portable folder differs (< expected, > in the zip):"
  diff <(echo "$expected") <(echo "$listing") >&2 || true
fi

exe=$work/Kelvora/kelvora.exe
[ -f "$exe" ] || { fail "the zip has no Kelvora/kelvora.exe"; exit 1; }
grep -aq 'level="asInvoker"' "$exe" || fail "kelvora.exe has no manifest that runs it as the player (asInvoker)"
[ "$(grep -ac 'requestedExecutionLevel' "$exe")" = 1 ] || fail "kelvora.exe does not carry exactly one manifest"
# The version resource holds its texts in UTF-16.
exe_version=$(strings -el "$exe" | grep -x -m1 '[0-9]*\.[0-9]*\.[0-9]*' || true)
[ "$exe_version" = "$version" ] || fail "kelvora.exe's version is '$exe_version', not $version"
while read -r program; do
  x86_64-w64-mingw32-objdump -h "$work/$program" | grep -q '\.debug_' && fail "${program#Kelvora/} is not stripped"
done < <(cd "$work" && find Kelvora -type f \( -iname '*.exe' -o -iname '*.dll' \) | sort)
for text in "READ ME.txt" fonts/IPA_Font_License.txt; do
  file=$work/Kelvora/$text
  [ -f "$file" ] || continue
  [ "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "$text has no UTF-8 byte-order mark"
  iconv -f UTF-8 -t UTF-8 "$file" >/dev/null 2>&1 || fail "$text is not UTF-8"
  grep -qv $'\r$' "$file" && fail "$text has lines that do not end in CR LF"
done
while read -r file; do
  found=$( { strings -a -n 6 "$work/$file"; strings -a -n 6 -el "$work/$file"; } | grep -F -m1 "${patterns[@]}" || true)
  [ -z "$found" ] || fail "$file names the build machine's folders: $found"
done < <(cd "$work" && find Kelvora -type f | sort)
[ "$(tr -d '\r' < "$work/Kelvora/qt.conf")" = "$(printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations')" ] ||
  fail "qt.conf does not point Qt beside the program"

[ -s "$setup" ] || fail "no installer $setup"
case "$(file -b "$setup")" in
  *PE32+*) ;;
  *) fail "the installer is not a 64-bit Windows program: $(file -b "$setup")" ;;
esac
strings -el "$setup" | grep -qx "$version_pattern" || fail "the installer carries no version $version"
found=$( { strings -a -n 6 "$setup"; strings -a -n 6 -el "$setup"; } | grep -F -m1 "${patterns[@]}" || true)
[ -z "$found" ] || fail "the installer names the build machine's folders: $found"

[ $failed -eq 0 ] && echo "check_windows: $(basename "$zip") and $(basename "$setup") hold the Windows program, version $version, run as the player"
exit $failed
