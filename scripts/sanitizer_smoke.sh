#!/usr/bin/env bash
# Builds the program with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs it under a private Xvfb: a screenshot run, then the sample
# vault with typing (umlauts, CJK, an emoji), a menu, the search and a close.
# Any sanitizer report fails the run. Not part of scripts/test.sh (the build
# takes minutes).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=address,undefined >/dev/null
cmake --build "$top/build-asan" -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target quorvel xclose >/dev/null
export QV_XCLOSE="$top/build-asan/tests/e2e/xclose"
source "$top/tests/e2e/lib.sh"
start_xvfb
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
app="$top/build-asan/src/app/quorvel"
reports() { grep -E "runtime error|ERROR: AddressSanitizer" -A12 "$1" || true; }

"$app" --screenshot="$e2e_tmp/shot.png" >"$e2e_tmp/shot.log" 2>&1 || fail "screenshot run: exit status $?"
[ -z "$(reports "$e2e_tmp/shot.log")" ] || fail "screenshot run: $(reports "$e2e_tmp/shot.log")"
sample=$(find "$TMPDIR" -maxdepth 2 -name quorvel-writer-screenshot-vault -type d | head -n 1)
cp -a "$sample" "$e2e_tmp/vault"
"$app" "$e2e_tmp/vault" >"$e2e_tmp/app.log" 2>&1 &
app_pid=$!
id=$(wait_for_window '^Quorvel:Zovezu — ' 60) || fail "no window"
sleep 4
xdotool windowfocus --sync "$id" 2>/dev/null || true
xdotool mousemove --window "$id" 1000 590 click 1; sleep 1
xdotool key End; xdotool type --delay 30 " Grüße 中文 🐾"; sleep 1
xdotool mousemove --window "$id" 1413 29 click 1; sleep 1
xdotool mousemove --window "$id" 420 24 click 1; sleep 1
xdotool key ctrl+f; xdotool type Eis; sleep 1
close_window "$id"
wait_exit 0
[ -z "$(reports "$e2e_tmp/app.log")" ] || fail "$(reports "$e2e_tmp/app.log")"

# The diagrams of the help note in the clear view: the diagram module loaded and drawing.
QUORVEL_OPEN_NOTE=Mermaid QUORVEL_CLEAN_VIEW=1 "$app" "$e2e_tmp/vault" >"$e2e_tmp/diagrams.log" 2>&1 &
app_pid=$!
id=$(wait_for_window '^Quorvel:Zovezu — ' 60) || fail "no window (diagrams)"
sleep 6
xdotool mousemove --window "$id" 1000 500 click 1 click 5 click 5 click 5; sleep 2
close_window "$id"
wait_exit 0
[ -z "$(reports "$e2e_tmp/diagrams.log")" ] || fail "diagrams: $(reports "$e2e_tmp/diagrams.log")"
! grep -q "^Module " "$e2e_tmp/diagrams.log" || fail "diagrams: $(grep "^Module " "$e2e_tmp/diagrams.log")"
echo "clean under AddressSanitizer and UndefinedBehaviorSanitizer"
