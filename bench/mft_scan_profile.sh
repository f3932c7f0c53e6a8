#!/usr/bin/env bash
# Where `dorvale-cli scan` spends its time on a generated MFT dump.
#
# Usage: bench/mft_scan_profile.sh [--records=N] [--dir=DIR]
#   --records  dump size (default 1000000; callgrind is used on 100000 when perf is missing)
#   --dir      keep the dump and the profile in DIR (default: a temporary folder)
#
# With perf (Debian linux-perf) it samples cycles and lists the top functions per thread;
# otherwise it counts instructions with valgrind --tool=callgrind.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${DORVALE_BENCH_BUILD:-$repo/build-bench}"
records=""
dir=""
for arg in "$@"; do
  case "$arg" in
    --records=*) records="${arg#--records=}" ;;
    --dir=*) dir="${arg#--dir=}" ;;
    *) echo "usage: $0 [--records=N] [--dir=DIR]" >&2; exit 2 ;;
  esac
done

if [ -z "$dir" ]; then
  dir="$(mktemp -d "${TMPDIR:-/tmp}/dorvale-profile.XXXXXX")"
  trap 'rm -rf "$dir"' EXIT
fi
mkdir -p "$dir"

use_perf=0
if command -v perf > /dev/null && perf record -q -o "$dir/probe.data" true > /dev/null 2>&1; then
  use_perf=1
fi
[ -n "$records" ] || records=$([ "$use_perf" -eq 1 ] && echo 1000000 || echo 100000)
[[ "$records" =~ ^[0-9]+$ ]] || { echo "--records needs a number" >&2; exit 2; }

# Symbols for the profile; same optimisation as the benchmark.
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDORVALE_BENCH=ON \
  -DDORVALE_ENGINE_ONLY=ON > "$dir/cmake.log"
cmake --build "$build" -j "$(nproc)" --target dorvale-cli make-mft-dump > "$dir/build.log"
dump="$dir/profile-$records.mft"
[ -s "$dump" ] || "$build/bench/make-mft-dump" "$dump" --records="$records" 2> /dev/null
cat "$dump" > /dev/null

scan=("$build/cli/dorvale-cli" scan "$dump" --format=summary --no-progress)
if [ "$use_perf" -eq 1 ]; then
  perf record -q -g -o "$dir/perf.data" -- "${scan[@]}" > /dev/null
  echo "perf, $records records: share of all samples by thread and function"
  perf report -i "$dir/perf.data" --no-children -s pid,sym --stdio -g none 2> /dev/null |
    grep -v '^#' | grep -v '^$' | sed 's/  */ /g' | cut -c1-150 | head -40
else
  command -v valgrind > /dev/null || { echo "needs perf or valgrind" >&2; exit 1; }
  valgrind --tool=callgrind --callgrind-out-file="$dir/callgrind.out" "${scan[@]}" > /dev/null 2> "$dir/callgrind.log"
  echo "callgrind, $records records: instructions by function"
  callgrind_annotate "$dir/callgrind.out" 2> /dev/null | sed -n '/file:function/,$p' | cut -c1-150 | head -40
fi
