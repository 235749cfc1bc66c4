#!/usr/bin/env bash
# Typing into the open note: one second after the last key the file on disk holds
# exactly the typed text more, and nothing else changed.
source "$(dirname "$0")/lib.sh"
app=$1
start_xvfb

# The sample vault, written by screenshot mode, copied to a folder of our own.
vault="$e2e_tmp/vault"
sample_vault "$app" "$vault"
printf '# Tippen\n\nErster Absatz mit **fett**.\n' > "$vault/Notizen/Tippen.md"
# Without the properties panel the note's first row is the column's first row.
sed -i 's/"frontmatter_mode": "table"/"frontmatter_mode": "hidden"/' "$vault/.quorvel/settings.json"
grep -q '"frontmatter_mode": "hidden"' "$vault/.quorvel/settings.json" || fail "settings not changed"
before="$e2e_tmp/before"
cp -r "$vault" "$before"

QUORVEL_OPEN_NOTE=Tippen "$app" "$vault" >"$e2e_tmp/out.log" 2>&1 &
app_pid=$!
id=$(wait_for_window '^Quorvel:Zovezu') || fail "no window"
# The title carries the vault name once the first frames have run.
for _ in $(seq 1 100); do xdotool getwindowname "$id" | grep -q ' — ' && break; sleep 0.1; done
sleep 1
# Nothing is written while the note is only looked at.
diff -r "$before" "$vault" >/dev/null || fail "opening wrote files: $(diff -rq "$before" "$vault")"

xdotool windowfocus --sync "$id" 2>/dev/null || true
# A click right of the paragraph's end puts the caret after its last character.
xdotool mousemove --window "$id" 1000 142 click 1
sleep 1.5
xdotool type --delay 30 "Hallo Welt"
sleep 0.4
changed=$(diff -rq "$before" "$vault" | grep -c . || true)
[ "$changed" = 0 ] || fail "written before the second was up"
sleep 1.5

# Exactly the open note changed, by the typed text after the paragraph.
mapfile -t files < <(cd "$vault" && find . -name '*.md' -newer "$before" -type f)
[ "${files[*]:-}" = "./Notizen/Tippen.md" ] || fail "changed notes: ${files[*]:-none}; $(diff -rq "$before" "$vault" || true)"
f=${files[0]}
sed 's/\*\*fett\*\*\.$/**fett**.Hallo Welt/' "$before/$f" > "$e2e_tmp/expected"
cmp -s "$e2e_tmp/expected" "$vault/$f" || fail "$f: $(diff "$before/$f" "$vault/$f" | cat -A)"

close_window "$id"
wait_exit 0
echo "1 passed, 0 failed"
