#!/usr/bin/env bash
# Screenshot mode: the sample vault in a private folder, the picture in the format
# its extension names, one result line, a normal close with status 0.
source "$(dirname "$0")/lib.sh"
app=$1
start_xvfb

out="$e2e_tmp/neu/tief/bild.png"
"$app" --screenshot="$out" >"$e2e_tmp/stdout" 2>"$e2e_tmp/stderr" || fail "exit status $?"
grep -qx "Screenshot gespeichert: $out" "$e2e_tmp/stdout" || fail "stdout: $(cat "$e2e_tmp/stdout")"
file "$out" | grep -q 'PNG image data, 1440 x 900' || fail "$(file "$out")"
vault=$(find "$TMPDIR" -maxdepth 2 -name quorvel-writer-screenshot-vault -type d | head -n 1)
[ -n "$vault" ] || fail "no screenshot vault in TMPDIR"
[ "$(stat -c %a "$(dirname "$vault")")" = 700 ] || fail "vault parent is not private"
[ -f "$vault/Notizen/Mermaid-Beispiele.md" ] || fail "sample vault not written"
# A leftover vault is replaced by a fresh one.
echo "verändert" > "$vault/Notizen/Mermaid-Beispiele.md"
"$app" --screenshot "$e2e_tmp/b.jpg" >"$e2e_tmp/stdout" 2>"$e2e_tmp/stderr" || fail "exit status $?"
file "$e2e_tmp/b.jpg" | grep -q 'JPEG image data' || fail "$(file "$e2e_tmp/b.jpg")"
[ "$(wc -c < "$vault/Notizen/Mermaid-Beispiele.md")" = 1074 ] || fail "old vault was kept"
# No known format: the failure line, and still status 0.
"$app" --screenshot="$e2e_tmp/c.xyz" >"$e2e_tmp/stdout" 2>"$e2e_tmp/stderr" || fail "exit status $?"
grep -q '^Screenshot konnte nicht gespeichert werden: ' "$e2e_tmp/stderr" || fail "stderr: $(cat "$e2e_tmp/stderr")"
[ ! -s "$e2e_tmp/stdout" ] || fail "stdout: $(cat "$e2e_tmp/stdout")"
# A folder on the command line is still recorded, but the sample vault is photographed.
"$app" /wo/anders --screenshot="$e2e_tmp/d.png" >/dev/null 2>&1 || fail "exit status $?"
grep -q '"last_vault": "/wo/anders"' "$XDG_CONFIG_HOME/QuorvelWriter/config.json" || fail "vault not recorded"
echo "1 passed, 0 failed"
