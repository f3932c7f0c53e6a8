#!/bin/bash
# Times the folder walk beside its floor and gdu on one tree, in one go: walk-floor (getdents64 +
# statx, one thread per usable CPU), `dorvale-cli scan --walk` and `gdu -n -p`, alternating
# ROUNDS times, on all cores and pinned to two cores. Prints each tool's median wall time, its
# range, its ratio to the floor's median and its peak RSS, with nproc and the load of each round;
# for dorvale-cli also the median of the walk alone (its "read and decode" time).
# Usage: bench/walk/walk_bench.sh DIR [ROUNDS]   (DIR without blanks; build with -DDORVALE_BENCH=ON first)
# Environment: BUILD (the build folder, default build), PIN (the pinned CPUs, default 0,1),
# OTHERS ("name=path ..." of further dorvale-cli builds timed alongside, e.g. before=/tmp/cli).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../../build}
tree=${1:?usage: walk_bench.sh DIR [ROUNDS]}
rounds=${2:-7}
pin=${PIN:-0,1}
floor=$build/bench/walk/walk-floor
cli=$build/cli/dorvale-cli
for tool in "$floor" "$cli" /usr/bin/gdu /usr/bin/time; do
    [[ -x $tool ]] || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A commands=(
    [floor]="$floor $tree"
    [dorvale]="$cli scan $tree --walk --format=summary --no-progress"
    [gdu]="gdu -n -p $tree"
)
tools=(floor dorvale)
for other in ${OTHERS:-}; do
    commands[${other%%=*}]="${other#*=} scan $tree --walk --format=summary --no-progress"
    tools+=("${other%%=*}")
done
tools+=(gdu)

# One run: appends "seconds rss_kib walk_seconds" (- when not told) to $work/<config>.<tool>.
run() {
    local config=$1 tool=$2 prefix=$3
    local start end
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    $prefix /usr/bin/time -v ${commands[$tool]} >"$work/out.txt" 2>"$work/time.txt"
    end=$(date +%s.%N)
    local rss walk
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    walk=$(sed -n 's/.*(read and decode \([0-9.]*\) s.*/\1/p' "$work/out.txt")
    echo "$(echo "$end - $start" | bc -l) $rss ${walk:--}" >>"$work/$config.$tool"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

entries=$("$floor" "$tree" | awk '{ print $2 }')
echo "tree: $tree   entries: $entries   nproc: $(nproc)   rounds: $rounds"
for tool in "${tools[@]}"; do run all "$tool" ""; run pinned "$tool" "taskset -c $pin"; done  # warm
rm -f "$work"/all.* "$work"/pinned.*
for ((i = 1; i <= rounds; ++i)); do
    echo "round $i: load $(cut -d' ' -f1-3 /proc/loadavg)"
    for tool in "${tools[@]}"; do run all "$tool" ""; done
    for tool in "${tools[@]}"; do run pinned "$tool" "taskset -c $pin"; done
done

for config in all pinned; do
    if [[ $config == all ]]; then echo -e "\nall cores ($(nproc) CPUs)"; else echo -e "\ntaskset -c $pin"; fi
    base=$(cut -d' ' -f1 "$work/$config.floor" | median)
    printf '  %-8s %8s %17s %9s %10s %8s %8s %9s\n' tool median range x_floor peak_KiB B/entry walk walk/floor
    for tool in "${tools[@]}"; do
        f=$work/$config.$tool
        m=$(cut -d' ' -f1 "$f" | median)
        lo=$(cut -d' ' -f1 "$f" | sort -g | head -1)
        hi=$(cut -d' ' -f1 "$f" | sort -g | tail -1)
        rss=$(cut -d' ' -f2 "$f" | sort -g | tail -1)
        walk=-
        ratio=-
        if [[ $(cut -d' ' -f3 "$f" | head -1) != - ]]; then
            walk=$(cut -d' ' -f3 "$f" | median)
            ratio=$(printf '%.2f' "$(echo "$walk / $base" | bc -l)")
        fi
        printf '  %-8s %8.3f %8.3f-%-8.3f %9.2f %10d %8.0f %8s %9s\n' "$tool" "$m" "$lo" "$hi" \
            "$(echo "$m / $base" | bc -l)" "$rss" "$(echo "$rss * 1024 / $entries" | bc -l)" "$walk" "$ratio"
    done
done
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
