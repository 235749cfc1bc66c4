#!/usr/bin/env bash
# Pictures of every view of the window, for comparing two builds by eye:
#   bash scripts/view_screenshots.sh PROGRAM XSHOT OUTPUT_FOLDER
# PROGRAM is a quorvel binary, XSHOT the tests/e2e/xshot tool of a build. Each view
# starts the program afresh on a copy of the sample vault under a private Xvfb, gets
# there with xdotool and writes OUTPUT_FOLDER/NAME.png (sidebar-4x.png: the sidebar
# enlarged four times).
set -euo pipefail
app=$(realpath "$1")
xshot=$(realpath "$2")
out=$(realpath -m "$3")
mkdir -p "$out"

top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/tests/e2e/lib.sh"
start_xvfb
tmp=$e2e_tmp
sample_vault "$app" "$tmp/sample"

win=
click() { xdotool mousemove --window "$win" "$1" "$2" mousedown 1 sleep 0.08 mouseup 1; sleep 0.4; }
rclick() { xdotool mousemove --window "$win" "$1" "$2" mousedown 3 sleep 0.08 mouseup 3; sleep 0.4; }
key() { xdotool key --window "$win" "$@"; sleep 0.4; }
shot() { "$xshot" "$win" "$out/$1.png" "${@:2}"; }

# view NAME [--no-vault] [--set=KEY JSON] [ENV=VALUE ...] -- ACTION...: a fresh start (without
# a vault, or with a vault setting changed), the actions, a picture.
view() {
  local name=$1 vault="$tmp/vault" envs=() args
  shift
  rm -rf "$vault" "$XDG_CONFIG_HOME"/*
  cp -a "$tmp/sample" "$vault"
  args=("$vault")
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    case $1 in
      --no-vault) args=() ;;
      --set=*) sed -i -E "s/\"${1#--set=}\": [^,]*/\"${1#--set=}\": $2/" "$vault/.quorvel/settings.json"; shift ;;
      *) envs+=("$1") ;;
    esac
    shift
  done
  [ "${1:-}" = -- ] && shift
  env "${envs[@]}" "$app" "${args[@]}" >"$tmp/app.log" 2>&1 &
  app_pid=$!
  win=
  for _ in $(seq 1 300); do
    win=$(xdotool search --name '^Quorvel:Zovezu' 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "$name: no window: $(cat "$tmp/app.log")" >&2; exit 1; }
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  sleep 1.5
  while [ $# -gt 0 ]; do
    eval "$1"
    shift
  done
  sleep 0.5
  shot "$name"
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=
}

view welcome --no-vault
view note
view icons -- 'shot sidebar-4x 0 0 236 420 4; shot notelist-4x 236 0 340 240 4'
view green-friends QUORVEL_OPEN_NOTE=grünen
view python QUORVEL_OPEN_NOTE=Programmieren
view mermaid QUORVEL_OPEN_NOTE=Mermaid
view printer QUORVEL_OPEN_NOTE=3D-Druck
view properties QUORVEL_SHOW_PROPERTIES=1
view clean-view QUORVEL_CLEAN_VIEW=1
view folders -- 'click 175 59'
view search -- 'key ctrl+f' 'xdotool type --delay 40 Eis' 'sleep 0.5'
view info-panel -- 'click 1377 29'
view fullscreen -- 'key F11'
view vault-menu -- 'click 70 24'
view sort-menu -- 'click 341 24'
view more-menu -- 'click 1413 29'
view heading-menu -- 'click 797 857'
view list-menu -- 'click 874 857'
view note-context -- 'rclick 330 90'
view tag-context -- 'rclick 80 333'
view settings -- 'click 214 24'
view export -- 'click 1413 29' 'click 1300 134'
view typing -- 'click 1200 590' 'key End' 'xdotool type --delay 30 " Grüße 🐾 ✓ → ½"'
view dark --set=theme '"dark"'
view sepia --set=theme '"sepia"' QUORVEL_OPEN_NOTE=Mermaid
view graphite --set=theme '"graphite"' QUORVEL_OPEN_NOTE=grünen
view large-font --set=font_size 24.0 QUORVEL_OPEN_NOTE=Programmieren
echo "views written to $out"
