#!/usr/bin/env bash
# The window opens with its title; it closes on request and the program ends 0.
source "$(dirname "$0")/lib.sh"
app=$1
start_xvfb
"$app" >"$e2e_tmp/out.log" 2>&1 &
app_pid=$!
id=$(wait_for_window '^Quorvel:Zovezu') || fail "no window titled Quorvel:Zovezu"
name=$(xdotool getwindowname "$id")
[ "${name%% *}" = "Quorvel:Zovezu" ] || fail "title is '$name'"
geom=$(xwininfo -id "$id" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
[ "$geom" = "1440x900" ] || fail "size is $geom"
close_window "$id"
wait_exit 0
echo "1 passed, 0 failed"
