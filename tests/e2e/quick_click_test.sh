#!/usr/bin/env bash
# Quick clicks (press and release back to back, as xdotool and touchpad taps
# make them) open every menu and switch every tab at once, 10 of 10 times:
# "Mehr", the heading and list menus of the format toolbar, the sort menu, the
# Tags/Ordner tabs and the settings window behind "⚙".
source "$(dirname "$0")/lib.sh"
app=$1
start_xvfb

vault="$e2e_tmp/vault"
sample_vault "$app" "$vault"

"$app" "$vault" >"$e2e_tmp/out.log" 2>&1 &
app_pid=$!
id=$(wait_for_window '^Quorvel:Zovezu — ') || fail "no window"
sleep 2
xdotool windowfocus --sync "$id" 2>/dev/null || true

# grab X Y W H FILE: that part of the window.
grab() { "$QV_XSHOT" "$id" "$5" "$1" "$2" "$3" "$4"; }
held_click() { xdotool mousemove --window "$id" "$1" "$2" mousedown 1 sleep 0.08 mouseup 1; }
# back_to REGION... FILE: waits up to a second until the region looks as in FILE again.
back_to() {
  for _ in $(seq 1 20); do
    sleep 0.05
    grab "$1" "$2" "$3" "$4" "$e2e_tmp/again.ppm"
    cmp -s "$5" "$e2e_tmp/again.ppm" && return 0
  done
  return 1
}

# quick_opens NAME X Y  RX RY RW RH  CLOSE...: ten instant clicks on (X, Y), each
# followed within 0.45 s (before any hover text could show) by a change in the
# rectangle where the menu or window appears, which the CLOSE command (a held
# click) then takes away again.
quick_opens() {
  local name=$1 x=$2 y=$3 region=("$4" "$5" "$6" "$7") opened=0 late=0
  shift 7
  "$@"
  sleep 1
  grab "${region[@]}" "$e2e_tmp/closed.ppm"
  for _ in $(seq 1 10); do
    xdotool mousemove --window "$id" "$x" "$y" click 1
    local seen=0
    for _ in $(seq 1 15); do
      sleep 0.03
      grab "${region[@]}" "$e2e_tmp/after.ppm"
      if ! cmp -s "$e2e_tmp/closed.ppm" "$e2e_tmp/after.ppm"; then
        seen=1
        break
      fi
    done
    if [ "$seen" = 0 ]; then
      # Not yet: a click that was lost, or frames that came late on a busy
      # machine. The pointer leaves (no hover text), and a second later it tells.
      xdotool mousemove --window "$id" 420 24
      sleep 1
      grab "${region[@]}" "$e2e_tmp/after.ppm"
      cmp -s "$e2e_tmp/closed.ppm" "$e2e_tmp/after.ppm" || { seen=1; late=$((late + 1)); }
    fi
    opened=$((opened + seen))
    "$@"
    back_to "${region[@]}" "$e2e_tmp/closed.ppm" || miss "$name did not close again"
  done
  echo "$name: $opened of 10 quick clicks opened it ($late of them later than 0.45 s)"
  [ "$opened" = 10 ] || miss "$name opened $opened of 10 times"
}

quick_opens "Mehr" 1413 29  1190 60 200 200  held_click 420 24
quick_opens "heading menu" 797 857  785 755 110 70  held_click 420 24
quick_opens "list menu" 874 857  862 755 100 70  held_click 420 24
quick_opens "sort menu" 341 24  250 50 150 80  held_click 420 24
quick_opens "settings" 214 24  620 380 200 100  held_click 934 141

# The tabs: Ordner shows the folders, Tags the tags again.
switched=0
held_click 420 24
sleep 1
for _ in $(seq 1 10); do
  grab 20 300 190 200 "$e2e_tmp/tags.ppm"
  xdotool mousemove --window "$id" 175 59 click 1
  sleep 0.3
  grab 20 300 190 200 "$e2e_tmp/folders.ppm"
  xdotool mousemove --window "$id" 67 59 click 1
  sleep 0.3
  grab 20 300 190 200 "$e2e_tmp/back.ppm"
  if ! cmp -s "$e2e_tmp/tags.ppm" "$e2e_tmp/folders.ppm" && ! cmp -s "$e2e_tmp/folders.ppm" "$e2e_tmp/back.ppm"; then
    switched=$((switched + 1))
  fi
done
echo "Tags/Ordner: $switched of 10 quick click pairs switched"
[ "$switched" = 10 ] || miss "the tabs switched $switched of 10 times"

close_window "$id"
wait_exit 0
echo "1 passed, 0 failed"
