#!/usr/bin/env bash
# Sets up, builds and runs Dorvale. Usage: scripts/run.sh [TARGET] [scan options...]
# TARGET: a folder, the mount point of an NTFS volume, an NTFS device or image, or an MFT dump
# (default: your home folder).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
target="${1:-$HOME}"
[ $# -gt 0 ] && shift
exec build/cli/dorvale-cli scan "$target" "$@"
