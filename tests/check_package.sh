#!/usr/bin/env bash
# Checks a built Debian package: the system layout's paths (the program's
# folder under /opt/kelvora, the link in /usr/bin, the desktop entry, the
# icons and the metainfo under /usr/share), nothing of the player's in it,
# stripped programs, and the dependencies no tool finds.
# Usage: tests/check_package.sh kelvora_<version>_<arch>.deb
set -euo pipefail
deb=${1:?usage: $0 PACKAGE.deb}
id=com.example.kelvora
failed=0
fail() { echo "check_package: $*" >&2; failed=1; }

listing=$(dpkg-deb -c "$deb")
# "./path" for files, "./path -> target" for links and "./path/" for
# folders: a folder the layout must not have (a DATA folder under
# /opt/kelvora, where no player can write) counts as much as a file.
# The archive's own root, which some tools list, is no part of the layout.
paths=$(awk '{ $1=$2=$3=$4=$5=""; sub(/^ +/, ""); if ($0 != "./") print }' <<<"$listing" | sort)

expected=$(sort <<EOT
./opt/
./opt/kelvora/
./opt/kelvora/SE/
./usr/
./usr/bin/
./usr/share/
./usr/share/applications/
./usr/share/icons/
./usr/share/icons/hicolor/
./usr/share/metainfo/
$(for side in 16 32 48 64 128 256; do printf './usr/share/icons/hicolor/%sx%s/\n./usr/share/icons/hicolor/%sx%s/apps/\n' $side $side $side $side; done)
./opt/kelvora/READ ME.txt
./opt/kelvora/SE/clock.wav
./opt/kelvora/SE/hit.wav
./opt/kelvora/SE/miss.wav
./opt/kelvora/kelvora
./opt/kelvora/kelvora-audio.so
./usr/bin/kelvora -> ../../opt/kelvora/kelvora
./usr/share/applications/$id.desktop
./usr/share/icons/hicolor/128x128/apps/$id.png
./usr/share/icons/hicolor/16x16/apps/$id.png
./usr/share/icons/hicolor/256x256/apps/$id.png
./usr/share/icons/hicolor/32x32/apps/$id.png
./usr/share/icons/hicolor/48x48/apps/$id.png
./usr/share/icons/hicolor/64x64/apps/$id.png
./usr/share/metainfo/$id.metainfo.xml
EOT
)
if [ "$paths" != "$expected" ]; then
  fail "the files and folders differ from the system layout (< expected, > in the package):"
  diff <(echo "$expected") <(echo "$paths") >&2 || true
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"
for program in opt/kelvora/kelvora opt/kelvora/kelvora-audio.so; do
  case "$(file -b "$work/$program")" in
    *ELF*", stripped"*) ;;
    *) fail "$program is not a stripped program: $(file -b "$work/$program")" ;;
  esac
done

depends=$(dpkg-deb -f "$deb" Depends)
for package in fonts-ipafont-gothic qt6-translations-l10n libqt6widgets6 libqt6multimedia6 libc6; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

[ $failed -eq 0 ] && echo "check_package: $deb holds the system layout, stripped, depending on: $depends"
exit $failed
