#!/usr/bin/env bash
# A close request that arrives while the window is still drawing the frames
# of pointer motion ends the program at once, every time: no request waits
# for a later event to be seen.
source "$(dirname "$0")/lib.sh"
app=$1
start_xvfb
runs=20
late=0
for i in $(seq 1 $runs); do
  "$app" >"$e2e_tmp/out.log" 2>&1 &
  app_pid=$!
  id=$(wait_for_window '^Quorvel:Zovezu') || fail "no window"
  sleep 0.4
  for k in 1 2 3 4 5; do xdotool mousemove --window "$id" $((100 + k * 20)) $((100 + k * 13)); done
  sleep "0.0$(( (i * 7) % 4 ))"
  close_window "$id"
  for _ in $(seq 1 40); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$app_pid" 2>/dev/null; then
    late=$((late + 1))
    xdotool mousemove 5 5  # a later event lets the request through
  fi
  wait_exit 0
done
echo "close while drawing: $late of $runs seen late"
[ "$late" = 0 ] || fail "$late of $runs close requests waited for a later event"
