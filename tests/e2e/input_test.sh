#!/usr/bin/env bash
# Typing as fast as xdotool can into the open note: no modifier, key or
# character is lost or reordered. Strg+End right after a click into a wrapped
# paragraph goes to the end of the text (not of the clicked row); Umschalt+Left
# selects, as a chord and held; words with umlauts come through whole while
# xdotool remaps a spare key code for every character the layout lacks.
#
# With --without-record the display server lacks the testing extensions (RECORD
# comes only with XTEST), and only the umlaut words are typed, as sent events.
source "$(dirname "$0")/lib.sh"
app=$1
without_record=0
if [ "${2:-}" = --without-record ]; then without_record=1; start_xvfb -tst; else start_xvfb; fi

vault="$e2e_tmp/vault"
mkdir -p "$vault/.quorvel" "$vault/Notizen"
paragraph="Ein langer Absatz, der über mehrere Zeilen umbricht: Eisbären leben auf dem Meereis und verbinden enorme Stärke mit großer Ausdauer, sie schwimmen stundenlang durch eiskaltes Wasser und riechen eine Robbe noch aus vielen Kilometern Entfernung; mehr über ihren Lebensraum steht im Artikel über die Arktis, den man in Ruhe lesen sollte."
printf '# Tippen\n\n%s\n' "$paragraph" > "$vault/Notizen/Tippen.md"
printf '{\n  "frontmatter_mode": "hidden"\n}' > "$vault/.quorvel/settings.json"

QUORVEL_OPEN_NOTE=Tippen "$app" "$vault" >"$e2e_tmp/out.log" 2>&1 &
app_pid=$!
id=$(wait_for_window '^Quorvel:Zovezu — ') || fail "no window"
sleep 1.5
xdotool windowfocus --sync "$id" 2>/dev/null || true

# The text after the paragraph (the note's end), once the autosave has written
# it with the last thing typed (UNTIL); the paragraph itself stays as it was.
saved() {
  for _ in $(seq 1 100); do
    sleep 0.2
    [[ "$(tail -c 40 "$vault/Notizen/Tippen.md")" == *"$1" ]] && break
  done
  sleep 1.2  # nothing further comes
  [ "$(sed -n '3p' "$vault/Notizen/Tippen.md")" = "$paragraph" ] || misplaced_into_paragraph=1
  sed -n '4,$p' "$vault/Notizen/Tippen.md"
}
misplaced_into_paragraph=0

if [ "$without_record" = 0 ]; then
# 30 times: an instant click into the paragraph's first row, a pause of
# 50 to 200 ms, Strg+End and a marker, which belongs at the end of the text
# (on the empty last line after the paragraph).
for i in $(seq -w 1 30); do
  xdotool mousemove --window "$id" $((650 + 10#$i * 7)) 142 click 1
  sleep "0.$(printf '%03d' $((50 + (10#$i * 53) % 151)))"
  xdotool key ctrl+End
  xdotool type "q$i"
done
line=$(saved q30)
misplaced=0
for i in $(seq -w 1 30); do
  case "$line" in *"q$i"*) ;; *) misplaced=$((misplaced + 1)) ;; esac
done
echo "ctrl+End: $misplaced of 30 misplaced"
[ "$misplaced" = 0 ] || miss "Strg+End misplaced $misplaced of 30 times: $(cat "$vault/Notizen/Tippen.md")"
[ "$line" = "$(for i in $(seq -w 1 30); do printf 'q%s' "$i"; done)" ] || miss "markers out of order: $line"

# Umschalt+Left selects the last character, which the next one replaces:
# 15 chords in one go, then 5 with Umschalt held around a separate key press.
xdotool key ctrl+End
for i in $(seq -w 1 15); do
  xdotool type "s${i}ab"
  xdotool key shift+Left
  xdotool type "X"
done
for i in $(seq -w 16 20); do
  xdotool type "s${i}ab"
  xdotool keydown shift sleep 0.08 key Left sleep 0.08 keyup shift
  xdotool type "X"
done
line=$(saved X)
lost=0
for i in $(seq -w 1 20); do
  case "$line" in *"s${i}aX"*) ;; *) lost=$((lost + 1)) ;; esac
done
echo "shift+Left: $lost of 20 lost"
[ "$lost" = 0 ] || miss "Umschalt lost $lost of 20 times: $line"
fi

# 40 words whose ü and ß the US layout lacks: xdotool, at its own speed, maps
# each to a spare key code just before its key press and unmaps it 3 ms later.
# Without the extensions the key is looked up when its press arrives, which
# needs the mapping to stay a little longer: 20 ms after the press.
words=" $(for _ in $(seq 1 40); do printf 'Grüße '; done)"
if [ "$without_record" = 0 ]; then
  xdotool type "$words"
else
  "$QV_XSENDTYPE" "$id" 650 142 20 "$words"
fi
line=$(saved "Grüße ")
intact=$(grep -o 'Grüße' <<< "$line" | wc -l || true)
echo "keymap changes: $intact of 40 words intact"
[ "$intact" = 40 ] || miss "$(( 40 - intact )) of 40 words damaged: $line"
[[ "$line" == *"$(for _ in $(seq 1 40); do printf ' Grüße'; done) " ]] || miss "words out of order: $line"

[ "$misplaced_into_paragraph" = 0 ] || miss "the paragraph changed: $(cat "$vault/Notizen/Tippen.md")"
close_window "$id"
wait_exit 0
echo "1 passed, 0 failed"
