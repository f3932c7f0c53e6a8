#!/usr/bin/env bash
# The comparison of two million-entry results on every core and on two (taskset -c 0,1).
#
# Usage: bench/compare/diff_bench.sh [BENCHMARK OPTIONS...]
# Needs a build with -DDORVALE_BENCH=ON in build-bench (or $DORVALE_BENCH_BUILD).
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
bench="${DORVALE_BENCH_BUILD:-$repo/build-bench}/bench/compare/bench_diff"
[[ -x $bench ]] || { echo "no $bench: build with -DDORVALE_BENCH=ON" >&2; exit 2; }

echo "== every core ($(nproc))"
"$bench" "$@"
echo "== two cores"
taskset -c 0,1 "$bench" "$@"
