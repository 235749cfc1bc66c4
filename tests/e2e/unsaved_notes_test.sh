#!/usr/bin/env bash
# A note that cannot be written: the editor says so, closing the window keeps
# it open with the list of such notes until the note is written; a SIGTERM
# puts the text into the recovery folder, and the next start says so.
source "$(dirname "$0")/lib.sh"
app=$1
start_xvfb
pixel() { "$QV_XPIXEL" "$1" "$2" "$3"; }
shots="${QV_E2E_SHOTS:-$e2e_tmp}"

vault="$e2e_tmp/vault"
note="$vault/Notizen/Fest.md"
mkdir -p "$vault/Notizen" "$vault/.quorvel"
printf '{\n  "frontmatter_mode": "hidden"\n}' > "$vault/.quorvel/settings.json"
printf '# Fest\n\nErster Absatz.\n' > "$note"
printf '# Zweite\n' > "$vault/Notizen/Zweite.md"
# Unwritable: immutable for root (whom permissions do not bind), else read-only.
lock() {
  if [ "$(id -u)" = 0 ]; then chattr +i "$note" "$vault/Notizen"; else chmod 444 "$note"; chmod 555 "$vault/Notizen"; fi
}
unlock() {
  if [ "$(id -u)" = 0 ]; then chattr -i "$note" "$vault/Notizen"; else chmod 755 "$vault/Notizen"; chmod 644 "$note"; fi
}
trap 'unlock 2>/dev/null || true; cleanup' EXIT

start_app() { open_note_window "$app" "$vault" Fest; }
# A click held 80 ms, as a hand does it.
held_click() {
  xdotool mousemove --window "$id" "$1" "$2" mousedown 1
  sleep 0.08
  xdotool mouseup 1
}

# 1. The notice in the editor while the note cannot be saved.
lock
start_app
held_click 1000 142  # right of the paragraph's end
sleep 0.5
xdotool type --delay 15 "Hallo Welt"
sleep 2
"$QV_XSHOT" "$id" "$shots/unsaved-notice.png"
[ "$(pixel "$id" 1300 80)" = FBF1A0 ] || fail "no notice: $(pixel "$id" 1300 80)"

# 2. Closing keeps the window open with the list.
close_window "$id"
sleep 1
kill -0 "$app_pid" 2>/dev/null || fail "the window closed with an unwritable note"
"$QV_XSHOT" "$id" "$shots/unsaved-dialog.png"
# "Erneut versuchen" while the note is still unwritable: held, then instant.
held_click 584 517
sleep 0.5
xdotool mousemove --window "$id" 584 517 click 1
sleep 0.5
kill -0 "$app_pid" 2>/dev/null || fail "a failed retry closed the window"
# Writable again: the next save writes the note, and the window closes as asked.
unlock
wait_exit 0
grep -q 'Erster Absatz.Hallo Welt' "$note" || fail "note: $(cat "$note")"

# 3. SIGTERM with the note unwritable: the recovery folder gets the text.
lock
start_app
held_click 1000 142
sleep 0.5
xdotool type --delay 15 "Gerettet"
sleep 1.5
kill -TERM "$app_pid"
wait_exit 0
unlock
recovered="$HOME/.local/share/QuorvelWriter/Wiederhergestellt/Fest.md"
[ -f "$recovered" ] || fail "nothing recovered: $(ls -R "$HOME/.local/share" 2>&1)"
grep -q 'Hallo WeltGerettet' "$recovered" || fail "recovered: $(cat "$recovered")"
grep -q 'Gerettet' "$note" && fail "the note was written after all"

# 4. The next start tells of it in a toast.
start_app
"$QV_XSHOT" "$id" "$shots/recovered-toast.png"
[ "$(pixel "$id" 720 15)" = 282828 ] || fail "no toast: $(pixel "$id" 720 15)"
close_window "$id"
wait_exit 0
echo "1 passed, 0 failed"
