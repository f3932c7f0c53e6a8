#!/usr/bin/env bash
# The window's read of a generated MFT dump against `dorvale-cli scan` of the same dump, and
# the longest time the window's thread does not answer during that scan (offscreen platform).
#
# Usage: bench/window/window_scan_bench.sh [--records=N] [--dir=DIR] [--runs=N] [--cpus=LIST]
#   --records  records in the dump (default 1000000)
#   --dir      keep the dump in DIR and reuse it (default: a temporary folder, removed at the end)
#   --runs     runs of each program (default 5)
#   --cpus     run both under `taskset -c LIST` (for example 0,1)
# Needs a build with -DDORVALE_BENCH=ON (DORVALE_BENCH_BUILD, default ./build). Prints figures;
# asserts nothing.
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="${DORVALE_BENCH_BUILD:-$repo/build}"
records=1000000
runs=5
dir=""
cpus=""

for arg in "$@"; do
  case "$arg" in
    --records=*) records="${arg#--records=}" ;;
    --dir=*) dir="${arg#--dir=}" ;;
    --runs=*) runs="${arg#--runs=}" ;;
    --cpus=*) cpus="${arg#--cpus=}" ;;
    *) echo "usage: $0 [--records=N] [--dir=DIR] [--runs=N] [--cpus=LIST]" >&2; exit 2 ;;
  esac
done
[[ "$records" =~ ^[1-9][0-9]*$ ]] || { echo "--records needs a positive number" >&2; exit 2; }
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "--runs needs a positive number" >&2; exit 2; }
[[ -z "$cpus" || "$cpus" =~ ^[0-9]+([,-][0-9]+)*$ ]] || { echo "--cpus needs a CPU list" >&2; exit 2; }

cmake --build "$build" -j 4 --target dorvale-cli make-mft-dump bench_window_scan > /dev/null
if [ -z "$dir" ]; then
  dir="$(mktemp -d "${TMPDIR:-/tmp}/dorvale-window-bench.XXXXXX")"
  trap 'rm -rf "$dir"' EXIT
fi
mkdir -p "$dir"
dump="$dir/bench-$records.mft"
[ -s "$dump" ] || "$build/bench/make-mft-dump" "$dump" --records="$records" 2> "$dump.counts"
cat "$dump" > /dev/null  # warm the page cache

pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "Machine: $(nproc) cores${cpus:+, pinned to CPUs $cpus}; $records records; load $(cut -d' ' -f1-3 /proc/loadavg)"
cli_wall="$dir/cli-wall.txt"
cli_read="$dir/cli-read.txt"
: > "$cli_wall"
: > "$cli_read"
: > "$dir/cli-rss.txt"
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "${pin[@]}" /usr/bin/time -f %M -a -o "$dir/cli-rss.txt" \
    "$build/cli/dorvale-cli" scan "$dump" --format=summary --no-progress > "$dir/cli.txt"
  echo $(( ($(date +%s%N) - start) / 1000000 )) >> "$cli_wall"
  sed -n 's/^Scan time: \([0-9.]*\) s (read and decode \([0-9.]*\) s.*/\1 \2/p' "$dir/cli.txt" >> "$cli_read"
done
echo "dorvale-cli scan: command $(median < "$cli_wall") ms, scan $(cut -d' ' -f1 "$cli_read" | median) s," \
  "read and decode $(cut -d' ' -f2 "$cli_read" | median) s (medians of $runs), peak RSS $(($(median < "$dir/cli-rss.txt") / 1024)) MB"

"${pin[@]}" "$build/bench/window/bench_window_scan" "$dump" --runs="$runs" 2> /dev/null | tee "$dir/window.txt"
shown=$(sed -n 's/.*shown after \([0-9]*\) ms.*/\1/p' "$dir/window.txt" | median)
read=$(sed -n 's/.*Scan completed in \([0-9.]*\) seconds.*/\1/p' "$dir/window.txt" | median)
gap=$(sed -n 's/.*while scanning \([0-9.]*\) ms.*/\1/p' "$dir/window.txt" | sort -g | tail -1)
result=$(sed -n 's/.*showing the result \([0-9.]*\) ms.*/\1/p' "$dir/window.txt" | sort -g | tail -1)
tree=$(sed -n 's/.*tree painted \([0-9]*\) ms.*/\1/p' "$dir/window.txt" | median)
map=$(sed -n 's/.*treemap painted \([0-9]*\) ms.*/\1/p' "$dir/window.txt" | median)
peak=$(sed -n 's/.*peak RSS \([0-9]*\) MB.*/\1/p' "$dir/window.txt" | head -1)
echo "window: read $read s, shown after $shown ms (medians); longest unanswered: $gap ms while scanning," \
  "$result ms while showing the result (worst of $runs)"
echo "window: tree painted $tree ms, treemap painted $map ms after the choice (medians); peak RSS $peak MB (first run)"
echo "Targets: the window's read within 1.2x the command's; no gap over 100 ms."
