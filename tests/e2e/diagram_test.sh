#!/usr/bin/env bash
# A diagram is drawn in the real window: the help note of the sample vault in
# the clear view shows its first flowchart (the renderer is a module the
# program loads with the first diagram), its "Start" box in Mermaid's node colour.
source "$(dirname "$0")/lib.sh"
app=$1
start_xvfb
sample_vault "$app" "$e2e_tmp/vault"

QUORVEL_OPEN_NOTE=Mermaid QUORVEL_CLEAN_VIEW=1 "$app" "$e2e_tmp/vault" >"$e2e_tmp/out.log" 2>&1 &
app_pid=$!
id=$(wait_for_window '^Quorvel:Zovezu — ') || fail "no window"
node=
for _ in $(seq 1 150); do
  node=$("$QV_XPIXEL" "$id" 952 281 || true)
  [ "$node" = ECECFF ] && break
  sleep 0.1
done
[ "$node" = ECECFF ] || { "$QV_XSHOT" "$id" "$e2e_tmp/window.png"; fail "no diagram drawn (pixel $node): $(cat "$e2e_tmp/out.log")"; }
! grep -q "^Module " "$e2e_tmp/out.log" || fail "$(grep "^Module " "$e2e_tmp/out.log")"
close_window "$id"
wait_exit 0
echo "1 passed, 0 failed"
