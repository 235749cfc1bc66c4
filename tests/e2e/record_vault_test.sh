#!/usr/bin/env bash
# A folder given on the command line is recorded in config.json before the
# window opens, even when it does not exist and no window can be made.
source "$(dirname "$0")/lib.sh"
app=$1
set +e
env -u DISPLAY "$app" --vollbild "relativ/fehlt" "/gibt/es/nicht" 2>/dev/null
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "exit status $rc"
cfg="$XDG_CONFIG_HOME/QuorvelWriter/config.json"
[ -f "$cfg" ] || fail "no config.json"
expected=$(printf '{\n  "recent_vaults": [\n    "/gibt/es/nicht"\n  ],\n  "last_vault": "/gibt/es/nicht"\n}')
[ "$(cat "$cfg"; echo x)" = "${expected}x" ] || fail "config.json is: $(cat "$cfg")"
# A second run with another folder puts it first and keeps the older one.
env -u DISPLAY "$app" "/zweiter" 2>/dev/null || true
expected=$(printf '{\n  "recent_vaults": [\n    "/zweiter",\n    "/gibt/es/nicht"\n  ],\n  "last_vault": "/zweiter"\n}')
[ "$(cat "$cfg"; echo x)" = "${expected}x" ] || fail "config.json is: $(cat "$cfg")"
echo "1 passed, 0 failed"
