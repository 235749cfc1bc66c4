# Shared by the end-to-end tests: a private Xvfb display, a private HOME and
# config folder, and small assertions.
set -euo pipefail

e2e_tmp=$(mktemp -d "${TMPDIR:-/tmp}/qv-e2e-XXXXXX")
export HOME="$e2e_tmp/home" XDG_CONFIG_HOME="$e2e_tmp/config" TMPDIR="$e2e_tmp/tmp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$TMPDIR"
xvfb_pid=
app_pid=

cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$e2e_tmp"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

start_xvfb() {
  exec 5> >(cat > "$e2e_tmp/display")
  Xvfb -displayfd 5 -screen 0 1600x1000x24 -nolisten tcp >"$e2e_tmp/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$e2e_tmp/display" ] && break
    sleep 0.05
  done
  [ -s "$e2e_tmp/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(tr -d '\n' < "$e2e_tmp/display")"
  export LIBGL_ALWAYS_SOFTWARE=1
}

# wait_for_window REGEX [SECONDS]: prints the window id.
wait_for_window() {
  local id
  for _ in $(seq 1 $(( ${2:-20} * 10 ))); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# open_note_window APP VAULT TITLE: starts the program on the vault with the
# note of that title open; sets app_pid and id once the vault is shown and the
# window has the keyboard focus.
open_note_window() {
  QUORVEL_OPEN_NOTE=$3 "$1" "$2" >"$e2e_tmp/out.log" 2>&1 &
  app_pid=$!
  id=$(wait_for_window '^Quorvel:Zovezu') || fail "no window"
  # The title carries the vault name once the first frames have run.
  for _ in $(seq 1 100); do xdotool getwindowname "$id" | grep -q ' — ' && break; sleep 0.1; done
  sleep 1
  xdotool windowfocus --sync "$id" 2>/dev/null || true
}

# close_window ID: the close request a window manager sends.
close_window() { "$QV_XCLOSE" "$1"; }

# wait_exit STATUS: the app ends within ten seconds with that status.
wait_exit() {
  local rc
  for _ in $(seq 1 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end"
  set +e; wait "$app_pid"; rc=$?; set -e
  app_pid=
  [ "$rc" -eq "$1" ] || fail "exit status $rc, expected $1"
}
