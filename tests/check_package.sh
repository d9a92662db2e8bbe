#!/usr/bin/env bash
# Checks a built Debian package: the system layout's paths under /usr (the
# program in /usr/bin, its audio library in its private folder under
# /usr/lib/<multiarch>, the cues in /usr/share/kelvora, the read-me, the
# copyright file and the changelog in /usr/share/doc/kelvora, the manual
# page, the desktop entry, the icons and the metainfo under /usr/share),
# nothing of the player's in it, stripped programs without the compiler's
# notes, and the dependencies no tool finds. Lintian checks the rest of
# Debian's rules (./kelvora.sh package runs it);
# tests/check_package_doctored.sh checks this check.
# Usage: tests/check_package.sh kelvora_<version>_<arch>.deb
set -euo pipefail
deb=${1:?usage: $0 PACKAGE.deb}
id=com.example.kelvora
failed=0
fail() { echo "check_package: $*" >&2; failed=1; }

arch=$(dpkg-deb -f "$deb" Architecture)
multiarch=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
lib=./usr/lib/$multiarch/kelvora

listing=$(dpkg-deb -c "$deb")
# "./path" for files, "./path -> target" for links and "./path/" for
# folders: a folder the layout must not have (a DATA folder, which no
# player can write) counts as much as a file. The archive's own root,
# which some tools list, is no part of the layout.
paths=$(awk '{ $1=$2=$3=$4=$5=""; sub(/^ +/, ""); if ($0 != "./") print }' <<<"$listing" | sort)

expected=$(sort <<EOT
./usr/
./usr/bin/
./usr/lib/
./usr/lib/$multiarch/
$lib/
./usr/share/
./usr/share/applications/
./usr/share/doc/
./usr/share/doc/kelvora/
./usr/share/icons/
./usr/share/icons/hicolor/
./usr/share/kelvora/
./usr/share/kelvora/SE/
./usr/share/lintian/
./usr/share/lintian/overrides/
./usr/share/man/
./usr/share/man/man1/
./usr/share/metainfo/
$(for side in 16 32 48 64 128 256; do printf './usr/share/icons/hicolor/%sx%s/\n./usr/share/icons/hicolor/%sx%s/apps/\n' $side $side $side $side; done)
./usr/bin/kelvora
$lib/kelvora-audio.so
./usr/share/applications/$id.desktop
./usr/share/doc/kelvora/READ ME.txt
./usr/share/doc/kelvora/changelog.gz
./usr/share/doc/kelvora/copyright
./usr/share/icons/hicolor/128x128/apps/$id.png
./usr/share/icons/hicolor/16x16/apps/$id.png
./usr/share/icons/hicolor/256x256/apps/$id.png
./usr/share/icons/hicolor/32x32/apps/$id.png
./usr/share/icons/hicolor/48x48/apps/$id.png
./usr/share/icons/hicolor/64x64/apps/$id.png
./usr/share/kelvora/SE/clock.wav
./usr/share/kelvora/SE/hit.wav
./usr/share/kelvora/SE/miss.wav
./usr/share/lintian/overrides/kelvora
./usr/share/man/man1/kelvora.1.gz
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
for program in usr/bin/kelvora "${lib#./}/kelvora-audio.so"; do
  [ -f "$work/$program" ] || continue
  case "$(file -b "$work/$program")" in
    *ELF*", stripped"*) ;;
    *) fail "$program is not a stripped program: $(file -b "$work/$program")" ;;
  esac
  if readelf -S -W "$work/$program" | grep -q '\.comment'; then
    fail "$program keeps the compiler's notes (a .comment section)"
  fi
done

depends=$(dpkg-deb -f "$deb" Depends)
for package in fonts-ipafont-gothic qt6-translations-l10n libqt6widgets6 libqt6multimedia6 libc6; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

[ $failed -eq 0 ] && echo "check_package: $deb holds the system layout, stripped, depending on: $depends"
exit $failed
