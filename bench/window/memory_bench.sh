#!/usr/bin/env bash
# Memory in the real window under a private Xvfb with software GL (llvmpipe
# keeps every texture in the process, so the resident set counts them):
#   bash bench/window/memory_bench.sh [BUILD_FOLDER] [NOTES ...]   (default 10000 50000)
# For each benchmark vault (tests/bench_vault.hpp's convention: made on first
# use in $TMPDIR/quorvel-bench-vault-N and kept), on a private copy in which
# every picture a note names exists (a 1600 × 1200 PNG): the resident set
# after the vault is open, after scrolling the whole note list with the mouse
# wheel (thumbnails on), and after opening 50 notes with pictures by clicking
# their thumbnails; the growth against the first figure (the aim: ≤ 10 %).
# QV_MEMBENCH_TRACE=1 prints the resident set after each note opened;
# QV_MEMBENCH_SHOT=PREFIX keeps the last screenshot as PREFIX-N.png.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
here="$top/bench/window"
build=$(realpath "${1:-$top/build}")
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 50000)
app="$build/src/app/quorvel"
shot="$build/tests/e2e/xshot"
[ -x "$app" ] && [ -x "$shot" ] || { echo "build first: $app, $shot" >&2; exit 1; }
base="${TMPDIR:-/tmp}"  # the benchmark vaults' place (the e2e helpers point TMPDIR at their own folder)
gen=${QV_GEN_VAULT:-$top/../shared/tools/gen_vault.py}
[ -f "$gen" ] || gen=/work/shared/tools/gen_vault.py
# A private display, HOME and configuration, cleaned up at the end.
source "$top/tests/e2e/lib.sh"
tmp=$e2e_tmp

# The benchmark vaults, made once: the generator's 10,000 notes, and five
# copies of them side by side for 50,000.
made_once() {  # DIR COMMAND...: runs COMMAND with a temporary folder unless DIR is complete
  local dir=$1 part="$1.part-$$"
  shift
  [ -e "$dir/.generated" ] && return 0
  rm -rf "$dir" "$part"
  "$@" "$part" || { rm -rf "$part"; return 1; }
  touch "$part/.generated"
  mv "$part" "$dir" 2>/dev/null || rm -rf "$part"
  [ -e "$dir/.generated" ]
}
make_standard() { python3 "$gen" "$1" >/dev/null; }
make_large() {
  local k
  for k in 1 2 3 4 5; do
    mkdir -p "$1/teil$k"
    cp -r "$base/quorvel-bench-vault-10000"/[!.]* "$1/teil$k/"
  done
}
bench_vault() {
  case $1 in
    10000) made_once "$base/quorvel-bench-vault-10000" make_standard ;;
    50000) bench_vault 10000 >/dev/null && made_once "$base/quorvel-bench-vault-50000" make_large ;;
    *) echo "no benchmark vault of $1 notes (10000 or 50000)" >&2; return 1 ;;
  esac
  echo "$base/quorvel-bench-vault-$1"
}

start_xvfb

rss_mb() { awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$app_pid/status"; }
# Waits until the window looks the same twice, 0.5 s apart (pictures loaded, nothing moving).
settle() {
  local a b
  "$shot" "$id" "$tmp/settle.ppm"; a=$(cksum < "$tmp/settle.ppm")
  for _ in $(seq 1 40); do
    sleep 0.5
    "$shot" "$id" "$tmp/settle.ppm"; b=$(cksum < "$tmp/settle.ppm")
    [ "$a" = "$b" ] && return 0
    a=$b
  done
}
screen() { python3 "$here/screen.py" "$@"; }

# Where things are in the 1440 × 900 window: the note list's rows and the
# editor's heading.
list_x0=236 list_x1=556 list_y0=50 list_y1=900
head_x0=600 head_x1=1380 head_y0=120 head_y1=175

for notes in "${sizes[@]}"; do
  source=$(bench_vault "$notes")
  vault="$tmp/vault"
  rm -rf "$vault"
  cp -r "$source" "$vault"
  rm -rf "$vault/.quorvel" "$vault/.generated"
  read -r with_pictures files < <(python3 "$here/pictures.py" "$vault" "$tmp")

  "$app" "$vault" >"$tmp/app.log" 2>&1 &
  app_pid=$!
  id=$(wait_for_window '^Quorvel:Zovezu — ' 60) || fail "no window for $notes notes"
  sleep 2
  settle
  opened=$(rss_mb)

  # The whole list, a wheel step every 3 ms, until it no longer moves.
  xdotool mousemove --window "$id" 400 500
  steps=0 last=
  while :; do
    xdotool click --repeat 400 --delay 3 5
    steps=$((steps + 400))
    sleep 0.3
    "$shot" "$id" "$tmp/list.ppm"
    now=$(screen hash "$tmp/list.ppm" "$list_x0" "$list_x1" "$list_y0" "$list_y1")
    [ "$now" = "$last" ] && break
    last=$now
  done
  settle
  scrolled=$(rss_mb)

  # Fifty notes with pictures, from the end of the list upwards: each
  # thumbnail on screen clicked, counted once the editor shows a new heading
  # (the picture itself lies further down the note).
  declare -A seen=()
  count=0 rounds=0
  while [ "$count" -lt 50 ] && [ "$rounds" -lt 400 ]; do
    rounds=$((rounds + 1))
    "$shot" "$id" "$tmp/list.ppm"
    while read -r x y; do
      [ "$count" -lt 50 ] || break
      xdotool mousemove --window "$id" "$x" "$y" click 1
      for _ in $(seq 1 40); do
        sleep 0.1
        "$shot" "$id" "$tmp/editor.ppm"
        h=$(screen hash "$tmp/editor.ppm" "$head_x0" "$head_x1" "$head_y0" "$head_y1")
        [ -z "${seen[$h]:-}" ] || continue
        seen[$h]=1
        count=$((count + 1))
        [ -z "${QV_MEMBENCH_TRACE:-}" ] || echo "  note $count: RSS $(rss_mb) MB" >&2
        break
      done
    done < <(screen thumbs "$tmp/list.ppm" "$list_x0" "$list_x1" "$list_y0" "$list_y1")
    xdotool mousemove --window "$id" 400 500 click --repeat 11 --delay 20 4
    sleep 0.3
  done
  unset seen
  settle
  after=$(rss_mb)
  "$shot" "$id" "$tmp/last.png"
  [ -z "${QV_MEMBENCH_SHOT:-}" ] || cp "$tmp/last.png" "$QV_MEMBENCH_SHOT-$notes.png"

  kill "$app_pid"; wait "$app_pid" 2>/dev/null || true
  app_pid=
  awk -v n="$notes" -v p="$with_pictures" -v o="$opened" -v s="$scrolled" -v a="$after" -v c="$count" -v k="$steps" 'BEGIN {
    printf "%d notes (%d with a picture): RSS after open %.1f MB, after scrolling the list %.1f MB (%+.1f %%), after opening %d notes with pictures %.1f MB (%+.1f %%) [%d wheel steps]\n",
      n, p, o, s, (s / o - 1) * 100, c, a, (a / o - 1) * 100, k }'
done
