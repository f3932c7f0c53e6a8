#!/usr/bin/env bash
# Checks that two builds of dorvale-cli produce the same table, record for record: a scan's CSV
# of a large generated dump and of an image filled through ntfs-3g must be byte-identical.
# Meant for speed work: the build before a change against the build after it.
#
# Usage: bench/csv_check.sh BEFORE_CLI AFTER_CLI [--dir=DIR] [--records=N] [--tree=DIR]
#   --dir      keep the dump and the image in DIR and reuse them (default: a temporary folder)
#   --records  records of the generated dump (default 1000000)
#   --tree     folder whose shape fills the image six times (default: linux-source-6.1 unpacked)
# Exit status: 0 when every table matched, 1 on a difference or failure, 2 for usage.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${DORVALE_BENCH_BUILD:-$repo/build-bench}"
[ $# -ge 2 ] || { echo "usage: $0 BEFORE_CLI AFTER_CLI [--dir=DIR] [--records=N] [--tree=DIR]" >&2; exit 2; }
before="$1" after="$2"
shift 2
dir="" records=1000000 tree=""
for arg in "$@"; do
  case "$arg" in
    --dir=*) dir="${arg#--dir=}" ;;
    --records=*) records="${arg#--records=}" ;;
    --tree=*) tree="${arg#--tree=}" ;;
    *) echo "unknown argument: $arg" >&2; exit 2 ;;
  esac
done
[[ "$records" =~ ^[1-9][0-9]*$ ]] || { echo "--records needs a positive number" >&2; exit 2; }
for cli in "$before" "$after"; do
  [ -x "$cli" ] || { echo "not an executable: $cli" >&2; exit 2; }
done
[ "$(id -u)" -eq 0 ] || { echo "needs root: the image is filled through an ntfs-3g mount" >&2; exit 2; }

if [ -z "$dir" ]; then
  dir="$(mktemp -d "${TMPDIR:-/var/tmp}/dorvale-csv-check.XXXXXX")"
  trap 'rm -rf "$dir"' EXIT
fi
mkdir -p "$dir"

dump="$dir/check-$records.mft"
if [ ! -s "$dump" ]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVALE_BENCH=ON \
    -DDORVALE_ENGINE_ONLY=ON > "$dir/cmake.log"
  cmake --build "$build" -j 4 --target make-mft-dump > "$dir/build.log"
  "$build/bench/make-mft-dump" "$dump" --records="$records" 2> "$dump.counts"
fi

image="$dir/ntfs3g.img"
if [ ! -s "$image" ]; then
  if [ -z "$tree" ]; then
    tree="$dir/tree"
    if [ ! -d "$tree" ]; then
      "$repo/scripts/install-deps.sh" bench
      mkdir -p "$tree"
      tar -xJf /usr/src/linux-source-6.1.tar.xz -C "$tree"
    fi
  fi
  "$repo/bench/volume/make_ntfs3g_volume.py" "$tree" "$image" > "$image.log"
fi

status=0
for source in "$dump" "$image"; do
  "$before" scan "$source" --format=csv --no-progress > "$dir/before.csv"
  "$after" scan "$source" --format=csv --no-progress > "$dir/after.csv"
  rows=$(wc -l < "$dir/before.csv")
  if cmp -s "$dir/before.csv" "$dir/after.csv"; then
    echo "same table: $source ($rows rows)"
  else
    echo "DIFFERENT table: $source" >&2
    diff "$dir/before.csv" "$dir/after.csv" | head -20 >&2 || true
    status=1
  fi
done
exit "$status"
