# Shared by the end-to-end tests: a private Xvfb display, a private HOME and
# config folder, and small assertions.
set -euo pipefail

e2e_tmp=$(mktemp -d "${TMPDIR:-/tmp}/qv-e2e-XXXXXX")
export HOME="$e2e_tmp/home" XDG_CONFIG_HOME="$e2e_tmp/config" TMPDIR="$e2e_tmp/tmp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$TMPDIR"
xvfb_pid=
app_pid=

cleanup() {
  # The program ends on its signal (it saves first) before its display goes.
  if [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; then
    for _ in $(seq 1 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$e2e_tmp"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# A measured count that is not what it must be; with QV_E2E_REPORT_ONLY set
# (measuring an older build) the test reports it and goes on.
miss() { if [ -n "${QV_E2E_REPORT_ONLY:-}" ]; then echo "(short: $*)"; else fail "$*"; fi; }

# A private display. Its number is drawn at random from a high range rather
# than found by -displayfd, which starts at :0 and, on a machine whose /tmp is
# shared with other containers, can take over (and unlink) another one's display.
# Arguments go to Xvfb (e.g. -extension NAME to run without one).
start_xvfb() {
  local n
  for _ in $(seq 1 20); do
    n=$(( 1000 + RANDOM % 50000 ))
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp "$@" >"$e2e_tmp/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
      [ -S "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.05
    done
    if [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
      export DISPLAY=":$n"
      export LIBGL_ALWAYS_SOFTWARE=1
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  done
  fail "Xvfb did not start"
}

# sample_vault APP DEST: the sample vault, as screenshot mode writes it, copied to DEST.
sample_vault() {
  "$1" --screenshot="$e2e_tmp/sample-shot.png" >/dev/null 2>&1 || fail "screenshot run: exit status $?"
  local sample
  sample=$(find "$TMPDIR" -maxdepth 2 -name quorvel-writer-screenshot-vault -type d | head -n 1)
  [ -n "$sample" ] || fail "no sample vault"
  cp -a "$sample" "$2"
}

# wait_for_window REGEX [SECONDS]: prints the window id.
wait_for_window() {
  local id
  for _ in $(seq 1 $(( ${2:-20} * 10 ))); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  # What the program said, for the failure that follows.
  { echo "no window after ${2:-20} s on $DISPLAY; the program's output:"; tail -n 20 "$e2e_tmp/out.log"; } >&2 2>/dev/null || true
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
