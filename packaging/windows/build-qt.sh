#!/usr/bin/env bash
# Builds the Qt that Kelvora's Windows build links against: qtbase,
# qtshadertools and qtmultimedia 6.4.2 from Debian's own source packages,
# cross-compiled with mingw-w64 (packaging/windows/mingw-toolchain.cmake),
# with Debian's Qt in /usr as the host Qt whose moc, rcc, uic and qsb run
# during the build. That is the same Qt version, and the same Debian
# patches, as the Linux build uses.
#
#   qt=$(packaging/windows/build-qt.sh)
#
# The build takes minutes, so its result is kept outside the clone, in
#   ${KELVORA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvora}/qt-6.4.2-mingw64-<key>
# where <key> is a hash of everything that decides it: this script and the
# toolchain file (but for their comments), the Debian source versions and the
# configure options. Once
# that prefix is complete, a run only prints it. The prefix is the last line
# of standard output; everything else goes to standard error.
#
# Debian's source packages are fetched with an apt configuration of the
# script's own under the cache folder (its own source lists, package lists
# and apt cache), which needs no root and changes nothing of the machine's
# apt. Only installing the build's Debian packages needs root: run as
# another user, the script prints the apt-get line to run.
#
# JOBS sets the build's parallel jobs (default: every processor).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
toolchain=$here/mingw-toolchain.cmake
qt_version=6.4.2
sources=(qt6-base qt6-shadertools qt6-multimedia)
jobs=${JOBS:-$(nproc)}
cache=${KELVORA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvora}
mingw=/usr/x86_64-w64-mingw32
host_cmake_dir=/usr/lib/x86_64-linux-gnu/cmake
stamp_name=.kelvora-qt-complete

# The host side: the cross compilers, the build tools, dpkg-source to unpack
# Debian's sources, and Debian's Qt whose tools the cross build runs (qsb,
# the shader baker, for the shaders qtmultimedia bakes in).
packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 cmake ninja-build
  dpkg-dev xz-utils perl qt6-base-dev qt6-base-dev-tools qt6-shader-baker qt6-shadertools-dev)

# Only what Kelvora uses is built: Core, Gui, Widgets, Test, and Network,
# which qtmultimedia will not build without. The rest is switched off to
# save build time and files to ship.
qtbase_options=(
  -xplatform win32-g++ -qt-host-path /usr -cmake-generator Ninja
  -release -shared -nomake examples -nomake tests
  # Qt's own copies of the third-party libraries: the mingw sysroot has
  # none of them, and pkg-config would only find the Linux ones.
  -no-pkg-config -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-harfbuzz -qt-freetype
  -no-feature-zstd -no-icu
  -no-opengl -no-feature-vulkan -no-dbus -no-openssl -no-feature-ssl
  -no-feature-sql -no-feature-printsupport -no-feature-xml -no-feature-concurrent
  # Debian's +dfsg tarball drops src/3rdparty/wintab, which tablet events
  # on Windows are built from.
  -no-feature-tabletevent
  # Debian's cross.patch turns androiddeployqt on for every cross build,
  # and neither deployment tool could run here anyway.
  -no-feature-androiddeployqt -no-feature-windeployqt
  # The TUIO touch input plug-in (touch events over the network).
  -no-feature-tuiotouch
)
# FindWMF.cmake asks for Mf, Mfplat, Mfcore, Mfuuid and Propsys with capitals
# as on Windows; mingw's libraries are lower case, and Linux's file names are
# case-sensitive, so those five are named by hand.
multimedia_options=(
  "-DWMF_MF_LIBRARY=$mingw/lib/libmf.a"
  "-DWMF_MFPLAT_LIBRARY=$mingw/lib/libmfplat.a"
  "-DWMF_MFCORE_LIBRARY=$mingw/lib/libmfcore.a"
  "-DWMF_MFUUID_LIBRARY=$mingw/lib/libmfuuid.a"
  "-DWMF_PROPSYS_LIBRARY=$mingw/lib/libpropsys.a"
  # 3D audio is not used (and would build the resonance-audio library).
  -DFEATURE_spatialaudio=OFF
)
# Headers that qtmultimedia includes with Windows SDK capitals; mingw ships
# them in lower case.
case_headers=(Dbt Functiondiscoverykeys_devpkey InitGuid Mferror Mfreadwrite Wmcodecdsp)

log() { echo "build-qt: $*" >&2; }
die() { echo "build-qt: error: $*" >&2; exit 1; }
now() { echo "${EPOCHREALTIME/[.,]/}"; }
# Whole seconds since a now() value.
since() { echo $(( ($(now) - $1 + 500000) / 1000000 )); }

[ -f "$toolchain" ] || die "the toolchain file $toolchain is missing"
[[ $jobs =~ ^[1-9][0-9]*$ ]] || die "JOBS must be a positive number, not '$jobs'"

as_root() { [ "$(id -u)" -eq 0 ]; }

# Debian's sources come through an apt configuration of this script's own,
# in the cache: its source lists, its package lists and its cache, so that
# nothing under /etc/apt or /var/lib/apt changes and no root is needed.
# The system's apt.conf (proxies and the like) and keyrings still apply.
apt_dir=$cache/apt
apt_conf=(
  -o "Dir::Etc::sourcelist=$apt_dir/sources.list"
  -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
  -o "Dir::State=$apt_dir/state"
  -o "Dir::Cache=$apt_dir/cache"
  -o Acquire::Languages=none
)
# As root apt would fetch as its _apt user, who cannot write to these
# folders (nor reach them under /root).
as_root && apt_conf+=(-o APT::Sandbox::User=root)
# How old the package lists may get before they are fetched again.
lists_max_age_min=$((24 * 60))

# The deb-src twins of the machine's Debian entries (the same archives,
# suites, components and keys): the deb822 entries of debian.sources and
# the one-line entries of sources.list, where Debian's installers put
# them. Other files name third-party archives, which need not serve
# sources.
write_apt_sources() {
  local system=/etc/apt/sources.list.d/debian.sources classic=/etc/apt/sources.list
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"
  : > "$apt_dir/sources.list.tmp"
  if [ -f "$classic" ]; then
    awk '$1 == "deb" { $1 = "deb-src"; print }' "$classic" > "$apt_dir/sources.list.tmp"
  fi
  : > "$apt_dir/debian-src.sources.tmp"
  if [ -f "$system" ]; then
    awk '
      function flush() {
        if (deb && !off && text != "") { printf "%sTypes: deb-src\n%s", sep, text; sep = "\n" }
        text = ""; deb = 0; off = 0; field = 0
      }
      /^[[:space:]]*$/ { flush(); next }
      /^#/ { next }
      /^[[:space:]]/ { if (field) text = text $0 "\n"; next }
      {
        name = tolower($1); field = 0
        if (name == "types:") { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
        else if (name == "enabled:") off = (tolower($2) == "no")
        else if (name ~ /^(uris|suites|components|signed-by):$/) { field = 1; text = text $0 "\n" }
      }
      END { flush() }
    ' "$system" > "$apt_dir/debian-src.sources.tmp"
  fi
  if [ ! -s "$apt_dir/sources.list.tmp" ] && [ ! -s "$apt_dir/debian-src.sources.tmp" ]; then
    rm -f "$apt_dir"/*.tmp
    die "found no Debian archive to fetch sources from: no 'deb' entry in $system or $classic"
  fi
  mv "$apt_dir/sources.list.tmp" "$apt_dir/sources.list"
  mv "$apt_dir/debian-src.sources.tmp" "$apt_dir/sources.list.d/debian-src.sources"
}

# Fetches the private package lists; false when apt could not.
apt_update_sources() {
  log "fetching the lists of Debian's sources into $apt_dir"
  apt-get "${apt_conf[@]}" update >&2
}

# The source versions the archive offers, one "package version" a line,
# the highest where several suites have one; nothing for a package the
# lists do not have.
source_versions() {
  local p v best
  for p in "${sources[@]}"; do
    best=
    while read -r v; do
      if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
    done < <(apt-cache "${apt_conf[@]}" showsrc --only-source "$p" 2>/dev/null | sed -n 's/^Version: //p')
    [ -n "$best" ] && echo "$p $best"
  done
  return 0
}

complete() { [ -n "$1" ] && [ "$(wc -l <<<"$1")" -eq ${#sources[@]} ]; }

write_apt_sources
# Fresh lists once a day, so that a new Debian revision of Qt is built;
# offline, lists already there will do.
fresh=$(find "$apt_dir/state/lists" -maxdepth 1 -name '*Sources*' -mmin "-$lists_max_age_min" -print -quit 2>/dev/null)
if [ -z "$fresh" ] && ! apt_update_sources; then
  log "warning: could not fetch the lists of Debian's sources; using those of an earlier run, if any"
fi
versions=$(source_versions)
complete "$versions" ||
  die "Debian's archive offers no source of some of ${sources[*]} (found: ${versions:-none}; lists in $apt_dir/state/lists)"
while read -r p v; do
  upstream=${v#*:}; upstream=${upstream%-*}; upstream=${upstream%%+*}
  [ "$upstream" = "$qt_version" ] || die "the archive's $p is $v; this script builds Qt $qt_version only"
done <<<"$versions"

# Comments and blank lines change nothing that is built.
key=$( {
  grep -hvE '^[[:space:]]*(#|$)' "${BASH_SOURCE[0]}" "$toolchain"
  echo "$versions"
  printf '%s\n' "${qtbase_options[@]}" -- "${multimedia_options[@]}" -- "${case_headers[@]}"
} | sha256sum | cut -c1-12)
prefix=$cache/qt-$qt_version-mingw64-$key

if [ -f "$prefix/$stamp_name" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
# Two runs with the same key would build into the same folders: the second
# waits, then finds the first one's prefix.
exec 9>"$cache/.lock-$key"
if ! flock -n 9; then
  log "another build of $prefix is running; waiting for it"
  flock 9
fi
if [ -f "$prefix/$stamp_name" ]; then
  echo "$prefix"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if as_root; then
    log "apt-get update"
    apt-get update >&2 || die "apt-get update failed"
    log "installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >&2 ||
      die "could not install ${missing[*]}"
  else
    echo "Building Qt for Windows needs these Debian packages; install them and run this again:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
fi

# Debian's Qt in /usr runs the build's tools, so it must be the same Qt.
host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev)
host_upstream=${host_qt#*:}; host_upstream=${host_upstream%%[+-]*}
[ "$host_upstream" = "$qt_version" ] || die "the host's qt6-base-dev is $host_qt; its tools must be Qt $qt_version"

downloads=$cache/downloads
scratch=$cache/build-$key
stage=$prefix.partial
logs=$scratch/logs
# Whatever an interrupted run of this key left is started over.
rm -rf "$scratch" "$stage" "$prefix"
# A failed run keeps its scratch folder for its logs; those of other keys
# go once no run holds their lock.
for old in "$cache"/build-*; do
  [ -d "$old" ] || continue
  k=${old##*/build-}
  (exec 8>"$cache/.lock-$k" && flock -n 8 && rm -rf "$old" "$cache/qt-$qt_version-mingw64-$k.partial") || true
done
mkdir -p "$downloads" "$logs" "$scratch/src" "$stage"
finished=
trap '[ -n "$finished" ] || rm -rf "$stage"' EXIT

# Runs a step with its output in a log; on failure shows the log's end.
# The scratch folder is kept then, with every log.
run() {
  local name=$1; shift
  if ! "$@" >>"$logs/$name.log" 2>&1; then
    tail -n 40 "$logs/$name.log" >&2
    die "$name failed: $* (the whole log: $logs/$name.log)"
  fi
}

# Replaces a literal text in a source file, and fails if it is not there:
# a patch that no longer applies must stop the build, not be skipped.
mend() {
  local file=$1 old=$2 new=$3
  grep -qF -- "$old" "$file" || die "cannot patch $file: '$old' is not in it"
  OLD=$old NEW=$new perl -pi -e 's/\Q$ENV{OLD}\E/$ENV{NEW}/g' "$file"
  grep -qF -- "$new" "$file" || die "patching $file did not take"
}

times=()
log "building Qt $qt_version for Windows into $prefix with $jobs jobs; logs in $logs"

# --- download and unpack ---
start=$(now)
# The downloads are kept: a changed key builds again but fetches nothing.
wanted=()
while read -r p v; do wanted+=("$p=$v"); done <<<"$versions"
(cd "$downloads" && run download apt-get "${apt_conf[@]}" source --download-only "${wanted[@]}")
while read -r p v; do
  dsc=$downloads/${p}_${v#*:}.dsc
  [ -f "$dsc" ] || die "apt-get source left no $dsc"
  run unpack dpkg-source -x "$dsc" "$scratch/src/$p"
done <<<"$versions"
times+=("download and unpack: $(since "$start") s")
log "${times[-1]}"

mm=$scratch/src/qt6-multimedia
# Qt 6.4.2's Windows audio resamples through Media Foundation, loaded as
# QSystemLibrary("Mfplat.dll"); QSystemLibrary appends ".dll" itself, looks
# for Mfplat.dll.dll, finds nothing, and every sink whose format is not the
# device's own (Kelvora's mono 16-bit cues) fails with "Failed to set up
# resampler" and stays silent. The name without ".dll" loads Mfplat.dll.
mend "$mm/src/multimedia/windows/qwindowsmediafoundation_p.h" \
  'm_mfplat(QStringLiteral("Mfplat.dll"))' 'm_mfplat(QStringLiteral("Mfplat"))'
# The Windows media plug-in (player, camera, recorder) needs QtConcurrent,
# which is not built; the audio Kelvora uses (QAudioSink, QMediaDevices)
# is in the QtMultimedia library itself.
mend "$mm/src/plugins/multimedia/CMakeLists.txt" \
  'if (QT_FEATURE_wmf)' 'if (QT_FEATURE_wmf AND TARGET Qt::Concurrent)'
case_dir=$scratch/include-case
mkdir -p "$case_dir"
for h in "${case_headers[@]}"; do
  lower=${h,,}.h
  [ -f "$mingw/include/$lower" ] || die "mingw has no $mingw/include/$lower for $h.h"
  echo "#include <$lower>" > "$case_dir/$h.h"
done

# The toolchain file goes into the prefix, and Qt's qt.toolchain.cmake
# refers to that copy: the prefix outlives the clone it was built from.
cp "$toolchain" "$stage/mingw-toolchain.cmake"

# The sources, the build folders and the prefix being filled are named
# with this machine's paths (under the cache folder), which __FILE__ and
# the debug information would carry into the libraries a player gets:
# they are written relative instead.
prefix_maps="-ffile-prefix-map=$scratch/= -ffile-prefix-map=$stage/=qt/"

# --- qtbase ---
start=$(now)
mkdir -p "$scratch/qtbase"
(
  cd "$scratch/qtbase"
  run qtbase-configure "$scratch/src/qt6-base/configure" -prefix "$stage" "${qtbase_options[@]}" \
    -- -DCMAKE_TOOLCHAIN_FILE="$stage/mingw-toolchain.cmake" -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
    -DCMAKE_C_FLAGS="$prefix_maps" -DCMAKE_CXX_FLAGS="$prefix_maps"
  run qtbase-build cmake --build . --parallel "$jobs"
  run qtbase-install cmake --install .
)
times+=("qtbase: $(since "$start") s")
log "${times[-1]}"

# The other modules are configured through the qt.toolchain.cmake of the
# Qt just installed, which chains to the mingw toolchain file.
#   module NAME EXTRA-CXX-FLAGS [CMAKE-OPTIONS...]
module() {
  local name=$1 cxx_flags="$prefix_maps $2"; shift 2
  mkdir -p "$scratch/$name"
  (
    cd "$scratch/$name"
    run "$name-configure" cmake -G Ninja -S "$scratch/src/qt6-$name" -B . \
      -DCMAKE_TOOLCHAIN_FILE="$stage/lib/cmake/Qt6/qt.toolchain.cmake" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
      -DCMAKE_C_FLAGS="$prefix_maps" -DCMAKE_CXX_FLAGS="$cxx_flags" "$@"
    run "$name-build" cmake --build . --parallel "$jobs"
    run "$name-install" cmake --install .
  )
}

# --- qtshadertools ---
start=$(now)
module shadertools ""
times+=("qtshadertools: $(since "$start") s")
log "${times[-1]}"

# --- qtmultimedia ---
start=$(now)
module multimedia "-isystem $case_dir" "${multimedia_options[@]}"
# Without Media Foundation QtMultimedia still builds, with no audio devices.
grep -qx '#define QT_FEATURE_wmf 1' "$stage/include/QtMultimedia/$qt_version/QtMultimedia/private/qtmultimedia-config_p.h" ||
  die "qtmultimedia was built without Windows Media Foundation, so without sound (see $logs/multimedia-configure.log)"
times+=("qtmultimedia: $(since "$start") s")
log "${times[-1]}"

# Qt's CMake packages find their files relative to themselves, but a few
# text files (qt.toolchain.cmake, QtBuildInternalsExtra.cmake, qmake's
# target_qt.conf, the .pc files) name the install prefix: they are made to
# name the final one.
{ grep -rlIF -- "$stage" "$stage" || true; } | while read -r f; do
  OLD=$stage NEW=$prefix perl -pi -e 's/\Q$ENV{OLD}\E/$ENV{NEW}/g' "$f"
done

{
  echo "Qt $qt_version for Windows (x86_64-w64-mingw32), built with $jobs jobs"
  echo "$versions"
  printf '%s\n' "${times[@]}"
} > "$stage/build-times.txt"
echo "$key" > "$stage/$stamp_name"
# The stamp is written last and the prefix appears whole, by one rename.
mv -T "$stage" "$prefix"
finished=1
rm -rf "$scratch"
# The prefixes of earlier keys are of no more use (about 100 MB each); one
# that a run of its key holds is left.
for old in "$cache/qt-$qt_version-mingw64-"*; do
  k=${old##*-}
  if [ "$old" = "$prefix" ] || [ ! -d "$old" ]; then continue; fi
  (exec 8>"$cache/.lock-$k" && flock -n 8 && rm -rf "$old" && rm -f "$cache/.lock-$k") || true
done
log "done: $prefix ($(du -sh "$prefix" | cut -f1))"
echo "$prefix"
