#!/usr/bin/env bash
# Runs the Debian package's program as a new player meets it: the package
# unpacked into a folder of its own (its files where the package puts
# them, under that folder), the program started from its bin/ as a plain
# user with an empty home, under Xvfb with a window manager. Checks that
#   - the first start makes the player's files in ~/.local/share/Kelvora,
#     with their messages, and writes nothing among the program's own files;
#   - the program loads its audio library from lib/<multiarch>/kelvora and
#     reads its cues from share/kelvora/SE (as it does at start, with sound
#     on), as strace sees them opened;
#   - ヘルプ → READ MEを開く opens share/doc/kelvora/READ ME.txt (the
#     desktop's opener, xdg-open, is a script here that notes what it gets).
# Run as root, the program runs as the user nobody.
# Usage: tests/run_package.sh PACKAGE.deb
# Needs Xvfb, openbox, xdotool, x11-utils and strace (./kelvora.sh package
# installs them).
set -euo pipefail
deb=$(realpath "${1:?usage: $0 PACKAGE.deb}")
failed=0
fail() { echo "run_package: $*" >&2; failed=1; }

work=$(mktemp -d)
chmod 755 "$work"
display=:$((300 + RANDOM % 300))
# Ends the program: strace, which started it, ends with it.
stop_game() {
  [ -n "${game:-}" ] || return 0
  pkill -TERM -P "$game" 2>/dev/null || true
  wait "$game" 2>/dev/null || true
  game=
}
cleanup() {
  stop_game
  [ -n "${bus:-}" ] && kill "$bus" 2>/dev/null
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

root=$work/root
dpkg-deb -x "$deb" "$root"
arch=$(dpkg-deb -f "$deb" Architecture)
multiarch=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
before=$(cd "$root" && find . | sort)

export HOME=$work/home XDG_RUNTIME_DIR=$work/run DISPLAY=$display LANG=C.UTF-8
unset XDG_DATA_HOME WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/bin"
chmod 700 "$XDG_RUNTIME_DIR"
opened=$HOME/opened
cat > "$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >> '$opened'
EOF
chmod 755 "$work/bin/xdg-open"
export PATH=$work/bin:$PATH
as_player=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody:nogroup "$HOME" "$XDG_RUNTIME_DIR"
  as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5

# The player's session bus, as a desktop has one. Without it Qt starts a
# bus of its own (dbus-launch), which outlives the program and, traced with
# it, would keep strace (and this script) waiting for the X server's end.
session=$("${as_player[@]}" dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$session")
bus=$(sed -n 2p <<<"$session")

strace -f -qq -z -e trace=openat -o "$work/trace" "${as_player[@]}" "$root/usr/bin/kelvora" >"$work/kelvora.log" 2>&1 &
game=$!

active() { xdotool getactivewindow getwindowname 2>/dev/null || true; }
# Presses Enter on each message until TITLE is the active window, and
# says which messages there were.
messages=()
answer_until() {
  for _ in $(seq 100); do
    case "$(active)" in
      "$1") return 0 ;;
      自動生成|確認|保存報告) messages+=("$(active)"); xdotool key Return ;;
    esac
    sleep 0.2
  done
  return 1
}

if answer_until Kelvora-選択-; then
  [ ${#messages[@]} -eq 2 ] || fail "the first start said ${#messages[@]} things (${messages[*]:-nothing}), not the two files made"
  sleep 1
  xdotool key alt+h
  sleep 0.4
  xdotool key r
  for _ in $(seq 50); do [ -s "$opened" ] && break; sleep 0.1; done
  readme=$root/usr/share/doc/kelvora/READ\ ME.txt
  got=$(head -n 1 "$opened" 2>/dev/null || true)
  # The opener gets a file URL; its spaces are %20.
  [ "${got//%20/ }" = "file://$readme" ] || fail "the read-me opened is '$got', not file://$readme"
else
  fail "the selection screen never came (the active window is '$(active)'); the program said: $(cat "$work/kelvora.log")"
fi
stop_game

opened_by_program() { grep -qF "\"$1\"" "$work/trace"; }
library=$root/usr/lib/$multiarch/kelvora/kelvora-audio.so
opened_by_program "$library" || fail "the audio library $library was never loaded"
for cue in clock hit miss; do
  opened_by_program "$root/usr/share/kelvora/SE/$cue.wav" || fail "the cue $cue.wav was never read from /usr/share/kelvora/SE"
done
for file in Kelvora.config DATA/Data1.data DATA/Data2.data; do
  [ -s "$HOME/.local/share/Kelvora/$file" ] || fail "no $file in ~/.local/share/Kelvora"
done
after=$(cd "$root" && find . | sort)
[ "$before" = "$after" ] || fail "the program wrote among its own files: $(diff <(echo "$before") <(echo "$after") | grep '^>' | tr '\n' ' ')"

[ $failed -eq 0 ] && echo "run_package: the packaged program, run by a new player, reads its cues, its library and its read-me where the package puts them and keeps the player's files in ~/.local/share/Kelvora"
exit $failed
