#!/usr/bin/env bash
# Runs COMMAND on a display of its own (Xvfb) whose windows openbox manages, so that window
# activation comes from a window manager as on a desktop. Exits 77 (skipped) when Xvfb or
# openbox is missing, except under CI=true, where that is a failure.
# Usage: run_under_window_manager.sh COMMAND [ARGS...]
set -euo pipefail
for tool in Xvfb openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "run_under_window_manager.sh: $tool is missing (scripts/install-deps.sh test)" >&2
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done

work=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number, chosen by Xvfb itself and written to a file once it is ready.
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=$(cat "$work/display")
[ -n "$display" ] || { echo "run_under_window_manager.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

# openbox runs its startup command once it manages the screen.
HOME="$work" XDG_CONFIG_HOME="$work/config" openbox --startup "touch $work/managed" >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 100); do [ -e "$work/managed" ] && break; sleep 0.1; done
[ -e "$work/managed" ] || { echo "run_under_window_manager.sh: openbox did not start" >&2; exit 1; }

QT_QPA_PLATFORM=xcb "$@"
