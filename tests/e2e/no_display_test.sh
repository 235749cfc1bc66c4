#!/usr/bin/env bash
# Without a display the program says why on standard error and exits 1.
source "$(dirname "$0")/lib.sh"
app=$1
set +e
env -u DISPLAY -u WAYLAND_DISPLAY "$app" >"$e2e_tmp/out" 2>"$e2e_tmp/err"
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "exit status $rc"
grep -q '^Error: ' "$e2e_tmp/err" || fail "stderr: $(cat "$e2e_tmp/err")"
[ ! -s "$e2e_tmp/out" ] || fail "stdout not empty"
echo "1 passed, 0 failed"
