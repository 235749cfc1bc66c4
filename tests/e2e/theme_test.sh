#!/usr/bin/env bash
# The welcome screen without a vault, in the light theme; a vault opens in its
# own theme; closing the window ends the program with status 0.
source "$(dirname "$0")/lib.sh"
app=$1
start_xvfb
pixel() { "$QV_XPIXEL" "$1" "$2" "$3"; }

# No vault: the welcome screen on the light editor fill.
"$app" >"$e2e_tmp/out.log" 2>&1 &
app_pid=$!
id=$(wait_for_window '^Quorvel:Zovezu') || fail "no window"
sleep 1.5
[ "$(pixel "$id" 20 20)" = FFFFFF ] || fail "welcome fill is $(pixel "$id" 20 20)"
close_window "$id"
wait_exit 0

# A vault whose settings ask for the dark theme.
vault="$e2e_tmp/dunkel"
mkdir -p "$vault/.quorvel" "$vault/Notizen"
printf '# Nacht\n\nText.\n' > "$vault/Notizen/Nacht.md"
printf '{\n  "theme": "dark"\n}' > "$vault/.quorvel/settings.json"
"$app" "$vault" >"$e2e_tmp/out.log" 2>&1 &
app_pid=$!
id=$(wait_for_window '^Quorvel:Zovezu — ') || fail "no vault window: $(xdotool search --name Quorvel getwindowname %@ 2>/dev/null)"
sleep 1.5
[ "$(pixel "$id" 1400 850)" = 2F3035 ] || fail "dark editor fill is $(pixel "$id" 1400 850)"
[ "$(pixel "$id" 4 850)" = 232428 ] || fail "dark sidebar fill is $(pixel "$id" 4 850)"
close_window "$id"
wait_exit 0
grep -q '"last_vault": "'"$vault"'"' "$XDG_CONFIG_HOME/QuorvelWriter/config.json" || fail "vault not recorded"
echo "1 passed, 0 failed"
