#!/usr/bin/env bash
# Two long notes, each scrolled down with the mouse wheel and then left for the
# other by a click in the note list (held like a person's, and instant, in
# turn): every note opened shows its start, as it did when it was first
# opened, 10 of 10 times.
source "$(dirname "$0")/lib.sh"
app=$1
start_xvfb

vault="$e2e_tmp/vault"
mkdir -p "$vault/Notizen"
for t in A B; do
  { echo "# Lang $t"; for i in $(seq 1 150); do echo "Zeile $i der Notiz $t, mit etwas Text dazu."; echo; done; } \
    > "$vault/Notizen/lang-$t.md"
done
# B above A in the list (newest first).
touch -d '2024-01-01 10:00' "$vault/Notizen/lang-A.md"
touch -d '2024-01-02 10:00' "$vault/Notizen/lang-B.md"
open_note_window "$app" "$vault" "Lang A"

# The list's rows and the editor's text, above the floating toolbar.
row_x=400 row_b=90 row_a=190
editor=(600 60 780 720)
grab() { "$QV_XSHOT" "$id" "$1" "${editor[@]}"; }
# settled FILE: waits until the editor looks the same twice, 0.2 s apart, and keeps that in FILE.
settled() {
  grab "$e2e_tmp/s1.ppm"
  for _ in $(seq 1 25); do
    sleep 0.2
    grab "$e2e_tmp/s2.ppm"
    if cmp -s "$e2e_tmp/s1.ppm" "$e2e_tmp/s2.ppm"; then cp "$e2e_tmp/s2.ppm" "$1"; return 0; fi
    cp "$e2e_tmp/s2.ppm" "$e2e_tmp/s1.ppm"
  done
  fail "the editor does not settle"
}
click() {  # X Y held|instant
  if [ "$3" = held ]; then
    xdotool mousemove --window "$id" "$1" "$2" mousedown 1 sleep 0.08 mouseup 1
  else
    xdotool mousemove --window "$id" "$1" "$2" click 1
  fi
}
scroll_down() {
  xdotool mousemove --window "$id" 900 400
  xdotool click --repeat 15 --delay 20 5
}

settled "$e2e_tmp/top-A.ppm"
click "$row_x" "$row_b" held
sleep 0.5
settled "$e2e_tmp/top-B.ppm"
cmp -s "$e2e_tmp/top-A.ppm" "$e2e_tmp/top-B.ppm" && fail "the click did not open the other note"

shown=0 scrolled=0 open=B
for round in $(seq 1 10); do
  scroll_down
  sleep 0.3
  settled "$e2e_tmp/down.ppm"
  cmp -s "$e2e_tmp/down.ppm" "$e2e_tmp/top-$open.ppm" || scrolled=$((scrolled + 1))
  if [ "$open" = B ]; then open=A y=$row_a; else open=B y=$row_b; fi
  if [ $((round % 2)) = 1 ]; then click "$row_x" "$y" instant; else click "$row_x" "$y" held; fi
  sleep 0.3
  settled "$e2e_tmp/now.ppm"
  if cmp -s "$e2e_tmp/now.ppm" "$e2e_tmp/top-$open.ppm"; then
    shown=$((shown + 1))
  else
    cp "$e2e_tmp/now.ppm" "$e2e_tmp/wrong-$round.ppm"
  fi
done
"$QV_XSHOT" "$id" "$e2e_tmp/last.png"
[ -z "${QV_E2E_SHOT:-}" ] || cp "$e2e_tmp/last.png" "$QV_E2E_SHOT"
echo "$scrolled of 10 notes scrolled down, $shown of 10 opened at their start"
[ "$scrolled" = 10 ] || fail "the wheel scrolled only $scrolled of 10 times"
[ "$shown" = 10 ] || fail "only $shown of 10 notes opened at their start"

close_window "$id"
wait_exit 0
echo "1 passed, 0 failed"
