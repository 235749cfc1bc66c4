#!/usr/bin/env bash
# Clicks into the gaps between blocks of the sample's "Programmieren 101 -
# Python" (above its code block, between the code and the list, and below the
# note), held like a person's and instant, each followed at once by fast typing:
# every character arrives in the note, where the click was, 0 bytes lost.
source "$(dirname "$0")/lib.sh"
app=$1
start_xvfb

vault="$e2e_tmp/vault"
sample_vault "$app" "$vault"
sed -i 's/"frontmatter_mode": "table"/"frontmatter_mode": "hidden"/' "$vault/.quorvel/settings.json"
note="$vault/Notizen/Programmieren 101 - Python.md"
[ -f "$note" ] || fail "no sample note"
cp "$note" "$e2e_tmp/before.md"
open_note_window "$app" "$vault" "Programmieren 101 - Python"

# Long enough that a dropped run of keys shows.
text=$(printf 'Lueckenklick%s ' $(seq 1 16))
click() {  # X Y held|instant
  if [ "$3" = held ]; then
    xdotool mousemove --window "$id" "$1" "$2" mousedown 1 sleep 0.08 mouseup 1
  else
    xdotool mousemove --window "$id" "$1" "$2" click 1
  fi
}
# From the bottom up, so that what is typed moves no gap still to be clicked:
# far below the note (instant), between the code frame and the list (instant),
# between the paragraph and the code frame (held).
for spot in "900 700 instant C" "900 268 instant B" "900 184 held A"; do
  set -- $spot
  click "$1" "$2" "$3"
  xdotool type --delay 4 "$4$text"
done
for _ in $(seq 1 50); do
  sleep 0.2
  [ "$(grep -c 'Lueckenklick16' "$note" || true)" = 3 ] && break
done
sleep 1.3
"$QV_XSHOT" "$id" "$e2e_tmp/after.png"
# Each run on the empty line the click was nearest: after the paragraph, after
# the code's closing fence, at the end.
{
  awk -v t="$text" '
    $0 == "" && prev ~ /^Python ist/ { $0 = "A" t }
    $0 == "" && prev == "```" { $0 = "B" t }
    { print; prev = $0 }' "$e2e_tmp/before.md"
  printf 'C%s' "$text"
} > "$e2e_tmp/expected.md"
typed=$(( 3 * (${#text} + 1) ))
got=$(( $(wc -c < "$note") - $(wc -c < "$e2e_tmp/before.md") ))
echo "3 clicks, $typed bytes typed, $((typed - got)) bytes lost"
cmp -s "$e2e_tmp/expected.md" "$note" || fail "typing lost or misplaced: $(diff "$e2e_tmp/expected.md" "$note" || true)"

close_window "$id"
wait_exit 0
echo "1 passed, 0 failed"
