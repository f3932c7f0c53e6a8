#!/usr/bin/env bash
# Unpacks the Windows 10 volume once, and makes from it an MFT dump, a dump whose records
# end early (its trailer promises more than it holds) and a dump whose root record is broken. Usage: make_fixtures.sh OUT FIXTURES CLI
set -euo pipefail
out=$1 fixtures=$2 cli=$3
mkdir -p "$out"
if [ ! -f "$fixtures/win10-4k.ntfs.xz" ]; then
  if [ "${CI:-}" = true ]; then
    echo "make_fixtures.sh: no NTFS fixtures in $fixtures; CI=true requires them" >&2
    exit 1
  fi
  echo "make_fixtures.sh: no NTFS fixtures in $fixtures; the tests that need them skip"
  exit 0
fi
image="$out/win10-4k.ntfs"
if [ ! -s "$image" ]; then
  xz -dc "$fixtures/win10-4k.ntfs.xz" | cp --sparse=always /dev/stdin "$image.tmp"
  mv "$image.tmp" "$image"
fi
"$cli" dump-mft "$image" "$out/win10-4k.MFT" --force >/dev/null
size=$(stat -c %s "$out/win10-4k.MFT")
trailer=103  # "VOLDATA" and the 96-byte geometry
{ head -c $(( (size - trailer) / 2 / 1024 * 1024 )) "$out/win10-4k.MFT"; tail -c $trailer "$out/win10-4k.MFT"; } \
  > "$out/truncated.MFT"
cp "$out/win10-4k.MFT" "$out/noroot.MFT"
printf 'XXXX' | dd of="$out/noroot.MFT" bs=1 seek=$(( 5 * 1024 )) conv=notrunc status=none
