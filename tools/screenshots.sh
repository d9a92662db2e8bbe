#!/usr/bin/env bash
# Plays the program as a player would, under Xvfb with a window manager, and
# writes pictures of its screens: the selection screen, a training round
# mid-flash, the challenge screen mid-round, the ranking, the information
# screen and the full-screen display.
# Usage: tools/screenshots.sh PROGRAM-FOLDER [OUT-FOLDER]
#   PROGRAM-FOLDER  a built portable folder (build/Kelvora); it is copied, and
#                   the copy starts from the default files
#   OUT-FOLDER      where the PNGs go (docs/screenshots)
# Needs Xvfb, openbox, xdotool and ImageMagick (./kelvora.sh screenshots
# installs them).
set -euo pipefail
program=$(cd "${1:?usage: $0 PROGRAM-FOLDER [OUT-FOLDER]}" && pwd)
out=${2:-docs/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d)
display=:$((70 + RANDOM % 200))
cleanup() {
  [ -n "${game:-}" ] && kill "$game" 2>/dev/null
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cp -a "$program" "$work/Kelvora"
printf '16711680\r\n255\r\n0\r\n#FALSE#\r\n#FALSE#\r\n0\r\n' > "$work/Kelvora/Kelvora.config"
mkdir -p "$work/Kelvora/DATA"
printf 'AAAAAAAA\r\nBBBBBBBB\r\nCCCCCCCC\r\nDDDDDDDD\r\nEEEEEEEE\r\n' > "$work/Kelvora/DATA/Data1.data"
printf '150000\r\n130000\r\n100000\r\n70000\r\n50000\r\n' > "$work/Kelvora/DATA/Data2.data"

export DISPLAY=$display HOME=$work/home XDG_RUNTIME_DIR=$work/run LANG=C.UTF-8
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5
xsetroot -solid '#3b4252' 2>/dev/null || true

"$work/Kelvora/kelvora" >"$work/kelvora.log" 2>&1 &
game=$!

active() { xdotool getactivewindow getwindowname 2>/dev/null || true; }
# Waits until the active window is TITLE (at most SECONDS, 10 by default).
await() {
  for _ in $(seq $((${2:-10} * 10))); do [ "$(active)" = "$1" ] && return 0; sleep 0.1; done
  echo "screenshots: '$1' never came (the active window is '$(active)')" >&2
  exit 1
}
# The active window with its frame.
shot() {
  import -frame -window "$(xdotool getactivewindow)" "$out/$1.png"
  echo "screenshots: $out/$1.png"
}
# Answers whatever comes until TITLE is active again: the answer box gets
# 0, the name entry a name, a message box its OK.
answer_until() {
  for _ in $(seq 60); do
    [ -n "${SCREENSHOTS_TRACE:-}" ] && echo "screenshots: '$(active)'" >&2
    case "$(active)" in
      "$1") return 0 ;;
      Kelvora-答-) xdotool type -- 0; xdotool key Return ;;
      Kelvora-名前-) xdotool type -- KELVORA; xdotool key Return ;;
      Kelvora|確認|計算中|終了報告|自動生成) xdotool key Return ;;
    esac
    sleep 0.5
  done
  echo "screenshots: '$1' never came back" >&2
  exit 1
}

# A menu item by its access keys: the menu, then the item.
menu() {
  xdotool key "alt+$1"
  sleep 0.4
  xdotool key "$2"
  sleep 0.4
}

await Kelvora-選択-
sleep 0.5
shot selection

# Training: 3 digits, 5 numbers, 2.0 s apart, caught while a number shows.
xdotool key Return
await Kelvora-練習-
sleep 0.3
xdotool key shift+Tab shift+Tab shift+Tab
for value in 3 5 2.0; do xdotool key ctrl+a; xdotool type -- "$value"; xdotool key Tab; done
xdotool key Return
sleep 2.9
shot training
await Kelvora-答- 20
answer_until Kelvora-練習-

# The full-screen display: 設定 → 数値表示を最大化 measures the screen first.
menu c m
await 計算中
answer_until Kelvora-練習-
xdotool key Return
sleep 2.9
import -window root "$out/fullscreen.png"
echo "screenshots: $out/fullscreen.png"
await Kelvora-答- 20
answer_until Kelvora-練習-
menu c m

# The challenge screen mid-round, then its ranking.
xdotool key Tab Return
await Kelvora-選択-
xdotool key Tab Return
await Kelvora-挑戦-
sleep 0.3
xdotool key Return
sleep 1.5
shot challenge
await Kelvora-答- 20
answer_until Kelvora-挑戦-
sleep 0.5
xdotool key Tab Return
await Kelvora-成績表-
sleep 0.5
shot ranking
xdotool key Escape
await Kelvora-挑戦-

# The information screen, from the help menu.
menu h v
await Kelvora-情報-
sleep 0.5
shot information
xdotool key Escape
await Kelvora-挑戦-
