#!/usr/bin/env bash
# Start-up and memory in the real window, under a private Xvfb with software GL:
#   bash bench/window/window_bench.sh [BUILD_FOLDER] [ROUNDS]
# 1. Start-up: process start to the first frame that shows the note, for a vault
#    holding one 2 KB note, against ghostwriter (Debian's Markdown editor; the
#    setup installs it with --bench) opening the same file, alternating in one
#    run; medians and their ratio.
# 2. Memory: the resident set with the sample vault open, and the part of it
#    that belongs to the GL driver (Mesa's llvmpipe and LLVM, from /proc/PID/smaps).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$top/build}")
rounds=${2:-7}
app="$build/src/app/quorvel"
probe="$build/bench/xfirstpaint"
[ -x "$app" ] && [ -x "$probe" ] || { echo "build first: $app, $probe" >&2; exit 1; }
command -v ghostwriter >/dev/null || bash "$top/scripts/setup.sh" --bench >&2

tmp=$(mktemp -d "${TMPDIR:-/tmp}/qv-winbench-XXXXXX")
xvfb_pid=
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" LIBGL_ALWAYS_SOFTWARE=1
# ghostwriter's preview (Qt WebEngine) refuses to run as root with its sandbox.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
for _ in $(seq 1 20); do
  n=$(( 1000 + RANDOM % 50000 ))
  [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do [ -S "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
  [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null && break
  xvfb_pid=
done
[ -n "$xvfb_pid" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$n"

# One note of about 2 KB.
vault="$tmp/vault"
mkdir -p "$vault/Notizen"
note="$vault/Notizen/Reise.md"
{
  echo "# Reise nach Norwegen"
  echo
  for i in 1 2 3 4 5 6 7 8 9 10 11; do
    echo "Am $i. Tag fuhren wir weiter nach Norden, an Fjorden und Wasserfällen vorbei; abends gab es Fisch, und die Sonne ging kaum unter. Die Straßen waren schmal, die Fähren pünktlich."
    echo
  done
  echo "- Zelt, Schlafsack, Regenjacke"
  echo "- Karten und Fährpläne"
} > "$note"
echo "note: $(wc -c < "$note") bytes"

# ghostwriter killed at the end of a run would offer to restore its session
# next time: each run starts from a fresh configuration (its caches stay).
ghostwriter_fresh() {
  rm -rf "$XDG_CONFIG_HOME/ghostwriter" "$HOME/.local/share/ghostwriter" "$note".* "$(dirname "$note")"/.*.swp
  "$probe" 30 ghostwriter "$note" 2>/dev/null
}
# The median of the runs that showed the note (a run that timed out is left out and listed).
median() { grep -E '^[0-9.]+$' | sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
ours=() theirs=()
# A first start of each warms the file cache; it is not counted.
echo "warm-up quorvel: $("$probe" 30 env QUORVEL_OPEN_NOTE=Reise "$app" "$vault" 2>/dev/null || echo timeout)" >&2
echo "warm-up ghostwriter: $(ghostwriter_fresh || echo timeout)" >&2
for _ in $(seq 1 "$rounds"); do
  ours+=("$("$probe" 30 env QUORVEL_OPEN_NOTE=Reise "$app" "$vault" 2>/dev/null || echo timeout)")
  theirs+=("$(ghostwriter_fresh || echo timeout)")
done
q=$(printf '%s\n' "${ours[@]}" | median)
g=$(printf '%s\n' "${theirs[@]}" | median)
echo "start-up to the note on screen, median of $rounds: quorvel ${q} s, ghostwriter ${g} s, ratio $(awk -v a="$q" -v b="$g" 'BEGIN {printf "%.2f", a / b}')"
echo "  quorvel:     ${ours[*]}"
echo "  ghostwriter: ${theirs[*]}"

# Memory with the sample vault (written by screenshot mode) open.
"$app" --screenshot="$tmp/shot.png" >/dev/null 2>&1
sample=$(find "${TMPDIR:-/tmp}" -maxdepth 3 -name quorvel-writer-screenshot-vault -type d -newer "$tmp/xvfb.log" | head -n 1)
cp -a "$sample" "$tmp/sample"
"$app" "$tmp/sample" >/dev/null 2>&1 &
pid=$!
sleep 4
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
gl=$(awk '/^[0-9a-f]+-[0-9a-f]+ / {lib = ($6 ~ /(libLLVM|swrast|gallium|dri|libGLX_mesa|libglapi|libEGL_mesa|libgbm|libdrm)/)} /^Rss:/ && lib {s += $2} END {print s + 0}' "/proc/$pid/smaps")
anon=$(awk '/^[0-9a-f]+-[0-9a-f]+ / {a = (NF < 6)} /^Rss:/ && a {s += $2} END {print s + 0}' "/proc/$pid/smaps")
threads=$(ls "/proc/$pid/task" | wc -l)
kill "$pid"; wait "$pid" 2>/dev/null || true
echo "memory with the sample vault: RSS $((rss / 1024)) MB; GL driver libraries $((gl / 1024)) MB; anonymous $((anon / 1024)) MB; $threads threads"
