#!/usr/bin/env bash
# Runs COMMAND as a client of a Wayland compositor of its own (weston's headless back end, its
# desktop shell managing the windows) on Qt's wayland platform. Exits 77 (skipped) when weston
# or Qt's Wayland platform plugin is missing, except under CI=true, where that is a failure.
# Usage: run_under_wayland.sh COMMAND [ARGS...]
#
# In CI this runs as root without a seat, logind or a GPU: the headless back end needs none of
# them (no --tty, no weston-launch, no DRM device) and weston starts as root as it is. It only
# wants XDG_RUNTIME_DIR to be a folder of its own user with mode 0700, so it gets a fresh one,
# and its own socket name there, so it never meets a desktop's compositor. --idle-time=0 keeps
# the shell from locking the idle screen, which would hide the window.
set -euo pipefail
missing() {
  echo "run_under_wayland.sh: $1 is missing (scripts/install-deps.sh test)" >&2
  [ "${CI:-}" = true ] && exit 1
  exit 77
}
command -v weston >/dev/null || missing weston
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
compgen -G "$plugins/platforms/libqwayland-*.so" >/dev/null || missing "Qt's Wayland platform plugin (qt6-wayland)"

runtime=$(mktemp -d)
chmod 700 "$runtime"
weston_pid=
cleanup() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

socket=wayland-dorvale-test
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket="$socket" --width=1400 --height=900 \
  --idle-time=0 --log="$runtime/weston.log" >/dev/null 2>&1 &
weston_pid=$!
# The socket is there once weston listens; its shell may still be starting, which clients wait for.
for _ in $(seq 100); do [ -S "$runtime/$socket" ] && break; sleep 0.1; done
if [ ! -S "$runtime/$socket" ]; then
  echo "run_under_wayland.sh: weston did not start:" >&2
  cat "$runtime/weston.log" >&2 || true
  exit 1
fi

env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$@"
