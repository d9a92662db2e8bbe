#!/usr/bin/env bash
# Checks the Windows program's zip and installer: the portable folder's
# files and folders, as windeployqt would lay them out and nothing else; the
# program's manifest (run as the player, asInvoker) and version; stripped
# programs; and an installer of the same version.
# Usage: tests/check_windows.sh kelvora-<version>-windows.zip kelvora-<version>-setup.exe
set -euo pipefail
zip=$(realpath "${1:?usage: $0 ZIP SETUP}")
setup=${2:?usage: $0 ZIP SETUP}
failed=0
fail() { echo "check_windows: $*" >&2; failed=1; }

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
grep -aq 'level="asInvoker"' "$exe" || fail "kelvora.exe has no manifest that runs it as the player (asInvoker)"
[ "$(grep -ac 'requestedExecutionLevel' "$exe")" = 1 ] || fail "kelvora.exe does not carry exactly one manifest"
# The version resource holds its texts in UTF-16.
version=$(strings -el "$exe" | grep -x -m1 '[0-9]*\.[0-9]*\.[0-9]*' || true)
[ "$version" = "1.00.00" ] || fail "kelvora.exe's version is '$version', not 1.00.00"
for program in kelvora.exe kelvora-audio.dll Qt6Core.dll; do
  x86_64-w64-mingw32-objdump -h "$work/Kelvora/$program" | grep -q '\.debug_' && fail "$program is not stripped"
done
[ "$(tr -d '\r' < "$work/Kelvora/qt.conf")" = "$(printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations')" ] ||
  fail "qt.conf does not point Qt beside the program"

[ -s "$setup" ] || fail "no installer $setup"
case "$(file -b "$setup")" in
  *PE32+*) ;;
  *) fail "the installer is not a 64-bit Windows program: $(file -b "$setup")" ;;
esac
strings -el "$setup" | grep -qx '1\.00\.00' || fail "the installer carries no version 1.00.00"

[ $failed -eq 0 ] && echo "check_windows: $(basename "$zip") and $(basename "$setup") hold the Windows program, version 1.00.00, run as the player"
exit $failed
