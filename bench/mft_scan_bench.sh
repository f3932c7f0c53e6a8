#!/usr/bin/env bash
# Speed and memory of `dorvale-cli scan` on generated MFT dumps (warm cache).
#
# Usage: bench/mft_scan_bench.sh [--records=N[,N...]] [--dir=DIR] [--runs=N]
#   --records  dump sizes to measure (default 1000000,500000)
#   --dir      keep the dumps in DIR and reuse them on later runs (default: a temporary
#              folder, removed at the end)
#   --runs     timed runs per dump (default 10)
#
# For each dump: checks that the scan's totals match what the generator wrote, times the
# whole command with hyperfine, reports the scanner's own phase times (median of 5 runs)
# and the peak resident memory from /usr/bin/time -v.
# Exit status: 0 when every scan counted right, 1 on a mismatch or failure, 2 for usage.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${DORVALE_BENCH_BUILD:-$repo/build-bench}"
sizes="1000000,500000"
runs=10
dir=""

for arg in "$@"; do
  case "$arg" in
    --records=*) sizes="${arg#--records=}" ;;
    --dir=*) dir="${arg#--dir=}" ;;
    --runs=*) runs="${arg#--runs=}" ;;
    *) echo "usage: $0 [--records=N[,N...]] [--dir=DIR] [--runs=N]" >&2; exit 2 ;;
  esac
done
[[ "$sizes" =~ ^[0-9]+(,[0-9]+)*$ ]] || { echo "--records needs numbers separated by commas" >&2; exit 2; }
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "--runs needs a positive number" >&2; exit 2; }

"$repo/scripts/install-deps.sh" bench

if [ -z "$dir" ]; then
  dir="$(mktemp -d "${TMPDIR:-/tmp}/dorvale-bench.XXXXXX")"
  trap 'rm -rf "$dir"' EXIT
fi
mkdir -p "$dir"

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVALE_BENCH=ON \
  -DDORVALE_ENGINE_ONLY=ON > "$dir/cmake.log"
cmake --build "$build" -j "$(nproc)" --target dorvale-cli make-mft-dump > "$dir/build.log"
cli="$build/cli/dorvale-cli"
gen="$build/bench/make-mft-dump"
# hyperfine runs the command without a shell and splits it at spaces.
if [[ "$cli$dir" =~ [[:space:]] ]]; then
  echo "paths with spaces are not supported: $cli, $dir" >&2
  exit 2
fi

# The value after "key: " in the generator's report.
counted() { sed -n "s/^$1: //p" "$2"; }
# The number on the summary line that starts with "key:", thousands separators dropped.
summary_value() { sed -n "s/^$1: *\([0-9,]*\).*/\1/p" "$2" | tr -d ,; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The median of one phase over the "Scan time:" lines in a file.
phase() { sed -n "s/.*$2 \([0-9.]*\) s.*/\1/p" "$1" | median; }

echo "Machine: $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p')"
status=0
results=()

for records in ${sizes//,/ }; do
  dump="$dir/bench-$records.mft"
  counts="$dump.counts"
  if [ ! -s "$dump" ] || [ ! -s "$counts" ]; then
    start=$(date +%s%N)
    "$gen" "$dump" --records="$records" 2> "$counts"
    echo "Generated $records records in $(( ($(date +%s%N) - start) / 1000000 )) ms"
  fi
  cat "$dump" > /dev/null  # warm the page cache

  summary="$dir/summary-$records.txt"
  "$cli" scan "$dump" --format=summary --no-progress > "$summary"
  for key in Files Folders Size Allocated; do
    want="$(counted "${key,,}" "$counts")"
    got="$(summary_value "$key" "$summary")"
    if [ "$want" = "$got" ]; then
      printf '  %-9s %s (as generated)\n' "$key" "$got"
    else
      printf '  %-9s MISMATCH: scan %s, generated %s\n' "$key" "$got" "$want"
      status=1
    fi
  done

  hyperfine --style basic -N --warmup 2 --runs "$runs" --export-csv "$dir/hyperfine-$records.csv" \
    "$cli scan $dump --format=summary --no-progress" > "$dir/hyperfine-$records.txt"
  mean=$(awk -F, 'NR == 2 { printf "%.3f", $2 }' "$dir/hyperfine-$records.csv")
  sd=$(awk -F, 'NR == 2 { printf "%.3f", $3 }' "$dir/hyperfine-$records.csv")

  phases="$dir/phases-$records.txt"
  : > "$phases"
  for _ in 1 2 3 4 5; do
    "$cli" scan "$dump" --format=summary --no-progress | grep '^Scan time:' >> "$phases"
  done
  scan=$(phase "$phases" 'Scan time:')
  decode=$(phase "$phases" 'read and decode')
  totals=$(phase "$phases" totals)
  order=$(phase "$phases" 'tree order')

  peak_kb=0
  for _ in 1 2 3; do
    /usr/bin/time -v "$cli" scan "$dump" --format=summary --no-progress > /dev/null 2> "$dir/time-$records.txt"
    kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$dir/time-$records.txt")
    [ "$kb" -gt "$peak_kb" ] && peak_kb=$kb
  done
  per_record=$(( peak_kb * 1024 / records ))

  echo "$records records: command $mean s ± $sd (hyperfine, $runs runs); scanner $scan s =" \
    "read and decode $decode + totals $totals + tree order $order (median of 5);" \
    "peak RSS $(( peak_kb / 1024 )) MiB = $per_record bytes/record"
  results+=("$(printf '%10s  %8s  %8s  %8s  %8s  %8s  %9s  %8s' "$records" "$mean" "$scan" \
    "$decode" "$totals" "$order" "$(( peak_kb / 1024 ))" "$per_record")")
done

echo
echo "   records   command   scanner    decode    totals     order  RSS (MiB)  B/record"
printf '%s\n' "${results[@]}"
echo "Targets: whole scan at most 1.0 s for 1,000,000 records (0.25 s for 500,000 later); at most 250 bytes/record."
[ "$status" -eq 0 ] || echo "The scan's totals did not match the generated dump." >&2
exit "$status"
