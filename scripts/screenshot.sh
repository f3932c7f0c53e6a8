#!/usr/bin/env bash
# Starts the window under Xvfb on a real scan of FOLDER and saves a screenshot as OUT; fails
# when the treemap at the bottom of the picture is still blank.
# Usage: scripts/screenshot.sh [FOLDER] [OUT.png]     (defaults: /usr/share, docs/screenshot.png)
# Environment: DORVALE (the program, default build/app/dorvale), WAIT (seconds the scan may take, default 8).
# Exits with 77 when Xvfb or ImageMagick's import is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-/usr/share}
out=${2:-docs/screenshot.png}
program=${DORVALE:-build/app/dorvale}
wait_seconds=${WAIT:-8}
for tool in Xvfb import; do
  command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is missing (scripts/install-deps.sh test)" >&2; exit 77; }
done
[ -x "$program" ] || { echo "screenshot.sh: build the program first ($program)" >&2; exit 1; }
mkdir -p "$(dirname "$out")"

work=$(mktemp -d)
app_pid=
xvfb_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number, chosen by Xvfb itself and written to a file once it is ready.
Xvfb -displayfd 3 -screen 0 1400x800x24 -br -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=$(cat "$work/display")
[ -n "$display" ] || { echo "screenshot.sh: Xvfb did not start" >&2; exit 1; }

# --runningas: a screenshot must not stop at an elevation prompt. The window writes its
# file-manager integration into the data home, which here is a temporary one.
DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" "$program" "$folder" --runningas >/dev/null 2>&1 &
app_pid=$!
sleep "$wait_seconds"
kill -0 "$app_pid" 2>/dev/null || { echo "screenshot.sh: the program ended early" >&2; exit 1; }
DISPLAY=":$display" import -window root -trim +repage "$out"
# A drawn treemap shades every cushion: its band holds hundreds of colours, a blank one a few.
colours=$(convert "$out" -gravity south -crop 100%x25%+0+30 +repage -format %k info:)
[ "$colours" -ge "${MIN_MAP_COLOURS:-200}" ] ||
  { echo "screenshot.sh: the treemap looks blank ($colours colours at the bottom of $out)" >&2; exit 1; }
echo "$out"
