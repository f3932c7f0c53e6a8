#!/usr/bin/env bash
# Starts the window program itself on a folder as a Wayland client (run it through
# run_under_wayland.sh) and checks that the compositor showed its window (configured it, and the
# program drew into it) and that it scanned the folder: the scan it keeps in its history, read
# back by dorvale-cli, lists the folder's files.
# Usage: dorvale_on_wayland.sh DORVALE DORVALE_CLI
set -euo pipefail
program=$1
cli=$2
[ -n "${WAYLAND_DISPLAY:-}" ] || { echo "dorvale_on_wayland.sh: no WAYLAND_DISPLAY (use run_under_wayland.sh)" >&2; exit 1; }

work=$(mktemp -d)
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

folder="$work/scanned"
mkdir -p "$folder/sub"
printf aaaa >"$folder/a.txt"
head -c 5000 /dev/zero >"$folder/sub/b.bin"

# --runningas: no elevation prompt. Every folder the window writes to is a temporary one.
# WAYLAND_DEBUG logs the protocol, which tells that the window was shown.
HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" \
  WAYLAND_DEBUG=client "$program" "$folder" --runningas >"$work/out.log" 2>"$work/protocol.log" &
app_pid=$!

history="$work/state/dorvale/history"
kept=
for _ in $(seq 300); do
  kept=$(compgen -G "$history/*.dvsnap" | head -n 1 || true)
  [ -n "$kept" ] && break
  kill -0 "$app_pid" 2>/dev/null || { echo "dorvale_on_wayland.sh: the program ended early" >&2; tail -n 20 "$work/protocol.log" >&2; exit 1; }
  sleep 0.1
done
fail() {
  echo "dorvale_on_wayland.sh: $1" >&2
  exit 1
}
[ -n "$kept" ] || fail "no scan was kept in $history within 30 s"

grep -Eq '^\[ *[0-9.]+\] +xdg_toplevel@[0-9]+\.configure\(' "$work/protocol.log" ||
  fail "the compositor never configured a window"
grep -Eq -- '-> wl_surface@[0-9]+\.attach\(wl_buffer@' "$work/protocol.log" || fail "the program never drew its window"
grep -Eq -- '-> xdg_toplevel@[0-9]+\.set_title\("Dorvale' "$work/protocol.log" || fail "no window titled Dorvale"

table=$("$cli" scan "$kept" --format=csv --no-progress)
for row in "$folder/a.txt,file,4," "$folder/sub/b.bin,file,5000,"; do
  grep -Fq "$row" <<<"$table" || fail "the kept scan lacks $row:
$table"
done
echo "dorvale_on_wayland.sh: shown and scanned"
