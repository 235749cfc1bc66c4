#!/usr/bin/env bash
# The system's folder dialog belongs to the main window: it is transient for
# it (a window manager keeps it in front of it) and centred on it. What it
# chose is then told in a toast of its own full time, however long the user
# took in the dialog.
source "$(dirname "$0")/lib.sh"
app=$1
start_xvfb
pixel() { "$QV_XPIXEL" "$1" "$2" "$3"; }
# centre ID: the window's centre on the screen, "X Y".
centre() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{printf "%d %d\n", x + w / 2, y + h / 2}'
}

vault="$e2e_tmp/Zweiter"
mkdir -p "$vault"
"$app" >"$e2e_tmp/out.log" 2>&1 &
app_pid=$!
id=$(wait_for_window '^Quorvel:Zovezu') || fail "no window"
sleep 1.5
xdotool windowfocus --sync "$id" 2>/dev/null || true

# "Ordner als Vault öffnen / anlegen…" on the welcome screen.
xdotool mousemove --window "$id" 720 286 mousedown 1 sleep 0.08 mouseup 1
dialog=$(wait_for_window '^Ordner als Vault öffnen oder neu anlegen$' 10) || fail "no folder dialog"
sleep 0.5
owner=$(xprop -id "$dialog" WM_TRANSIENT_FOR | awk '/window id/{print $NF}')
[ -n "$owner" ] || fail "the dialog is not transient for any window"
[ "$((owner))" = "$id" ] || fail "the dialog is transient for $owner, not for the main window $id"
read -r mx my < <(centre "$id")
read -r dx dy < <(centre "$dialog")
echo "main window centre $mx $my, dialog centre $dx $dy"
[ $(( (dx - mx) * (dx - mx) + (dy - my) * (dy - my) )) -le 100 ] || fail "the dialog is not centred on the main window"

# Some seconds in the dialog, then the folder is typed and taken.
sleep 4
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
# Out of "Recent" (where a typed path is not taken) into the home folder,
# then the path into the location field.
xdotool key alt+Home
sleep 0.5
xdotool key --delay 80 ctrl+l
xdotool type --delay 20 "$vault/"
sleep 0.3
xdotool key Return
for _ in $(seq 1 50); do xdotool getwindowname "$id" | grep -q ' — Zweiter$' && break; sleep 0.1; done
xdotool getwindowname "$id" | grep -q ' — Zweiter$' || fail "the vault did not open: $(xdotool getwindowname "$id")"
sleep 0.5
# The toast "Vault „Zweiter“ geöffnet" at the top centre: its dark frame.
"$QV_XSHOT" "$id" "$e2e_tmp/toast.png" 520 0 400 60
[ "$(pixel "$id" 720 15)" = 282828 ] || fail "no toast after the dialog (pixel $(pixel "$id" 720 15))"
sleep 3.5
[ "$(pixel "$id" 720 15)" != 282828 ] || fail "the toast stayed longer than its time"

close_window "$id"
wait_exit 0
echo "1 passed, 0 failed"
