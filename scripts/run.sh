#!/usr/bin/env bash
# Sets up, builds and starts Dorvale's window. Usage: scripts/run.sh [FOLDER-OR-DRIVE]
# With a folder or a drive's mount point it is scanned as soon as the window opens.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
exec build/app/dorvale "$@"
