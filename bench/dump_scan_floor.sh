#!/usr/bin/env bash
# `dorvale-cli scan` of generated MFT dumps beside the floor of reading the same bytes: `cat`
# to /dev/null and dump-read-floor (the page-cache read on as many threads as the scan parses
# with). The three run in turn, round after round, so a busy machine slows each alike; every
# figure is the median of the rounds, printed with the load and the core count.
#
# Usage: bench/dump_scan_floor.sh [--records=N[,N...]] [--dir=DIR] [--rounds=N] [--cli=PATH[,PATH...]]
#   --records  dump sizes (default 1000000,10000000)
#   --dir      keep the dumps in DIR and reuse them (default: a temporary folder, removed after)
#   --rounds   rounds per dump (default 7)
#   --cli      the dorvale-cli builds to measure, in the same rounds (default: the one built in
#              build-bench); say a build before a change and one after it
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${DORVALE_BENCH_BUILD:-$repo/build-bench}"
sizes="1000000,10000000"
rounds=7
dir=""
cli=""
for arg in "$@"; do
  case "$arg" in
    --records=*) sizes="${arg#--records=}" ;;
    --dir=*) dir="${arg#--dir=}" ;;
    --rounds=*) rounds="${arg#--rounds=}" ;;
    --cli=*) cli="${arg#--cli=}" ;;
    *) echo "usage: $0 [--records=N[,N...]] [--dir=DIR] [--rounds=N] [--cli=PATH[,PATH...]]" >&2; exit 2 ;;
  esac
done
[[ "$sizes" =~ ^[0-9]+(,[0-9]+)*$ ]] || { echo "--records needs numbers separated by commas" >&2; exit 2; }
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "--rounds needs a positive number" >&2; exit 2; }

if [ -z "$dir" ]; then
  dir="$(mktemp -d "${TMPDIR:-/tmp}/dorvale-floor.XXXXXX")"
  trap 'rm -rf "$dir"' EXIT
fi
mkdir -p "$dir"

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVALE_BENCH=ON \
  -DDORVALE_ENGINE_ONLY=ON > "$dir/cmake.log"
cmake --build "$build" -j 4 --target dorvale-cli make-mft-dump dump-read-floor > "$dir/build.log"
[ -n "$cli" ] || cli="$build/cli/dorvale-cli"
IFS=, read -r -a clis <<< "$cli"
floor="$build/bench/dump-read-floor"
# The scan parses on the cores less two, one to six (ParserThreadCount).
threads=$(( $(nproc) > 2 ? $(nproc) - 2 : 1 ))
[ "$threads" -le 6 ] || threads=6

seconds() {
  local start
  start=$(date +%s%N)
  "$@" > /dev/null 2>&1
  echo "scale=3; ($(date +%s%N) - $start) / 1000000000" | bc
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { echo "scale=1; $1 / $2" | bc; }

echo "Machine: $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p'); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for records in ${sizes//,/ }; do
  dump="$dir/floor-$records.mft"
  [ -s "$dump" ] || "$build/bench/make-mft-dump" "$dump" --records="$records" 2> "$dump.counts"
  cat "$dump" > /dev/null
  : > "$dir/cat"
  : > "$dir/floor"
  for i in "${!clis[@]}"; do : > "$dir/scan-$i"; done
  for _ in $(seq "$rounds"); do
    seconds cat "$dump" >> "$dir/cat"
    seconds "$floor" "$dump" --threads="$threads" --chunk=512 --touch >> "$dir/floor"
    for i in "${!clis[@]}"; do seconds "${clis[$i]}" scan "$dump" --format=summary --no-progress >> "$dir/scan-$i"; done
  done
  cat_s=$(median < "$dir/cat") floor_s=$(median < "$dir/floor")
  echo "$records records: cat $cat_s s, the $threads-thread read $floor_s s; load $(cut -d' ' -f1 /proc/loadavg)"
  for i in "${!clis[@]}"; do
    /usr/bin/time -v "${clis[$i]}" scan "$dump" --format=summary --no-progress > /dev/null 2> "$dir/time"
    kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$dir/time")
    scan_s=$(median < "$dir/scan-$i")
    echo "  ${clis[$i]}: scan $scan_s s = $(ratio "$scan_s" "$cat_s") x cat, $(ratio "$scan_s" "$floor_s") x the read;" \
      "peak RSS $(( kb / 1024 )) MiB = $(( kb * 1024 / records )) B/record"
  done
done
