#!/bin/bash
# --find against find(1) on the same folder tree, on two cores and on all of them.
# usage: bench/filelist/run.sh DORVALE_CLI [FOLDERS] [FILES_PER_FOLDER]
# Builds FOLDERS x FILES_PER_FOLDER files under a temporary folder (default 1,000 x 300),
# warms the cache, then prints wall times in seconds. --find's own search time is the
# "Search time" of its summary; the scan before it is a folder walk.
set -euo pipefail
cli=$(realpath "$1")
folders=${2:-1000}
files=${3:-300}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
python3 - "$root" "$folders" "$files" <<'PY'
import os, sys
root, folders, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for d in range(folders):
    folder = os.path.join(root, "top%02d" % (d % 37), "dir%04d" % d)
    os.makedirs(folder)
    for f in range(files):
        ext = (".dat", ".txt", ".JPG", ".log")[f % 4]
        with open(os.path.join(folder, "file%05d%s" % (f, ext)), "wb") as out:
            out.write(b"x" * ((d * 7919 + f * 104729) % 4096))
PY
find "$root" >/dev/null
seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }
search_time() { "$@" | sed -n 's/^Search time: //p'; }
scan_time() { "$@" | sed -n 's/^Scan time: \([0-9.]*\) s.*/\1/p'; }
echo "entries: $(find "$root" | wc -l)"
for cores in "0,1" "0-$(($(nproc) - 1))"; do
    run="taskset -c $cores"
    echo "cores $cores"
    echo "  find -iname '*.jpg'              $(seconds $run find "$root" -iname '*.jpg')"
    echo "  find -ipath '*/dir0042/*'        $(seconds $run find "$root" -ipath '*/dir0042/*')"
    echo "  dorvale-cli scan (walk) + --find $(seconds $run "$cli" scan "$root" --no-progress --find='*.jpg')"
    echo "    scan time                       $(scan_time $run "$cli" scan "$root" --no-progress --find='*.jpg')"
    echo "    name search '*.jpg'             $(search_time $run "$cli" scan "$root" --no-progress --find='*.jpg')"
    echo "    path search '*/dir0042/*'       $(search_time $run "$cli" scan "$root" --no-progress --path --find='*/dir0042/*')"
    echo "    path search plain '/dir0042/'   $(search_time $run "$cli" scan "$root" --no-progress --path --find='/dir0042/')"
done
