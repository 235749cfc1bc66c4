#!/usr/bin/env bash
# Closing the window right after typing: the exit hook writes the edit, and
# renames the open note after its new title.
source "$(dirname "$0")/lib.sh"
app=$1
start_xvfb

vault="$e2e_tmp/vault"
mkdir -p "$vault/Notizen" "$vault/.quorvel"
# Without the properties panel, the heading is the first row of the column.
printf '{\n  "frontmatter_mode": "hidden"\n}' > "$vault/.quorvel/settings.json"
printf '# Alt\n\nText.\n' > "$vault/Notizen/Alt.md"
printf '# Zweite\n' > "$vault/Notizen/Zweite.md"
open_note_window "$app" "$vault" Alt
# The heading row of the editor column: type at its end.
xdotool mousemove --window "$id" 1000 81 click 1
sleep 0.8
xdotool key --clearmodifiers End
sleep 0.3
xdotool type --delay 30 "er Titel"
sleep 0.3
close_window "$id"
wait_exit 0
[ ! -e "$vault/Notizen/Alt.md" ] || fail "not renamed: $(ls "$vault/Notizen")"
[ -f "$vault/Notizen/Alter Titel.md" ] || fail "files: $(ls "$vault/Notizen")"
[ "$(cat "$vault/Notizen/Alter Titel.md")" = "$(printf '# Alter Titel\n\nText.')" ] || fail "content: $(cat "$vault/Notizen/Alter Titel.md")"
[ "$(cat "$vault/Notizen/Zweite.md")" = "# Zweite" ] || fail "other note changed"
echo "1 passed, 0 failed"
